// The character list file and the look-ups made in it.
#include "fuzzutil.h"

#include "markup/core/htmlchars.h"

// Loads the input as a character table, then feeds the table's own names and values back into its
// look-ups.
MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    THtmlCharTable table;
    table.LoadFromBytes(fuzzutil::Bytes(data, size));
    for (const auto &group : table.Groups()) {
        THtmlCharTable::VisibleRows(*group);
        for (const THtmlChar &c : group->FChars) {
            table.ResolveReference(c.Name);
            table.GetHtmlName(c.Value);
            THtmlCharTable::CodePointText(c.Value);
        }
    }
    // Outside the loop, so these run even when the input yields no groups.
    table.IsoGroup();
    table.GetIsoChar(QStringLiteral("&auml;"));
    return 0;
}
