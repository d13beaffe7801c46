/*
 * Converts between code page 1252 and UTF-16, one unit at a time. The table kHigh serves both
 * directions, as an index for decoding and by search for encoding, so the two cannot drift apart.
 */
#include "app/core/cp1252.h"

#include <array>

namespace {
// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

namespace cp1252 {

char16_t toUnicode(unsigned char byte)
{
    // Byte 0x80 reads kHigh[0], the euro sign U+20AC.
    if (byte >= 0x80 && byte <= 0x9F)
        return kHigh[byte - 0x80];
    return byte;
}

int fromUnicode(char16_t ch)
{
    // U+0080 to U+009F must go through the table: U+0081 is found at index 1 and gives 0x81, but
    // U+0080 is not in it and gives -1.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == ch)
            return 0x80 + i;
    return -1;
}

QString decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(toUnicode(static_cast<unsigned char>(bytes[i])));
    return out;
}

QByteArray encode(QStringView text, bool *lossless)
{
    // One byte for each UTF-16 unit is the most that can be needed; replaced surrogate pairs leave
    // a rest, which is cut off at the end.
    QByteArray out(text.size(), Qt::Uninitialized);
    bool ok = true;
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int b = fromUnicode(c);
        if (b < 0) {
            ok = false;
            b = '?';
            // A surrogate pair is one character: one '?' for it, not two.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
        out[n++] = static_cast<char>(b);
    }
    out.truncate(n);
    if (lossless)
        *lossless = ok;
    return out;
}

bool canEncode(QStringView text)
{
    for (QChar c : text)
        if (fromUnicode(c.unicode()) < 0)
            return false;
    return true;
}

} // namespace cp1252
