/*
 * Fills text markers, reads hexadecimal digits and makes control characters visible, without any
 * shared state.
 */
#include "app/core/textutil.h"

QString FormatS(QString text, const QStringList &args)
{
    qsizetype from = 0;
    for (const QString &a : args) {
        // Surplus arguments are ignored, and markers without an argument stay in the text.
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        text.replace(at, 2, a);
        // Searching resumes behind the inserted text, so a "%s" inside an argument is not filled
        // by the next one.
        from = at + a.size();
    }
    return text;
}

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString PrintableText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool bidi = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        if (c.category() == QChar::Other_Control || bidi)
            out += (u <= 0xFF ? QStringLiteral("\\x") : QStringLiteral("\\u"))
                 + QString::number(u, 16).toUpper().rightJustified(u <= 0xFF ? 2 : 4, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}
