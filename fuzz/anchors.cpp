// The anchor reader over a page's text.
#include "fuzzutil.h"

#include "markup/core/anchorsource.h"
#include "search/core/anchors.h"

// Lists the text's anchors through two separate readers and takes a name from each entry; the
// results are dropped.
MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Invalid UTF-8 becomes replacement characters, so any bytes give text.
    const QString text = QString::fromUtf8(fuzzutil::Bytes(data, size));
    QList<TAnchorEntry> list;
    ReadAnchors(text, list);
    for (const TAnchorEntry &e : list)
        AnchorNameOfEntry(e.Entry);
    for (const QString &entry : AnchorEntriesOfText(text))
        AnchorName(entry);
    return 0;
}
