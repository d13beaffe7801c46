// Directory listings: every listing parser on every line, and the whole
// listing as MLSD and as LIST.
#include "fuzzutil.h"

#include "transfer/core/ftplisting.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = QString::fromUtf8(fuzzutil::Bytes(data, size)).split(QLatin1Char('\n'));
    // A fixed "now" keeps a run repeatable; near a year's end tests the year guess.
    const QDateTime now(QDate(2024, 12, 31), QTime(23, 30));
    for (const QString &line : lines) {
        ParseMlsdLine(line);
        ParseUnixListLine(line, now);
        ParseDosListLine(line);
        if (const auto e = ParseListLine(line, now))
            FtpRefusedNameReason(e->name);
    }
    const auto refused = [](const QString &, const QString &) {};
    ParseFtpListing(lines, true, now, refused);
    for (const TFtpListEntry &e : ParseFtpListing(lines, false, now, refused))
        if (!FtpRefusedNameReason(e.name).isEmpty())
            abort(); // a refused name must never reach the caller
    return 0;
}
