/*
 * Converts between stored colour values and their six-digit text and supplies the two colour rows
 * of the dialog. Both directions go channel by channel, because the stored value has red in its
 * lowest byte while the text puts red first.
 */
#include "markup/core/colorvalue.h"

#include "app/core/textutil.h"

namespace {

constexpr TColorRef Rgb(quint32 r, quint32 g, quint32 b)
{
    // Red 0x12, green 0xAB and blue 0x34 give 0x34AB12, which ColorToHex writes as "12AB34".
    return r | (g << 8) | (b << 16);
}

const TColorList kBasic = {
    Rgb(0x00, 0x00, 0x00), Rgb(0x80, 0x00, 0x00), Rgb(0x00, 0x80, 0x00), Rgb(0x00, 0x00, 0x80),
    Rgb(0x80, 0x80, 0x00), Rgb(0x80, 0x00, 0x80), Rgb(0x00, 0x80, 0x80), Rgb(0x80, 0x80, 0x80),
    Rgb(0xFF, 0x00, 0x00), Rgb(0x00, 0xFF, 0x00), Rgb(0xFF, 0xFF, 0x00), Rgb(0x00, 0x00, 0xFF),
    Rgb(0xFF, 0x00, 0xFF), Rgb(0x00, 0xFF, 0xFF), Rgb(0xC0, 0xC0, 0xC0), Rgb(0xFF, 0xFF, 0xFF),
};

int HexPair(const QString &word, int at)
{
    // Each pair is checked on its own, so "12AB" still yields its red and green, with blue 0.
    if (word.size() < at + 2)
        return 0;
    const int hi = HexDigitValue(word[at]);
    const int lo = HexDigitValue(word[at + 1]);
    return hi < 0 || lo < 0 ? 0 : hi * 16 + lo;
}

} // namespace

QString ColorToHex(TColorRef color)
{
    const quint32 r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    return QStringLiteral("%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'))
        .toUpper();
}

TColorRef ColorFromHexWord(const QString &word)
{
    return Rgb(quint32(HexPair(word, 0)), quint32(HexPair(word, 2)), quint32(HexPair(word, 4)));
}

const TColorList &BasicColors()
{
    return kBasic;
}

TColorList DefaultAdditionalColors()
{
    return TProgramSettings::ParseCustomColors(QString::fromLatin1(TProgramSettings::DefaultCustomColors));
}
