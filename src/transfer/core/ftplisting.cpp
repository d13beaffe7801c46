/*
 * Turns the text lines of a directory listing into entries, from MLSD facts or from Unix and DOS
 * style LIST lines. ParseFtpListing picks the parser by its mlsd flag, drops lines that do not
 * parse, takes out MLSD's entries for the folder itself and its parent, and then checks the names.
 * The line parsers keep no state and do not judge names, so a caller that uses one directly has to
 * call FtpRefusedNameReason itself.
 */
#include "transfer/core/ftplisting.h"

#include <QRegularExpression>
#include <QTimeZone>

// Both slashes are refused whatever system the server runs, so an accepted name stays a single
// path component when it is joined to a folder.
QString FtpRefusedNameReason(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("empty name");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("relative directory name");
    for (QChar c : name) {
        switch (c.unicode()) {
        case '/': case '\\': return QStringLiteral("path delimiter in name");
        case 0: return QStringLiteral("NUL in name");
        case '\r': case '\n': return QStringLiteral("line break in name");
        default: break;
        }
    }
    return QString();
}

// "YYYYMMDDHHMMSS[.fff]" as UTC.
static QDateTime parseFactTime(const QString &v)
{
    if (v.size() < 14)
        return {};
    // toInt gives 0 for text that is no number, and a month or day of 0 makes the date invalid, so
    // such a value ends as an empty time.
    const QDate d(v.mid(0, 4).toInt(), v.mid(4, 2).toInt(), v.mid(6, 2).toInt());
    const QTime t(v.mid(8, 2).toInt(), v.mid(10, 2).toInt(), v.mid(12, 2).toInt());
    if (!d.isValid() || !t.isValid())
        return {};
    QDateTime dt(d, t, Qt::UTC);
    if (v.size() > 15 && v.at(14) == QLatin1Char('.')) {
        // The fraction is cut or padded to three digits to read as milliseconds: ".5" becomes
        // "500", ".123456" becomes "123".
        QString frac = v.mid(15, 3);
        while (frac.size() < 3)
            frac += QLatin1Char('0');
        dt = dt.addMSecs(frac.toInt());
    }
    return dt;
}

std::optional<TFtpListEntry> ParseMlsdLine(const QString &line)
{
    // facts; facts; ... ;<SP>name  -- the name may contain ';' and blanks.
    const int sp = line.indexOf(QLatin1Char(' '));
    // The first blank ends the facts. In "type=file;size=5; a b;c" the name is "a b;c", with its
    // blank and semicolon kept.
    if (sp < 0)
        return std::nullopt;
    const QString facts = line.left(sp);
    if (!facts.contains(QLatin1Char('=')))
        return std::nullopt;
    TFtpListEntry e;
    e.name = line.mid(sp + 1);
    e.timeIsUtc = true;
    bool typeSeen = false;
    for (const QString &f : facts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = f.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Only the fact's name is lower-cased. The value keeps its case, since "unique" ids and
        // link targets may depend on it.
        const QString key = f.left(eq).toLower();
        const QString val = f.mid(eq + 1);
        if (key == QLatin1String("type")) {
            typeSeen = true;
            const QString t = val.toLower();
            if (t == QLatin1String("file"))
                e.type = TFtpListEntry::File;
            else if (t == QLatin1String("dir"))
                e.type = TFtpListEntry::Dir;
            else if (t == QLatin1String("cdir") || t == QLatin1String("pdir"))
                e.type = TFtpListEntry::Other, e.linkTarget = t; // marked for dropping
            else if (t.startsWith(QLatin1String("os.unix=slink")) || t.startsWith(QLatin1String("os.unix=symlink"))) {
                e.type = TFtpListEntry::Link;
                // The target is cut from val, not from the lower-cased t: "OS.unix=slink:/Pub/New"
                // gives "/Pub/New". Without a colon the entry is still a link, with an empty
                // target.
                const int c = val.indexOf(QLatin1Char(':'));
                if (c >= 0)
                    e.linkTarget = val.mid(c + 1);
            } else
                e.type = TFtpListEntry::Other;
        } else if (key == QLatin1String("size") || (key == QLatin1String("sizd") && e.size < 0)) {
            // "sizd" counts only while no size is known, whereas "size" overwrites it, so "size"
            // wins in either order. A number that does not parse leaves the size as it was.
            bool ok = false;
            const qint64 s = val.toLongLong(&ok);
            if (ok)
                e.size = s;
        } else if (key == QLatin1String("modify")) {
            e.modified = parseFactTime(val);
        } else if (key == QLatin1String("unique")) {
            e.unique = val;
        }
    }
    if (!typeSeen)
        e.type = TFtpListEntry::File;
    return e;
}

static int monthOf(const QString &m)
{
    // English abbreviations only, independent of the local language; 0 means no month and makes
    // the caller reject the line.
    static const char *names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString l = m.left(3).toLower();
    for (int i = 0; i < 12; ++i)
        if (l == QLatin1String(names[i]))
            return i + 1;
    return 0;
}

