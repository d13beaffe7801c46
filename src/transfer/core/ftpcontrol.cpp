/*
 * Turns command text into CRLF-ended bytes on the control socket and gathers the server's lines
 * into one reply. A command is checked, logged, encoded and written; readReply then feeds decoded
 * lines to a parser until the reply is complete and keeps it as the last reply. One encoding
 * setting serves both directions, so it must match the server before names outside ASCII are sent
 * or read.
 */
#include "transfer/core/ftpcontrol.h"

#include "app/core/cp1252.h"
#include "transfer/core/ftperror.h"

#include <QDeadlineTimer>

// The reply's code travels in the error, so a catcher can tell a 421 from a 550 through code()
// without reading the text.
void FtpThrowReply(const TFtpReply &reply)
{
    throw EFtpError(EFtpError::Reply, reply.summary(), reply.code);
}

void TFtpControl::log(TFtpLogKind kind, const QString &text) const
{
    if (m_log)
        m_log(kind, text);
}

QByteArray TFtpControl::encode(const QString &text) const
{
    switch (m_encoding) {
    case TFtpTextEncoding::Utf8:
        return text.toUtf8();
    case TFtpTextEncoding::EightBit:
        return cp1252::encode(text);
    case TFtpTextEncoding::Ascii:
        break;
    }
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text)
        out += c.unicode() < 128 ? char(c.unicode()) : '?';
    return out;
}

QString TFtpControl::decode(const QByteArray &bytes) const
{
    return FtpDecodeText(bytes, m_encoding);
}

QStringList FtpListingLines(const QByteArray &data, TFtpTextEncoding encoding, int maxEntries)
{
    QStringList lines;
    // Splitting the raw bytes before decoding is sound in all three encodings, because the byte
    // 0x0A is never part of a longer UTF-8 sequence.
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // Tested before appending and after empty lines are skipped: with a limit of 3, three
        // filled lines pass and the fourth throws.
        if (lines.size() >= maxEntries)
            throw EFtpError(EFtpError::Protocol,
                            QStringLiteral("Directory listing with more than %1 entries refused").arg(maxEntries));
        lines << FtpDecodeText(line, encoding);
    }
    return lines;
}

QString FtpDecodeText(const QByteArray &bytes, TFtpTextEncoding encoding)
{
    switch (encoding) {
    case TFtpTextEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TFtpTextEncoding::EightBit:
        return cp1252::decode(bytes);
    case TFtpTextEncoding::Ascii:
        break;
    }
    // Latin-1 maps bytes 128 to 255 to the characters of the same number, so nothing is lost here,
    // unlike in encode, which writes "?" for them.
    return QString::fromLatin1(bytes);
}

void TFtpControl::send(const QString &cmd, const QString &arg, bool maskArgument)
{
    // Both parts are checked before anything is logged or written, so a refused command leaves the
    // connection in step.
    for (const QString *part : {&cmd, &arg})
        for (QChar c : *part)
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
                throw EFtpError(EFtpError::Argument,
                                QStringLiteral("Refused to send %1: line break or NUL in the argument").arg(cmd));
    const QString line = arg.isEmpty() ? cmd : cmd + QLatin1Char(' ') + arg;
    log(TFtpLogKind::Sent, maskArgument && !arg.isEmpty() ? cmd + QStringLiteral(" xxxxxx") : line);
    QByteArray bytes = encode(line);
    bytes += "\r\n";
    m_socket.writeAll(bytes, m_replyTimeout);
}

TFtpReply TFtpControl::readReply(int timeoutMs)
{
    TFtpReplyParser parser;
    // One deadline for the whole reply: a server sending a line now and
    // then must not keep the client waiting for ever.
    const QDeadlineTimer deadline(timeoutMs < 0 ? m_replyTimeout : timeoutMs);
    int lines = 0;
    qint64 bytes = 0;
    for (;;) {
        // remainingTime gives 0 once the deadline has passed and -1 for one that never expires;
        // the latter falls back to the reply time-out for each line.
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            throw EFtpError(EFtpError::Timeout, QStringLiteral("Reply timed out"));
        const QByteArray raw = m_socket.readLine(left < 0 ? m_replyTimeout : int(qMin<qint64>(left, INT_MAX)));
        bytes += raw.size();
        if (++lines > MaxReplyLines || bytes > MaxReplyBytes) {
            // The rest of the reply would be read as the next one's.
            m_socket.close();
            throw EFtpError(EFtpError::Protocol,
                            QStringLiteral("Reply longer than %1 lines or %2 bytes; connection closed").arg(MaxReplyLines).arg(MaxReplyBytes));
        }
        const QString line = decode(raw);
        log(TFtpLogKind::Received, line);
        if (parser.feed(line)) {
            // Every completed reply replaces m_last, whoever asked for it. A caller that reads
            // further replies and still needs an earlier one must put it back with setLastReply.
            m_last = parser.take();
            return m_last;
        }
    }
}

TFtpReply TFtpControl::command(const QString &cmd, const QString &arg, bool maskArgument)
{
    send(cmd, arg, maskArgument);
    return readReply();
}

TFtpReply TFtpControl::commandBytes(const QString &cmd, const QByteArray &arg)
{
    // The argument bypasses encode and send, so the check for line breaks and NUL is repeated here
    // on the raw bytes.
    if (arg.contains('\r') || arg.contains('\n') || arg.contains('\0'))
        throw EFtpError(EFtpError::Argument, QStringLiteral("Refused to send %1: line break or NUL in the argument").arg(cmd));
    for (QChar c : cmd)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            throw EFtpError(EFtpError::Argument, QStringLiteral("Refused to send a command with a line break"));
    log(TFtpLogKind::Sent, arg.isEmpty() ? cmd : cmd + QStringLiteral(" xxxxxx"));
    QByteArray bytes = encode(cmd);
    if (!arg.isEmpty())
        bytes += ' ' + arg;
    bytes += "\r\n";
    m_socket.writeAll(bytes, m_replyTimeout);
    return readReply();
}

TFtpReply TFtpControl::expect(const QString &cmd, const QString &arg, std::initializer_list<int> okCodes,
                              bool maskArgument)
{
    const TFtpReply r = command(cmd, arg, maskArgument);
    // Codes are compared one by one, not by their first digit: with {200} a 250 also throws.
    for (int c : okCodes)
        if (r.code == c)
            return r;
    FtpThrowReply(r);
}

void TFtpControl::close()
{
    m_socket.close();
}
