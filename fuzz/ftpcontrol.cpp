// What a server sends on the control and data connections, as bytes: the
// text decoding of each connection encoding (8-bit is code page 1252), the
// framing of a listing into lines, and the data port of PASV and EPSV
// replies.
#include "fuzzutil.h"

#include "app/core/cp1252.h"
#include "transfer/core/ftpcontrol.h"
#include "transfer/core/ftperror.h"
#include "transfer/core/ftplisting.h"
#include "transfer/core/ftpoperations.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzutil::Bytes(data, size);
    // Every byte of 1252 stands for one character, and back.
    const QString ansi = FtpDecodeText(bytes, TFtpTextEncoding::EightBit);
    if (ansi.size() != bytes.size() || cp1252::encode(ansi) != bytes)
        abort();
    const QDateTime now(QDate(2024, 12, 31), QTime(23, 30));
    for (TFtpTextEncoding e : {TFtpTextEncoding::Ascii, TFtpTextEncoding::EightBit, TFtpTextEncoding::Utf8}) {
        QStringList lines;
        try {
            lines = FtpListingLines(bytes, e, 64);
        } catch (const EFtpError &) {
            continue;
        }
        for (const QString &line : lines) {
            if (line.isEmpty() || line.contains(QLatin1Char('\n')))
                abort();
            const int pasv = FtpParsePasvPort(line);
            const int epsv = FtpParseEpsvPort(line);
            if (pasv == 0 || pasv > 65535 || epsv == 0 || epsv > 65535)
                abort();
        }
        for (bool mlsd : {false, true})
            ParseFtpListing(lines, mlsd, now, [](const QString &, const QString &) {});
    }
    return 0;
}
