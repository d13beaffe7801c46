#include "markup/core/attrvalue.h"

#include "app/core/translation.h"

#include <QLocale>
#include <array>
#include <cmath>

namespace {

const std::array<THtmlUnit, HtmlUnitCount> kUnits = {{
    {"", "", 0},
    {TL_NOOP("Percent"), "%", 0},
    {TL_NOOP("Pixel"), "px", 0},
    {TL_NOOP("Point"), "pt", 1},
    {TL_NOOP("Pica"), "pc", 2},
    {TL_NOOP("Millimeter"), "mm", 1},
    {TL_NOOP("Centimeter"), "cm", 2},
    {TL_NOOP("Inch"), "in", 2},
    {TL_NOOP("relative to font"), "em", 1},
    {TL_NOOP("relative to \"x\""), "ex", 1},
}};

// Rounds to whole numbers the way the value is meant to be stored: a half
// goes to the even neighbour, whatever rounding mode the process is in.
double RoundHalfEven(double v)
{
    const double fl = std::floor(v);
    const double diff = v - fl;
    if (diff < 0.5)
        return fl;
    if (diff > 0.5)
        return fl + 1;
    return std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
}

} // namespace

const THtmlUnit &HtmlUnit(int index)
{
    return kUnits[size_t(index >= 0 && index < HtmlUnitCount ? index : 0)];
}

TAttrValue ParseAttrValue(const QString &value, TAttrType type, QChar decimalSeparator)
{
    TAttrValue r;
    QString text = value;
    const QString lower = value.toLower();
    for (int i = 1; i < HtmlUnitCount; ++i) {
        const qsizetype at = lower.indexOf(QLatin1String(kUnits[size_t(i)].Unit));
        if (at >= 0) {
            r.UnitIndex = i;
            text = value.left(at);
            break;
        }
    }
    if (type == atNumber)
        r.UnitIndex = 0;
    text = text.trimmed();
    // The stored form uses "."; what the user typed may use their own sign.
    if (decimalSeparator != u'.')
        text.replace(decimalSeparator, u'.');
    bool ok = false;
    const double n = QLocale::c().toDouble(text, &ok);
    if (ok && std::isfinite(n)) {
        r.Number = n;
        r.IsNumber = true;
    }
    return r;
}

QString FormatAttrValue(double number, int unitIndex)
{
    const THtmlUnit &u = HtmlUnit(unitIndex);
    QString digits;
    if (u.Decimals == 0) {
        digits = QString::number(RoundHalfEven(number), 'f', 0);
    } else {
        // 7 significant digits first, then the unit's decimals: a large
        // value loses its fraction rather than gaining invented digits.
        const double sig = QString::number(number, 'g', 7).toDouble();
        digits = QString::number(sig, 'f', u.Decimals);
    }
    // A negative number that rounds to zero is written as zero.
    if (digits.startsWith(u'-') && digits.count(u'0') + digits.count(u'.') == digits.size() - 1)
        digits.remove(0, 1);
    return digits + QLatin1String(u.Unit);
}

double RoundAttrNumber(double number, int unitIndex)
{
    const QString unit = QLatin1String(HtmlUnit(unitIndex).Unit);
    QString s = FormatAttrValue(number, unitIndex);
    s.chop(unit.size());
    return s.toDouble();
}
