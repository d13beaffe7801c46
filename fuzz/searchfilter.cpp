// The file filter of the searches: masks and regular expressions, set and
// matched. Input: a mode byte, then "filter" NUL "text".
#include "fuzzutil.h"

#include "search/core/textfilter.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const QByteArray rest = fuzzutil::Bytes(data + 1, size - 1);
    const qsizetype nul = rest.indexOf('\0');
    const QString filter = QString::fromUtf8(nul < 0 ? rest : rest.left(nul));
    const QString text = nul < 0 ? QStringLiteral("index.html") : QString::fromUtf8(rest.mid(nul + 1));

    bool valid = true;
    MatchesMask(text, filter, &valid);
    IsValidMask(filter);
    TTextFilter f((mode & 4) != 0, (mode & 8) != 0);
    f.SetRegular((mode & 1) != 0);
    f.SetMode((mode & 2) ? fmExclude : fmInclude);
    f.TrySetFilter(filter);
    f.MatchesFilter(text);
    f.MatchesFileName(text);
    TTextFilter types(true);
    types.SetTypeList(filter);
    types.MatchesFileName(text);
    return 0;
}
