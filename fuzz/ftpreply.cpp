// Replies of an FTP server's control connection, line by line, and what is
// read out of them (features, path replies, modification times).
#include "fuzzutil.h"

#include "transfer/core/ftperror.h"
#include "transfer/core/ftpoperations.h"
#include "transfer/core/ftpreply.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = QString::fromUtf8(fuzzutil::Bytes(data, size)).split(QLatin1Char('\n'));
    TFtpReplyParser parser;
    for (const QString &line : lines) {
        FtpReplyCode(line);
        FtpParseModTime(line);
        try {
            if (parser.feed(line)) {
                const TFtpReply reply = parser.take();
                reply.summary();
                reply.text();
                FtpParseFeatures(reply);
                FtpParsePathReply(reply.firstLine());
            }
        } catch (const EFtpError &) {
            parser = TFtpReplyParser();
        }
    }
    return 0;
}
