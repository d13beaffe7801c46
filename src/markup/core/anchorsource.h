#pragma once
// Where the markup commands get the named anchors of a page: one narrow
// door to the anchor reader of the search subsystem. Entries are the
// reader's ("|top| (12): Back to the top"); AnchorName gives the name.
#include <QString>
#include <QStringList>
#include <QStringView>

QStringList AnchorEntriesOfText(QStringView text);
// False when the file cannot be read.
bool AnchorEntriesOfFile(const QString &fileName, QStringList &entries);
// The entry without its "|" marks, up to its first "(", trimmed.
QString AnchorName(const QString &entry);
