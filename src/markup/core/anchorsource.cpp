/*
 * Passes page text or a file to the search subsystem's anchor reader and reduces its records to
 * their entry strings, in the order read.
 */
#include "markup/core/anchorsource.h"

#include "search/core/anchors.h"

namespace {
QStringList EntriesOf(const QList<TAnchorEntry> &list)
{
    QStringList out;
    for (const TAnchorEntry &e : list)
        out << e.Entry;
    return out;
}
} // namespace

QStringList AnchorEntriesOfText(QStringView text)
{
    QList<TAnchorEntry> list;
    ReadAnchors(text, list);
    return EntriesOf(list);
}

bool AnchorEntriesOfFile(const QString &fileName, QStringList &entries)
{
    QList<TAnchorEntry> list;
    // On failure the caller's list keeps its former content.
    if (!ReadAnchorsFromFile(fileName, list))
        return false;
    entries = EntriesOf(list);
    return true;
}

QString AnchorName(const QString &entry)
{
    return AnchorNameOfEntry(entry);
}