std::optional<TFtpListEntry> ParseUnixListLine(const QString &line, const QDateTime &now)
{
    // perms links owner [group] size Mon DD (HH:MM|YYYY) name
    static const QRegularExpression re(QStringLiteral(
        "^([-dlbcpsDL])[-rwxsStTlL+.@]{9}[+.@]?\\s+\\d+\\s+(?:\\S+\\s+){1,2}?(\\d+)\\s+"
        "([A-Za-z]{3})\\s+(\\d{1,2})\\s+(\\d{1,2}:\\d{2}(?::\\d{2})?|\\d{4})\\s(.*)$"));
    // The owner and group part is lazy, so the group may be missing. For "1 0 0 1234 Jan 5" it
    // first tries 0 as the size, fails because no month follows, and then takes both zeros as
    // owner and group and 1234 as the size.
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    TFtpListEntry e;
    const QChar t = m.captured(1).at(0).toLower();
    e.type = t == QLatin1Char('-') ? TFtpListEntry::File
           : t == QLatin1Char('d') ? TFtpListEntry::Dir
           : t == QLatin1Char('l') ? TFtpListEntry::Link
                                   : TFtpListEntry::Other;
    e.size = m.captured(2).toLongLong();
    const int month = monthOf(m.captured(3));
    const int day = m.captured(4).toInt();
    const QString yt = m.captured(5);
    QString name = m.captured(6);
    // "ls -l" pads between the time and the name with exactly one blank; a
    // second one belongs to the name. Only servers that right-align the year
    // put two, so take those off for the year form.
    if (!yt.contains(QLatin1Char(':')) && name.startsWith(QLatin1Char(' ')))
        name = name.mid(1);
    if (month == 0)
        return std::nullopt;
    if (yt.contains(QLatin1Char(':'))) {
        const QStringList hm = yt.split(QLatin1Char(':'));
        // value(2) is an empty string when the seconds are missing, which toInt turns into 0.
        const QTime time(hm.value(0).toInt(), hm.value(1).toInt(), hm.value(2).toInt());
        const QDate today = now.date();
        int year = today.year();
        QDate d(year, month, day);
        // On 2024-01-01 a line with "Dec 31 23:50" first gives 2024-12-31, which lies beyond
        // 2024-01-02, so it becomes 2023-12-31. The day of slack lets a server whose clock or time
        // zone is ahead keep the current year.
        if (d.isValid() && d > today.addDays(1))
            d = QDate(year - 1, month, day);
        if (d.isValid() && time.isValid())
            e.modified = QDateTime(d, time);
    } else {
        const QDate d(yt.toInt(), month, day);
        if (d.isValid())
            e.modified = QDateTime(d, QTime(0, 0));
    }
    if (e.type == TFtpListEntry::Link) {
        // The first " -> " separates name and target: "a -> b" gives the name "a" and the target
        // "b". Without an arrow the whole text stays the name.
        const int arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0) {
            e.linkTarget = name.mid(arrow + 4);
            name = name.left(arrow);
        }
    }
    e.name = name;
    return e;
}

std::optional<TFtpListEntry> ParseDosListLine(const QString &line)
{
    // 01-05-24  12:34PM       <DIR>          folder
    // 2024-01-05  12:34            1234 file.txt
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{2,4})-(\\d{2})-(\\d{2,4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+(<DIR>|\\d+)\\s+(.*)$"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    TFtpListEntry e;
    int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
    int year, month, day;
    // Four digits in the first field mean year-month-day, otherwise the order is month-day-year.
    if (m.captured(1).size() == 4) {
        year = a, month = b, day = c;
    } else {
        month = a, day = b, year = c;
        // Two-digit years turn at 70: 69 becomes 2069 and 70 becomes 1970.
        if (m.captured(3).size() == 2)
            year += year < 70 ? 2000 : 1900;
    }
    int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const QString ampm = m.captured(6).toUpper();
    // 12:34PM stays 12, 01:00PM becomes 13 and 12:05AM becomes 0. Without a marker the hour is
    // taken as 24-hour time.
    if (ampm == QLatin1String("PM") && hour < 12)
        hour += 12;
    else if (ampm == QLatin1String("AM") && hour == 12)
        hour = 0;
    const QDate d(year, month, day);
    const QTime t(hour, minute);
    if (d.isValid() && t.isValid())
        e.modified = QDateTime(d, t);
    if (m.captured(7) == QLatin1String("<DIR>")) {
        e.type = TFtpListEntry::Dir;
    } else {
        e.type = TFtpListEntry::File;
        e.size = m.captured(7).toLongLong();
    }
    e.name = m.captured(8);
    return e;
}

std::optional<TFtpListEntry> ParseListLine(const QString &line, const QDateTime &now)
{
    // The order cannot change the result: a Unix line starts with a letter or "-", a DOS line with
    // a digit.
    if (auto e = ParseUnixListLine(line, now))
        return e;
    return ParseDosListLine(line);
}

std::vector<TFtpListEntry> ParseFtpListing(const QStringList &lines, bool mlsd, const QDateTime &now,
                                           const std::function<void(const QString &, const QString &)> &refused,
                                           TFtpListingIds *ids)
{
    std::vector<TFtpListEntry> out;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        std::optional<TFtpListEntry> e = mlsd ? ParseMlsdLine(line) : ParseListLine(line, now);
        if (!e)
            continue;
        // This has to come before the name check, because these entries may be named "." or by a
        // full path and would be reported as refused. The marker in linkTarget is set by
        // ParseMlsdLine; a real link whose target is "cdir" has type Link and is kept.
        if (e->type == TFtpListEntry::Other && (e->linkTarget == QLatin1String("cdir") || e->linkTarget == QLatin1String("pdir"))) {
            if (ids)
                (e->linkTarget == QLatin1String("cdir") ? ids->self : ids->parent) = e->unique;
            continue;
        }
        const QString reason = FtpRefusedNameReason(e->name);
        if (!reason.isEmpty()) {
            if (refused)
                refused(e->name, reason);
            continue;
        }
        out.push_back(*e);
    }
    return out;
}
