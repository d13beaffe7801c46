/*
 * Collects decoded control-connection lines into whole replies and gives out their text without
 * codes. The parser's state runs from feed() to take(): feed() adds lines until it returns true,
 * and take() then hands over the reply and clears the state. Without that take(), the next reply's
 * lines would be added to the finished one.
 */
#include "transfer/core/ftpreply.h"

#include "transfer/core/ftperror.h"

int FtpReplyCode(const QString &line)
{
    if (line.size() < 3)
        return -1;
    for (int i = 0; i < 3; ++i)
        if (!line.at(i).isDigit() || line.at(i).unicode() > '9')
            return -1;
    if (line.size() > 3 && line.at(3) != QLatin1Char(' ') && line.at(3) != QLatin1Char('-'))
        return -1;
    return line.left(3).toInt();
}

static QString stripCode(const QString &line, int code)
{
    // Four characters are the code and its separator; a bare "226" gives an empty text.
    if (FtpReplyCode(line) == code)
        return line.mid(4);
    // Inner lines of a multi-line reply may carry no code at all.
    return line;
}

QString TFtpReply::firstLine() const
{
    return lines.isEmpty() ? QString() : stripCode(lines.first(), code);
}

QStringList TFtpReply::textLines() const
{
    QStringList out;
    for (const QString &l : lines)
        out << stripCode(l, code);
    return out;
}

QString TFtpReply::text() const
{
    return textLines().join(QLatin1Char('\n'));
}

bool TFtpReplyParser::feed(const QString &line)
{
    if (m_code == 0) {
        const int code = FtpReplyCode(line);
        // Refuses both -1 and a number such as 099, so 0 can mean "no reply open".
        if (code < 100)
            throw EFtpError(EFtpError::Protocol, QStringLiteral("Invalid reply from server: %1").arg(line.left(80)));
        m_code = code;
        m_reply = TFtpReply();
        m_reply.code = code;
        m_reply.lines << line;
        m_multi = line.size() > 3 && line.at(3) == QLatin1Char('-');
        return !m_multi;
    }
    m_reply.lines << line;
    // In a block opened by "230-", neither "230-more" nor "220 x" ends it; "230 done" does.
    if (FtpReplyCode(line) == m_code && (line.size() == 3 || line.at(3) == QLatin1Char(' ')))
        return true;
    return false;
}

TFtpReply TFtpReplyParser::take()
{
    TFtpReply r = m_reply;
    m_reply = TFtpReply();
    m_code = 0;
    m_multi = false;
    return r;
}
