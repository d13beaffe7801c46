// The recovery journal of a run that ended abnormally, as the next start
// reads it; what is read is written and read back the same.
#include "fuzzutil.h"

#include "document/core/recovery.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString run;
    QList<TRecoveryEntry> entries;
    if (!ParseJournal(fuzzutil::Bytes(data, size), &run, &entries))
        return 0;
    for (const TRecoveryEntry &e : entries)
        FileNewerThanCopy(e);
    QString runBack;
    QList<TRecoveryEntry> back;
    if (!ParseJournal(JournalText(run, entries), &runBack, &back) || back.size() != entries.size())
        abort();
    return 0;
}
