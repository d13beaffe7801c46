#pragma once
// The named anchors of a page: "a" elements whose first attribute is name.
// Used by the anchor list of the main window, the link and go-to-anchor
// commands of a document and the command line.
#include "search/core/textblockpos.h"

#include <QList>
#include <QString>
#include <QStringView>

struct TAnchorEntry {
    // "|top| (12): Back to the top": the name between the first two "|",
    // the line of the name, the link text.
    QString Entry;
    QString Name;     // trimmed
    QString LinkText; // tags removed, one line, trimmed
    int Line = 1;
    // BBegin: the name's first character; BEnd: the character before the ">"
    // closing the opening tag (so the range of name="top"> is exactly top).
    TTextBlockPos Pos;
};

// Appends the anchors of text (any line breaks) in text order; always true.
bool ReadAnchors(QStringView text, QList<TAnchorEntry> &list);
// The same for a file, read with the encoding detection of a document load;
// false when it cannot be read.
bool ReadAnchorsFromFile(const QString &fileName, QList<TAnchorEntry> &list);

// The anchor name an entry shows the user: every "|" removed, the text
// before the first "(" trimmed.
QString AnchorNameOfEntry(const QString &entry);
