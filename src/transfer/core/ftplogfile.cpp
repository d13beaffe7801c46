/*
 * Appends protocol lines to a text file, with a tag for the kind and a local time stamp. Whether
 * logging is on is simply whether the file is open, so nothing is written before setActive(true)
 * has succeeded. Sent lines pass through maskCommand on the way.
 */
#include "transfer/core/ftplogfile.h"

#include "app/core/cp1252.h"

#include <QDateTime>

void TIdLogFile::setFileName(const QString &name)
{
    // The file is closed before the name changes and reopened only if it was open, which starts
    // the new file with its own separator.
    const bool was = active();
    setActive(false);
    m_name = name;
    if (was)
        setActive(true);
}

void TIdLogFile::setActive(bool on)
{
    if (on == active())
        return;
    if (!on) {
        m_file.close();
        return;
    }
    m_file.setFileName(m_name);
    // A failed open raises no error: active() stays false and write drops its lines.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_file.write("\r\n" + QByteArray(46, '=') + "\r\n");
        m_file.flush();
    }
}

QString TIdLogFile::maskCommand(const QString &cmd)
{
    // By the command word only: "STOR userlist.html" is no login.
    const QString verb = cmd.section(QLatin1Char(' '), 0, 0).toUpper();
    if (verb == QLatin1String("USER") || verb == QLatin1String("PASS") || verb == QLatin1String("ACCT"))
        return verb + QStringLiteral(" xxxxxx");
    return cmd;
}

void TIdLogFile::write(TFtpLogKind kind, const QString &text)
{
    if (!active())
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    QString line;
    switch (kind) {
    case TFtpLogKind::Status:
        line = QStringLiteral("Stat ") + stamp + QStringLiteral(": ") + text;
        break;
    case TFtpLogKind::Error:
        // Texts that already carry "*** " do not get it twice.
        line = QStringLiteral("Stat ") + stamp + QStringLiteral(": ")
             + (text.startsWith(QLatin1String("*** ")) ? text : QStringLiteral("*** ") + text);
        break;
    case TFtpLogKind::Sent:
        line = QStringLiteral("Sent ") + stamp + QStringLiteral(": ") + maskCommand(text);
        break;
    case TFtpLogKind::Received:
        line = QStringLiteral("Recv ") + stamp + QStringLiteral(": ") + text;
        break;
    }
    m_file.write(cp1252::encode(line) + "\r\n");
    // Flushed after each line, so the log is current even if the program ends abruptly.
    m_file.flush();
}
