#pragma once
// Small text helpers shared across the subsystems.
#include <QString>
#include <QStringList>

// Fills the "%s" markers of a catalogue text in order. The catalogues keep
// the program's original "%s" form, so translators see the texts as written.
QString FormatS(QString text, const QStringList &args);

// Value of one hexadecimal digit (either case), -1 for anything else.
int HexDigitValue(QChar c);
