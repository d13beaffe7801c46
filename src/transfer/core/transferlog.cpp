/*
 * Writes the log of a transfer line by line to a sink and, when switched on, to a file. Open()
 * starts a section, the other Write methods send their text through WriteLine(), and Close() ends
 * the section with the finishing time. Without an open file only the file output is dropped; a
 * sink that is set still gets the lines.
 */
#include "transfer/core/transferlog.h"

#include "app/core/cp1252.h"
#include "app/core/textutil.h"
#include "app/core/translation.h"

#include <QLocale>

TTransferLog::TTransferLog(const QString &fileName, bool useLog, const QString &version)
    : FFileName(fileName), FUseLog(useLog), FVersion(version)
{
}

void TTransferLog::Open(bool append)
{
    // Set before the early return, so Close() also writes its end lines to the sink when no file
    // is used.
    FStarted = true;
    if (!FUseLog || FFileName.isEmpty() || FFile.isOpen())
        return;
    FFile.setFileName(FFileName);
    const bool exists = QFile::exists(FFileName);
    const QIODevice::OpenMode mode = append && exists ? QIODevice::WriteOnly | QIODevice::Append
                                                      : QIODevice::WriteOnly | QIODevice::Truncate;
    FFile.open(mode);
}

void TTransferLog::WriteLine(int indent, const QString &raw)
{
    // Names in the lines may come from a server listing.
    const QString text = PrintableText(raw);
    // The sink gets the indent as a number; the file gets it as leading spaces, so indent 2 with
    // "abc" becomes two spaces, "abc" and CR LF. A negative indent counts as 0.
    if (FSink)
        FSink(indent, text);
    if (!FFile.isOpen())
        return;
    QByteArray line(qMax(0, indent), ' ');
    line += cp1252::encode(text);
    line += "\r\n";
    FFile.write(line);
    // Flushed after each line, so lines already written don't wait in the buffer until Close().
    FFile.flush();
}

QString TTransferLog::DateTimeText(const QDateTime &t)
{
    const QLocale loc = QLocale::system();
    QString timeFormat = loc.timeFormat(QLocale::LongFormat);
    // The long format names the time zone; the log never did.
    timeFormat.remove(QLatin1Char('t')).replace(QStringLiteral("  "), QStringLiteral(" "));
    return loc.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + loc.toString(t.time(), timeFormat.trimmed());
}

void TTransferLog::WriteHeader(const QString &title)
{
    WriteLine(0, QStringLiteral("Tessel (Vers. ") + FVersion + QLatin1Char(')'));
    WriteLine(0, title + QStringLiteral(": ") + DateTimeText(QDateTime::currentDateTime()));
}

void TTransferLog::WriteDirectory(int indent, bool flag, const QString &folder)
{
    if (!folder.isEmpty())
        WriteLine(indent, tl("Directory: ") + folder);
    else if (flag)
        WriteLine(indent, tl("Root directory"));
}

void TTransferLog::WriteSummary(int indent, int NDel, int NCop)
{
    // A negative NDel signals a failed transfer, and NCop is then ignored. Otherwise a zero count
    // gets no line: 0 deleted and 3 copied gives only the copied line.
    if (NDel < 0) {
        WriteLine(indent, tl("Error on file transfer!"));
    } else if (NDel + NCop != 0) {
        if (NDel > 0)
            WriteLine(indent, tl("%u file(s) deleted").replace(QStringLiteral("%u"), QString::number(NDel)));
        if (NCop > 0)
            WriteLine(indent, tl("%u file(s) copied").replace(QStringLiteral("%u"), QString::number(NCop)));
    } else {
        WriteLine(indent, tl("Nothing to do!"));
    }
}

void TTransferLog::Close()
{
    if (!FStarted)
        return;
    // Cleared so that the destructor, which calls Close() too, adds no second end line. Without an
    // explicit Close() the destructor still calls the sink, so whatever the sink refers to must
    // outlive the log.
    FStarted = false;
    WriteLine(0, tl("Finished: ") + DateTimeText(QDateTime::currentDateTime()));
    WriteLine(0, QString());
    if (FFile.isOpen())
        FFile.close();
}

QString TTransferLog::FormatLogTime(const QDateTime &t)
{
    // A zero date-time (1899-12-30 and before) is the old program's "no time".
    if (!t.isValid() || t.date() < QDate(1899, 12, 31))
        return tl("invalid timestamp");
    // Prints the time in the zone t carries, without conversion: a UTC value shows as UTC.
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
