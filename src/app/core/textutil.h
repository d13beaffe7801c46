#pragma once
// Small text helpers shared across the subsystems.
#include <QString>
#include <QStringList>

// Fills the "%s" markers of a catalogue text in order. The catalogues keep
// the program's original "%s" form, so translators see the texts as written.
QString FormatS(QString text, const QStringList &args);

// Value of one hexadecimal digit (either case), -1 for anything else.
int HexDigitValue(QChar c);

// Control characters (ESC, TAB, C1 codes) and bidirectional overrides shown
// as \xNN / \uNNNN: names that come from a server or a file go into logs
// and terminals this way, so they cannot move the cursor or reorder a line.
QString PrintableText(const QString &text);
