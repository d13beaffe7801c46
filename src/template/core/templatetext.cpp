/*
 * Turns the raw bytes of a text into a list of lines and back. decodeText picks an encoding by
 * byte-order mark or by content, decodes, and lets splitLines cut the result into lines while
 * noting which line break was used and whether the text ended with one. The caller hands those
 * noted values back to encodeLines, which joins the lines and passes them to encodeText. Nothing
 * is kept between calls, so TTextFile has to carry everything a faithful rewrite needs.
 */
#include "template/core/templatetext.h"

#include "app/core/cp1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tpltext {
namespace {

constexpr qsizetype kExamined = 16384;

// True as soon as one complete multi-byte sequence is read with no invalid
// byte before it; pure ASCII and anything malformed are not UTF-8.
bool looksLikeUtf8(QByteArrayView bytes)
{
    // The first byte of 0x80 or more decides the whole result, since its sequence either completes
    // and returns true or returns false at once. Bytes E2 82 AC, for example, give follow = 2,
    // both continuation bytes fit, and the text counts as UTF-8.
    const qsizetype n = std::min(bytes.size(), kExamined);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int follow;
        // The range of the second byte is narrower after four lead bytes: E0 and F0 would
        // otherwise admit overlong forms, ED the surrogates, and F4 values above U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else
            return false;
        if (i + follow >= n)
            return false; // cut off by the end of the examined bytes
        for (int k = 1; k <= follow; ++k) {
            const unsigned char f = p[i + k];
            const unsigned char min = k == 1 ? lo : 0x80;
            const unsigned char max = k == 1 ? hi : 0xBF;
            if (f < min || f > max)
                return false;
        }
        return true;
    }
    return false;
}

QStringList splitLines(const QString &text, QString *lineBreak, bool *finalBreak)
{
    // A break closes the line before it, so a final break adds no empty line: "a\r\nb\n" gives "a"
    // and "b" with finalBreak true. Empty text gives no lines and finalBreak false.
    QStringList lines;
    bool sawCr = false, sawLf = false, sawLs = false;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool endsWithBreak = false;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n' || c == QChar(0x2028)) {
            lines.append(text.mid(start, i - start));
            if (c == u'\r') {
                sawCr = true;
                if (i + 1 < n && text.at(i + 1) == u'\n') {
                    sawLf = true;
                    ++i;
                }
            } else if (c == u'\n')
                sawLf = true;
            else
                sawLs = true;
            ++i;
            start = i;
            endsWithBreak = true;
        } else {
            ++i;
            endsWithBreak = false;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    // One break must stand for the whole text. A single U+2028 wins over everything else; a mix of
    // CR and LF, or no break at all, gives CR LF.
    if (sawLs)
        *lineBreak = QString(QChar(0x2028));
    else if (sawCr && !sawLf)
        *lineBreak = QStringLiteral("\r");
    else if (sawLf && !sawCr)
        *lineBreak = QStringLiteral("\n");
    else
        *lineBreak = QStringLiteral("\r\n");
    *finalBreak = endsWithBreak;
    return lines;
}

} // namespace

TTextFile decodeText(const QByteArray &bytes)
{
    TTextFile file;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        file.encoding = TEncoding::seUTF8;
        file.hadBom = true;
        text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    } else if (looksLikeUtf8(bytes)) {
        // This test can come before the UTF-16 marks because FF and FE are not valid lead bytes,
        // so a text that starts with either is turned down at its first byte.
        file.encoding = TEncoding::seUTF8;
        text = QString::fromUtf8(bytes);
    } else if (bytes.startsWith("\xFF\xFE")) {
        file.encoding = TEncoding::seUTF16LE;
        file.hadBom = true;
        QStringDecoder dec(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        text = dec(QByteArrayView(bytes).sliced(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        file.encoding = TEncoding::seUTF16BE;
        file.hadBom = true;
        QStringDecoder dec(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        text = dec(QByteArrayView(bytes).sliced(2));
    } else {
        file.encoding = TEncoding::seAnsi;
        text = cp1252::decode(bytes);
    }
    file.lines = splitLines(text, &file.lineBreak, &file.finalBreak);
    return file;
}

// The mark is put in front by hand because the encoders are created without the flag that writes
// one. For seAnsi withBom has no effect.
QByteArray encodeText(const QString &text, TEncoding encoding, bool withBom)
{
    QByteArray out;
    switch (encoding) {
    case TEncoding::seUTF8:
        if (withBom)
            out = "\xEF\xBB\xBF";
        out += text.toUtf8();
        break;
    case TEncoding::seUTF16LE: {
        if (withBom)
            out = "\xFF\xFE";
        QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::Stateless);
        out += QByteArray(enc(text));
        break;
    }
    case TEncoding::seUTF16BE: {
        if (withBom)
            out = "\xFE\xFF";
        QStringEncoder enc(QStringEncoder::Utf16BE, QStringEncoder::Flag::Stateless);
        out += QByteArray(enc(text));
        break;
    }
    case TEncoding::seAnsi:
        out = cp1252::encode(text);
        break;
    }
    return out;
}

QByteArray encodeLines(const QStringList &lines, TEncoding encoding, bool withBom,
                       const QString &lineBreak, bool finalBreak)
{
    QString text = lines.join(lineBreak);
    // join puts breaks only between lines, so the last one is added here. An empty list stays
    // empty even with finalBreak set, as a lone break would read back as one empty line.
    if (finalBreak && !lines.isEmpty())
        text += lineBreak;
    return encodeText(text, encoding, withBom);
}

} // namespace tpltext
