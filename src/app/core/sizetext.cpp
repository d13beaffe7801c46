/*
 * Turns byte counts into short size texts and such texts back into byte counts. Both directions
 * fall back on the locale's decimal separator when given a null one. A round trip keeps only the
 * digits shown: 1234567 at base 1000 becomes 1.23 MB, which reads back as 1230000.
 */
#include "app/core/sizetext.h"

#include <QLocale>
#include <cmath>

namespace {

QChar localeSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

} // namespace

QString SizeText(qint64 bytes, int base, QChar decimalSeparator, bool omitZeroFraction)
{
    // Any base other than 1024 counts as 1000, so the two unit tables cover every case below.
    if (base != 1024)
        base = 1000;
    if (bytes < base)
        return QString::number(bytes) + QLatin1String(" B");
    static const char *const units1000[] = {"kB", "MB", "GB"};
    static const char *const units1024[] = {"KiB", "MiB", "GiB"};
    double v = double(bytes) / base;
    int divisions = 1;
    // The tables end at giga, so larger values keep growing there: 5000000000000 bytes at base
    // 1000 stay "5000.00 GB".
    while (v >= base && divisions < 3) {
        v /= base;
        ++divisions;
    }
    const int decimals = divisions == 3 ? 2 : v < 10 ? 2 : v < 100 ? 1 : 0;
    QString number = QString::number(v, 'f', decimals);
    if (decimals > 0) {
        const qsizetype dot = number.indexOf(QLatin1Char('.'));
        // QString::number writes a point in every locale. A fraction of zeros alone is cut off
        // with it, while "1.50" keeps both decimals.
        if (omitZeroFraction && dot >= 0 && number.mid(dot + 1).count(QLatin1Char('0')) == decimals)
            number.truncate(dot);
        else if (dot >= 0)
            number[dot] = decimalSeparator.isNull() ? localeSeparator() : decimalSeparator;
    }
    return number + QLatin1Char(' ')
        + QLatin1String(base == 1024 ? units1024[divisions - 1] : units1000[divisions - 1]);
}

std::optional<qint64> ReadSizeText(const QString &text, QChar decimalSeparator)
{
    QString s = text.trimmed();
    // Suffixes come off from the right: "1.5 KiB" loses B, then i (base 1024), then K (factor
    // 1024), and 1.5 gives 1536.
    if (s.endsWith(QLatin1Char('B'), Qt::CaseInsensitive))
        s.chop(1);
    double base = 1000;
    if (s.endsWith(QLatin1Char('i'), Qt::CaseInsensitive)) {
        s.chop(1);
        base = 1024;
    }
    double factor = 1;
    if (!s.isEmpty() && s.back().isLetter()) {
        const QString prefixes = QStringLiteral("KMGT");
        const qsizetype p = prefixes.indexOf(s.back().toUpper());
        if (p < 0)
            return std::nullopt;
        factor = std::pow(base, double(p + 1));
        s.chop(1);
    }
    s = s.trimmed();
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        s.truncate(blank);
    const QChar sep = decimalSeparator.isNull() ? localeSeparator() : decimalSeparator;
    // Only digits and at most one separator: "1.234,5" is not a size here.
    bool seenSep = false, seenDigit = false;
    QString plain;
    for (QChar c : s) {
        // A sign is refused here too, so no result is negative.
        if (c.isDigit() && c.unicode() < 128) {
            seenDigit = true;
            plain += c;
        } else if (c == sep && !seenSep) {
            seenSep = true;
            plain += QLatin1Char('.');
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    bool ok = false;
    const double number = plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const double size = std::round(number * factor);
    // The limit lies just below the largest qint64, so the conversion cannot overflow.
    if (!(size < 9.2e18))
        return std::nullopt;
    return qint64(size);
}
