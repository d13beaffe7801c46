/*
 * Converts bytes to Ascii85 text and back, four bytes to five characters from '!' to 'u', with 'z'
 * for four zero bytes. decode returns nullopt for malformed text, and spaces and line breaks count
 * as malformed.
 */
#include "project/core/ascii85.h"

namespace ascii85 {

QByteArray encode(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() * 5 / 4 + 5);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; i += 4) {
        const qsizetype len = std::min<qsizetype>(4, n - i);
        quint32 v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 8) | (k < len ? p[i + k] : 0u);
        // Only a full group may become 'z', since a shorter one would lose its length.
        if (len == 4 && v == 0) {
            out += 'z';
            continue;
        }
        char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = char('!' + v % 85);
            v /= 85;
        }
        // A short group is padded with zeros and keeps len + 1 digits: the single byte 0x41 gives
        // "5l".
        out.append(digits, len + 1);
    }
    return out;
}

std::optional<QByteArray> decode(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() * 4 / 5 + 4);
    quint64 v = 0;
    int count = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 'z') {
            if (count != 0)
                return std::nullopt;
            out.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u')
            return std::nullopt;
        v = v * 85 + (c - '!');
        if (++count == 5) {
            // Five digits can reach 85^5 - 1, which exceeds 32 bits; hence the 64-bit v.
            if (v > 0xFFFFFFFFull)
                return std::nullopt;
            for (int k = 3; k >= 0; --k)
                out += char((v >> (8 * k)) & 0xFF);
            v = 0;
            count = 0;
        }
    }
    // One digit cannot hold a whole byte.
    if (count == 1)
        return std::nullopt;
    if (count > 1) {
        const int m = count;
        // Padding with the highest digit makes up for the digits cut off: "5l" becomes 0x41028C2F,
        // whose top byte is 0x41 again.
        for (; count < 5; ++count)
            v = v * 85 + ('u' - '!');
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
        for (int k = 3; k >= 5 - m; --k)
            out += char((v >> (8 * k)) & 0xFF);
    }
    return out;
}

} // namespace ascii85
