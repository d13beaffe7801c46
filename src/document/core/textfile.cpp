/*
 * Turns the bytes of text files into a UTF-8 buffer with uniform line breaks, and such a buffer
 * back into file bytes. Reading detects the encoding from marks and byte patterns, converts to
 * UTF-8, and only then settles the line breaks, so one search serves all encodings; a
 * TTextFileFormat records what was found. Writing goes in chunks: breaks are converted first,
 * still as UTF-8, and a sink then encodes the result for the device. Both writing steps carry
 * state from chunk to chunk, so chunks must go in order and the end must be closed explicitly.
 */
#include "document/core/textfile.h"

#include "app/core/atomicfile.h"
#include "app/core/cp1252.h"
#include "app/core/translation.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstring>

namespace {

// Chunk size of the streaming conversions: large enough to be fast, small
// enough that a 100 MB file does not need a second full copy.
constexpr qsizetype kChunk = 1 << 20;

inline bool isCont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at p (RFC 3629), 0 when the
// bytes there do not form one (including a sequence cut off at end).
int utf8SeqLen(const unsigned char *p, const unsigned char *end)
{
    // The first byte is read unchecked, so callers must make sure that p < end.
    const unsigned char b = *p;
    if (b < 0x80)
        return 1;
    int len;
    // Bounds of the second byte, narrowed below for four lead bytes. E0 and F0 need a higher start
    // to refuse overlong forms, ED a lower end to refuse surrogates, F4 a lower end to stay within
    // U+10FFFF. ED A0 80, which would be U+D800, fails because A0 > 9F.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    } else {
        // Continuation bytes, the overlong leads C0 and C1, and F5 to FF cannot start a sequence.
        return 0;
    }
    // Must come before p[1] is read: the sequence may be cut off by the end of the data.
    if (end - p < len)
        return 0;
    if (p[1] < lo || p[1] > hi)
        return 0;
    for (int i = 2; i < len; ++i)
        if (!isCont(p[i]))
            return 0;
    return len;
}

// Writes at most three bytes, so c must lie below U+10000. That is enough for its caller, as the
// characters of Windows-1252 are all in that range.
void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

QByteArray ansiToUtf8(const QByteArray &data)
{
    // Counting the high bytes first lets pure ASCII return without a conversion. It also gives an
    // upper bound for the size: a high byte becomes at most three bytes, two more than before, as
    // 0x80 (U+20AC) becomes E2 82 AC.
    qsizetype high = 0;
    for (char ch : data)
        if (static_cast<unsigned char>(ch) >= 0x80)
            ++high;
    if (high == 0)
        return data;
    QByteArray out;
    out.reserve(data.size() + high * 2);
    for (char ch : data)
        appendUtf8(out, cp1252::toUnicode(static_cast<unsigned char>(ch)));
    return out;
}

QByteArray utf16ToUtf8(QByteArrayView data, bool bigEndian, QString *warning)
{
    QByteArray out;
    out.reserve(data.size() / 2 * 3 / 2 + 16);
    // Only whole 16-bit units are converted; for 7 bytes, even is 6 and the last byte is reported
    // below.
    const qsizetype even = data.size() & ~qsizetype(1);
    qsizetype at = 0;
    while (at < even) {
        qsizetype n = std::min(kChunk, even - at);
        QString s(n / 2, Qt::Uninitialized);
        const auto *src = reinterpret_cast<const unsigned char *>(data.data() + at);
        auto *d = reinterpret_cast<char16_t *>(s.data());
        for (qsizetype i = 0; i < n / 2; ++i)
            d[i] = bigEndian ? char16_t((src[2 * i] << 8) | src[2 * i + 1])
                             : char16_t(src[2 * i] | (src[2 * i + 1] << 8));
        // A surrogate pair split by the chunk border stays together.
        if (at + n < even && s.back().isHighSurrogate()) {
            // The high surrogate is dropped here and read again as the first unit of the next
            // chunk. Converted on its own, each half would become a replacement character. This
            // happens only after a full chunk, so at still moves forward.
            s.chop(1);
            n -= 2;
        }
        out += s.toUtf8();
        at += n;
    }
    if ((data.size() & 1) && warning)
        *warning = tl("The file has an odd number of bytes: its last byte is not a whole "
                      "UTF-16 character and was left out.");
    return out;
}

// CR and LF as one of the four breaks.
QByteArrayView breakBytes(TLineBreak lb)
{
    switch (lb) {
    case lbCRLF:
        return "\r\n";
    case lbLF:
        return "\n";
    case lbCR:
        return "\r";
    case lbLS:
        return "\xE2\x80\xA8";
    }
    // Reached only by a value outside the enum.
    return "\r\n";
}

// Every CR LF, lone CR and lone LF of data becomes target (a buffer break:
// CR LF, LF or CR). Leaves data alone when it is already uniform.
// True when every break of data already is target (CR LF, LF or CR).
bool breaksUniform(QByteArrayView data, TLineBreak target)
{
    // The view of an empty file has no data pointer, which memchr must not get.
    if (data.isEmpty())
        return true;
    // Works in two passes with memchr, which is much faster than a loop over bytes. A CR is
    // checked against the byte after it, so for CR LF a lone CR fails at once.
    const char *p = data.data();
    const char *end = p + data.size();
    qsizetype cr = 0, lf = 0;
    for (const char *q = p; (q = static_cast<const char *>(memchr(q, '\r', size_t(end - q)))); ++q) {
        if (target == lbLF)
            return false;
        if (target == lbCRLF && (q + 1 == end || q[1] != '\n'))
            return false;
        ++cr;
    }
    for (const char *q = p; (q = static_cast<const char *>(memchr(q, '\n', size_t(end - q)))); ++q) {
        if (target == lbCR)
            return false;
        ++lf;
    }
    // At this point every CR has its LF, so equal counts mean that no LF stands alone. "a\r\nb\n"
    // has one CR and two LF and is not uniform. lbLS is not tested here; callers must handle it
    // themselves.
    return target != lbCRLF || cr == lf;
}

// Rewrites data only when it has to: a uniform text costs the check and no copy. Otherwise
// "a\rb\nc" with target CR LF becomes "a\r\nb\r\nc".
void normalizeBreaks(QByteArray &data, TLineBreak target)
{
    const char *p = data.constData();
    const qsizetype n = data.size();
    const bool uniform = breaksUniform(data, target);
    if (uniform)
        return;
    const QByteArrayView br = breakBytes(target);
    QByteArray out;
    out.reserve(n + n / 16);
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\r') {
            // The LF of a pair is skipped, otherwise CR LF would give two breaks.
            if (i + 1 < n && p[i + 1] == '\n')
                ++i;
            out.append(br);
        } else if (c == '\n') {
            out.append(br);
        } else {
            out.append(c);
        }
    }
    data = std::move(out);
}

// U+2028 (E2 80 A8) becomes LF, in place.
void lineSeparatorsToLF(QByteArray &data)
{
    // The write position w never passes the read position r, since three bytes shrink to one and
    // the others are copied one for one. That makes working in place possible.
    char *p = data.data();
    const qsizetype n = data.size();
    qsizetype w = 0;
    for (qsizetype r = 0; r < n; ++r) {
        if (static_cast<unsigned char>(p[r]) == 0xE2 && r + 2 < n && static_cast<unsigned char>(p[r + 1]) == 0x80
            && static_cast<unsigned char>(p[r + 2]) == 0xA8) {
            p[w++] = '\n';
            r += 2;
        } else {
            p[w++] = p[r];
        }
    }
    data.truncate(w);
}

// Converts the breaks of one chunk of editor text into out (target break).
// pendingCR carries a CR at the end of a chunk into the next one.
void convertChunkBreaks(QByteArrayView in, TLineBreak target, bool &pendingCR, QByteArray &out)
{
    // Looking for single bytes is correct even when a chunk starts or ends inside a multi-byte
    // character, because CR and LF never occur within one in UTF-8.
    const QByteArrayView br = breakBytes(target);
    out.clear();
    out.reserve(in.size() + in.size() / 8 + 8);
    const char *p = in.data();
    const qsizetype n = in.size();
    qsizetype i = 0;
    if (pendingCR) {
        pendingCR = false;
        // The break held back from the last chunk is written now. An LF at the start of this chunk
        // is its second half and must not count as another break.
        out.append(br);
        if (n > 0 && p[0] == '\n')
            i = 1;
    }
    qsizetype runStart = i;
    for (; i < n; ++i) {
        const char c = p[i];
        if (c != '\r' && c != '\n')
            continue;
        out.append(p + runStart, i - runStart);
        if (c == '\r') {
            // Whether an LF follows is known only with the next chunk, so nothing is written for
            // this CR yet. After the last chunk the caller must write the break if pendingCR is
            // still set.
            if (i + 1 == n) {
                pendingCR = true;
                runStart = n;
                return;
            }
            if (p[i + 1] == '\n')
                ++i;
        }
        out.append(br);
        runStart = i + 1;
    }
    out.append(p + runStart, n - runStart);
}

bool breaksAlreadyTarget(QByteArrayView in, TLineBreak target)
{
    // U+2028 is tested apart because breaksUniform knows only CR and LF targets. A U+2028 already
    // in the text passes through unchanged.
    if (target == lbLS)
        return !in.contains('\r') && !in.contains('\n');
    return breaksUniform(in, target);
}

// Encodes UTF-8 pieces and writes them to a device it does not own. The decoder is a member
// because a chunk may end inside a character: the open bytes wait in it for the next put. One sink
// therefore serves one text, and finish must be called after the last piece.
class TEncoderSink {
public:
    TEncoderSink(QIODevice &dev, TSynEncoding enc) : FDev(dev), FEnc(enc), FDec(QStringDecoder::Utf8) {}
    bool put(QByteArrayView utf8)
    {
        if (utf8.isEmpty())
            return true;
        // UTF-8 goes out byte for byte without the decoder, so a character split between two
        // chunks is joined again simply by writing both parts.
        if (FEnc == seUTF8)
            return FDev.write(utf8.data(), utf8.size()) == utf8.size();
        const QString s = FDec.decode(utf8);
        return putString(s);
    }
    bool finish()
    {
        if (FEnc == seUTF8)
            return true;
        // a sequence left open at the end becomes one replacement character
        const QString rest = FDec.decode(QByteArrayView());
        return putString(rest);
    }

private:
    bool putString(const QString &s)
    {
        if (s.isEmpty())
            return true;
        QByteArray b;
        if (FEnc == seAnsi) {
            b = cp1252::encode(s);
        } else {
            // Bytes are placed by hand in the wanted order, so the result does not depend on the
            // byte order of the machine. U+20AC gives 20 AC in big endian and AC 20 in little
            // endian.
            b.resize(s.size() * 2);
            auto *d = reinterpret_cast<unsigned char *>(b.data());
            const char16_t *src = reinterpret_cast<const char16_t *>(s.constData());
            const bool be = FEnc == seUTF16BE;
            for (qsizetype i = 0; i < s.size(); ++i) {
                const char16_t u = src[i];
                d[2 * i] = be ? u >> 8 : u & 0xFF;
                d[2 * i + 1] = be ? u & 0xFF : u >> 8;
            }
        }
        // A short write counts as failure, not only an error result.
        return FDev.write(b) == b.size();
    }
    QIODevice &FDev;
    TSynEncoding FEnc;
    QStringDecoder FDec;
};

// Finds needle without regard to the case of A to Z, from position from on; -1 when absent. One
// template serves UTF-16 and UTF-8 views, and the result counts in units of the view it was given.
// The needle must not be empty, since its first character is read at once.
template <typename View>
qsizetype indexOfCI(View hay, std::string_view needle, qsizetype from)
{
    // ASCII needles only: every pattern searched for here is ASCII.
    const qsizetype n = hay.size(), m = qsizetype(needle.size());
    if (from < 0)
        from = 0;
    auto lower = [](auto c) -> char32_t {
        char32_t u;
        if constexpr (std::is_same_v<decltype(c), QChar>)
            u = c.unicode();
        else
            u = static_cast<unsigned char>(c);
        return (u >= 'A' && u <= 'Z') ? u + 32 : u;
    };
    const char32_t first = lower(needle[0]);
    for (qsizetype i = from; i + m <= n; ++i) {
        if (lower(hay[i]) != first)
            continue;
        qsizetype k = 1;
        while (k < m && lower(hay[i + k]) == lower(needle[size_t(k)]))
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

// Finds the value in an http-equiv header such as content="text/html; charset=utf-8": it runs from
// after the "=" to the next double quote, here "utf-8". Start and Length are in units of the view,
// QChars or bytes. The four searches each start behind the previous match, so the order of the
// parts matters.
template <typename View>
TCharsetValue findCharset(View text)
{
    TCharsetValue r;
    const qsizetype he = indexOfCI(text, "http-equiv=\"Content-Type\"", 0);
    if (he < 0)
        return r;
    // 25 is the length of the pattern just found, as 7 below is that of "charset".
    const qsizetype cs = indexOfCI(text, "charset", he + 25);
    if (cs < 0)
        return r;
    const qsizetype eq = indexOfCI(text, "=", cs + 7);
    if (eq < 0)
        return r;
    const qsizetype q = indexOfCI(text, "\"", eq + 1);
    if (q < 0)
        return r;
    r.Found = true;
    r.Start = eq + 1;
    r.Length = q - eq - 1;
    return r;
}

} // namespace

// Counts the UTF-16 units the text would take without converting it. A four-byte sequence counts
// as two units, a surrogate pair, and an invalid byte as one.
qsizetype Utf16Length(QByteArrayView utf8)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    qsizetype units = 0;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            ++units;
            continue;
        }
        const int len = utf8SeqLen(p, end);
        if (len == 0) {
            ++p;
            ++units;
        } else {
            p += len;
            units += len == 4 ? 2 : 1;
        }
    }
    return units;
}

// The way back from a UTF-16 position to a byte offset. It counts exactly as Utf16Length does, and
// the two must stay in step. Units beyond the end give the size of the text.
qsizetype Utf8OffsetOfUnits(QByteArrayView utf8, qsizetype units)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *p = begin;
    const auto *end = p + utf8.size();
    qsizetype u = 0;
    while (p < end && u < units) {
        if (*p < 0x80) {
            ++p;
            ++u;
            continue;
        }
        int len = utf8SeqLen(p, end);
        const int w = len == 4 ? 2 : 1;
        if (len == 0)
            len = 1;
        // A position in the middle of a surrogate pair falls back to its start. With one ASCII
        // letter, a two-byte and a four-byte character, 3 units give offset 3, not a place inside
        // the last character.
        if (u + w > units)
            break;
        p += len;
        u += w;
    }
    return p - begin;
}

void NormalizeLineBreaks(QByteArray &data, TLineBreak lineBreak)
{
    // A buffer never uses U+2028 as its break: such files are held with LF, as DecodeTextFileAs
    // leaves them.
    normalizeBreaks(data, lineBreak == lbLS ? lbLF : lineBreak);
}

namespace {

// Skips ASCII bytes eight at a time: most files are mostly ASCII, and runs
// over thousands of files detect every one.
const unsigned char *skipAscii(const unsigned char *p, const unsigned char *end)
{
    while (end - p >= 8) {
        // memcpy allows any alignment. The mask tests the top bit of all eight bytes at once; on a
        // hit, the loop below finds the exact byte.
        quint64 w;
        memcpy(&w, p, 8);
        if (w & 0x8080808080808080ULL)
            break;
        p += 8;
    }
    while (p < end && *p < 0x80)
        ++p;
    return p;
}

enum TUtf8Scan { usUtf8, usInvalid, usAscii };

// The whole of data from p on: well-formed with a multi-byte sequence,
// an invalid byte somewhere, or ASCII only.
TUtf8Scan scanRest(const unsigned char *p, const unsigned char *end)
{
    // Remembers that a multi-byte sequence was seen, which is what separates UTF-8 from plain
    // ASCII at the end.
    bool any = false;
    while (true) {
        p = skipAscii(p, end);
        if (p == end)
            return any ? usUtf8 : usAscii;
        const int len = utf8SeqLen(p, end);
        if (len == 0)
            return usInvalid;
        any = true;
        p += len;
    }
}

} // namespace

THeadVerdict Utf8HeadVerdict(QByteArrayView data)
{
    // Judges by the first non-ASCII byte within kDetectBytes alone. ASCII up to that limit leaves
    // the question open, also when the data is empty.
    const auto *p = reinterpret_cast<const unsigned char *>(data.data());
    const auto *end = p + std::min(data.size(), kDetectBytes);
    p = skipAscii(p, end);
    if (p == end)
        return hvUndecided;
    if (utf8SeqLen(p, end) > 0)
        return hvUtf8;
    // A sequence cut off by the end of the look may be whole in the file.
    const auto *fileEnd = reinterpret_cast<const unsigned char *>(data.data()) + data.size();
    if (end < fileEnd && utf8SeqLen(p, fileEnd) > 0)
        return hvUndecided;
    return hvNotUtf8;
}

bool LooksLikeUtf8(QByteArrayView head)
{
    // The view is cut to the limit first, so a sequence crossing it counts as incomplete and gives
    // false. Plain ASCII gives false too.
    return Utf8HeadVerdict(head.first(std::min(head.size(), kDetectBytes))) == hvUtf8;
}

TDetectedEncoding DetectEncoding(QByteArrayView data)
{
    // A UTF-8 mark settles the matter before anything else is looked at. The UTF-16 marks can wait
    // until after the UTF-8 test, because FF and FE never start a UTF-8 sequence.
    if (data.startsWith("\xEF\xBB\xBF"))
        return {seUTF8, true};
    TUtf8Scan scan = usInvalid;
    switch (Utf8HeadVerdict(data)) {
    case hvUtf8:
        return {seUTF8, false};
    case hvNotUtf8:
        break;
    case hvUndecided: {
        const auto *p = reinterpret_cast<const unsigned char *>(data.data());
        // The head was not enough, so the whole file is scanned. Here a single invalid byte
        // anywhere rules out UTF-8.
        scan = scanRest(p, p + data.size());
        if (scan == usUtf8)
            return {seUTF8, false};
        break;
    }
    }
    if (data.startsWith("\xFF\xFE"))
        return {seUTF16LE, true};
    if (data.startsWith("\xFE\xFF"))
        return {seUTF16BE, true};
    // What remains is taken as ANSI, including UTF-16 without a mark. PureAscii is set only after
    // a full scan that found no high byte; an empty file counts as such.
    TDetectedEncoding d{seAnsi, false};
    d.PureAscii = scan == usAscii;
    return d;
}

namespace {

// The value of <meta charset="..."> (quotes optional); empty when none.
QByteArrayView metaCharset(QByteArrayView text)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype m = indexOfCI(text, "<meta", from);
        if (m < 0)
            return {};
        const qsizetype close = text.indexOf('>', m);
        // The search for charset stays within one tag, so a value further down the page is not
        // taken for this one. A tag without ">" reaches to the end of the text and is the last one
        // tried.
        const QByteArrayView tag = text.sliced(m, (close < 0 ? text.size() : close) - m);
        // 5 skips "<meta" itself. A tag without a usable value does not end the search; the next
        // meta tag is tried.
        qsizetype at = indexOfCI(tag, "charset", 5);
        if (at >= 0) {
            at += 7;
            while (at < tag.size() && (tag[at] == ' ' || tag[at] == '\t'))
                ++at;
            if (at < tag.size() && tag[at] == '=') {
                ++at;
                while (at < tag.size() && (tag[at] == ' ' || tag[at] == '\t' || tag[at] == '"' || tag[at] == '\''))
                    ++at;
                qsizetype e = at;
                while (e < tag.size() && tag[e] != '"' && tag[e] != '\'' && tag[e] != ' ' && tag[e] != ';'
                       && tag[e] != '/' && tag[e] != '\t')
                    ++e;
                if (e > at)
                    return tag.sliced(at, e - at);
            }
        }
        if (close < 0)
            return {};
        from = close;
    }
}

} // namespace

TSynEncoding AsciiFileEncoding(QByteArrayView bytes, TSynEncoding fallback)
{
    // Only a value that names an encoding counts: UTF-16 gives UTF-8 (the
    // bytes are no UTF-16), Latin-1 and 1252 give 1252. Scripts write
    // headers too ("charset=' . $charset . '"), naming nothing.
    const auto named = [](QByteArrayView value, TSynEncoding *enc) {
        const QByteArray v = value.toByteArray().trimmed().toLower();
        if (v == "utf-8" || v == "utf8" || v == "utf-16" || v == "utf-16le" || v == "utf-16be")
            *enc = seUTF8; // an ASCII file is no UTF-16 file, whatever it says
        else if (v == "iso-8859-1" || v == "latin1" || v == "iso-8859-15" || v == "windows-1252" || v == "cp1252")
            *enc = seAnsi;
        else
            return false;
        return true;
    };
    // The http-equiv header is asked first, then the short meta form. The second is tried also
    // when the header was found but names no known encoding.
    TSynEncoding enc = fallback;
    const TCharsetValue v = FindCharsetValueUtf8(bytes);
    if (v.Found && named(bytes.sliced(v.Start, v.Length), &enc))
        return enc;
    const QByteArrayView meta = metaCharset(bytes);
    if (!meta.isEmpty() && named(meta, &enc))
        return enc;
    return fallback;
}

QByteArray DecodeTextFile(QByteArray &&data, TTextFileFormat *info)
{
    // Detection has to look at data before the call below, which consumes it.
    const TDetectedEncoding det = DetectEncoding(data);
    return DecodeTextFileAs(std::move(data), det, info);
}

QByteArray DecodeTextFileAs(QByteArray &&data, TSynEncoding encoding, TTextFileFormat *info)
{
    // The caller's encoding is taken as given; only its own mark is looked for, so that it can be
    // removed. A UTF-8 mark in a file opened as ANSI stays in the text.
    TDetectedEncoding det{encoding, false};
    switch (encoding) {
    case seUTF8: det.HasBom = data.startsWith("\xEF\xBB\xBF"); break;
    case seUTF16LE: det.HasBom = data.startsWith("\xFF\xFE"); break;
    case seUTF16BE: det.HasBom = data.startsWith("\xFE\xFF"); break;
    case seAnsi: break;
    }
    return DecodeTextFileAs(std::move(data), det, info);
}

QByteArray DecodeTextFileAs(QByteArray &&data, TDetectedEncoding det, TTextFileFormat *info)
{
    // With a null info the format goes to a local one, so the code below needs no null checks.
    TTextFileFormat local;
    TTextFileFormat &inf = info ? *info : local;
    inf = TTextFileFormat();
    inf.Encoding = det.Encoding;
    inf.HadBom = det.HasBom;
    inf.PureAscii = det.PureAscii;
    QByteArray text;
    switch (det.Encoding) {
    case seUTF8:
        if (det.HasBom)
            data.remove(0, 3);
        text = std::move(data);
        break;
    case seAnsi:
        // A zero byte near the start is taken as the sign of a binary file. It only sets a
        // warning; the text is decoded all the same.
        if (memchr(data.constData(), 0, size_t(std::min(data.size(), kDetectBytes))))
            inf.Warning = tl("The file looks like a binary file, not a text. Saving it from the "
                             "editor may change it (its line breaks are made uniform).");
        text = ansiToUtf8(data);
        data.clear();
        break;
    case seUTF16LE:
    case seUTF16BE:
        text = utf16ToUtf8(QByteArrayView(data).sliced(det.BomLength()), det.Encoding == seUTF16BE, &inf.Warning);
        data.clear();
        break;
    }
    const bool hasCR = memchr(text.constData(), '\r', size_t(text.size())) != nullptr;
    const bool hasLF = memchr(text.constData(), '\n', size_t(text.size())) != nullptr;
    // U+2028 counts as the line break only when the text has neither CR nor LF; next to those it
    // is an ordinary character.
    if (!hasCR && !hasLF && text.contains("\xE2\x80\xA8")) {
        inf.LineBreak = lbLS;
        inf.FinalBreak = text.endsWith("\xE2\x80\xA8");
        lineSeparatorsToLF(text);
        return text;
    }
    // Both kinds present, or none, gives CR LF. So "a\r\nb\n" is read as CR LF, and the next call
    // turns its lone LF into CR LF.
    inf.LineBreak = (hasCR && !hasLF) ? lbCR : (hasLF && !hasCR) ? lbLF : lbCRLF;
    inf.FinalBreak = text.endsWith('\n') || text.endsWith('\r');
    normalizeBreaks(text, inf.LineBreak);
    return text;
}

// True when the bytes, after a possible mark, are already what DecodeTextFile would return, so no
// copy is needed. The tests must match the decoding above. Plain ASCII without a mark gives false,
// as it is detected as ANSI. The mark is still in data: HadBom tells the caller to skip it. On
// false, info is left untouched.
bool TextFileUsableAsIs(QByteArrayView data, TTextFileFormat *info)
{
    const TDetectedEncoding det = DetectEncoding(data);
    if (det.Encoding != seUTF8)
        return false;
    const QByteArrayView text = data.sliced(det.BomLength());
    const bool hasCR = memchr(text.data(), '\r', size_t(text.size())) != nullptr;
    const bool hasLF = memchr(text.data(), '\n', size_t(text.size())) != nullptr;
    // Decoding would replace each U+2028 by LF, so these bytes cannot be used as they are.
    if (!hasCR && !hasLF && text.contains("\xE2\x80\xA8"))
        return false;
    const TLineBreak lb = (hasCR && !hasLF) ? lbCR : (hasLF && !hasCR) ? lbLF : lbCRLF;
    if (!breaksUniform(text, lb))
        return false;
    if (info) {
        *info = TTextFileFormat();
        info->Encoding = seUTF8;
        info->HadBom = det.HasBom;
        info->LineBreak = lb;
        info->FinalBreak = text.endsWith('\n') || text.endsWith('\r');
    }
    return true;
}

bool CanEncode(QByteArrayView utf8, TSynEncoding encoding)
{
    if (encoding != seAnsi)
        return true;
    // Pure ASCII is the common case and needs no decoding.
    bool ascii = true;
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return true;
    // One decoder for all chunks, since a chunk may end inside a character. A new one for each
    // would see broken halves there and report characters the text does not have.
    QStringDecoder dec(QStringDecoder::Utf8);
    for (qsizetype at = 0; at < utf8.size(); at += kChunk) {
        const QString s = dec.decode(utf8.sliced(at, std::min(kChunk, utf8.size() - at)));
        if (!cp1252::canEncode(s))
            return false;
    }
    const QString rest = dec.decode(QByteArrayView());
    return cp1252::canEncode(rest);
}

bool WriteTextTo(QIODevice &dev, QByteArrayView utf8, TLineBreak lineBreak, TSynEncoding encoding, bool useBom)
{
    if (useBom) {
        // Indexed by the value of the encoding, so the order here must follow TSynEncoding. The
        // empty entry means that no mark is written.
        static const char *const marks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", ""};
        const QByteArrayView mark(marks[encoding]);
        if (!mark.isEmpty() && dev.write(mark.data(), mark.size()) != mark.size())
            return false;
    }
    TEncoderSink sink(dev, encoding);
    bool pendingCR = false;
    QByteArray conv;
    for (qsizetype at = 0; at < utf8.size(); at += kChunk) {
        const QByteArrayView chunk = utf8.sliced(at, std::min(kChunk, utf8.size() - at));
        // A chunk that needs no change goes to the sink without a copy. With a CR pending it must
        // be converted even when uniform, or the held break would be lost. For CR LF, a chunk
        // ending in CR is not uniform and so is converted as well.
        if (!pendingCR && breaksAlreadyTarget(chunk, lineBreak)) {
            if (!sink.put(chunk))
                return false;
            continue;
        }
        convertChunkBreaks(chunk, lineBreak, pendingCR, conv);
        if (!sink.put(conv))
            return false;
    }
    // The text ended in a CR that was still waiting for an LF. Without this, "a\r" would be
    // written as "a".
    if (pendingCR && !sink.put(breakBytes(lineBreak)))
        return false;
    return sink.finish();
}

QByteArray EncodeText(QByteArrayView utf8, TLineBreak lineBreak, TSynEncoding encoding, bool useBom)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    WriteTextTo(buf, utf8, lineBreak, encoding, useBom);
    return out;
}

bool ReadWholeFile(const QString &fileName, QByteArray *data, QString *error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const qint64 size = f.size();
    QByteArray bytes;
    // Files that report size 0, as some system files on Linux do although they have content, and
    // sequential devices are read by readAll instead.
    if (size > 0 && f.isSequential() == false) {
        bytes.resize(size);
        qint64 got = 0;
        while (got < size) {
            const qint64 n = f.read(bytes.data() + got, size - got);
            if (n < 0) {
                if (error)
                    *error = f.errorString();
                return false;
            }
            // The file became shorter while being read: the loop ends and the unused part of the
            // buffer is cut off.
            if (n == 0)
                break;
            got += n;
        }
        bytes.truncate(got);
        // a file that grew while being read: take the rest as well
        const QByteArray rest = f.readAll();
        if (!rest.isEmpty())
            bytes += rest;
    } else {
        bytes = f.readAll();
    }
    // readAll has no error result of its own, so the state of the file is checked once at the end.
    // On failure *data keeps its old content.
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return false;
    }
    *data = std::move(bytes);
    return true;
}

bool WriteTextFileAtomic(const QString &fileName, QByteArrayView utf8, TLineBreak lineBreak,
                         TSynEncoding encoding, bool useBom, QString *error)
{
    // The complete content is built in memory before the file is touched.
    return WriteFileAtomic(fileName, EncodeText(utf8, lineBreak, encoding, useBom), error);
}

qint64 FileTimeStamp(const QString &fileName)
{
    QFileInfo fi(fileName);
    if (!fi.exists())
        return 0;
    // 0 stands for no usable time: a missing file, or a time at or before the start of 1970.
    const qint64 ms = fi.lastModified().toMSecsSinceEpoch();
    return ms <= 0 ? 0 : ms;
}

TCharsetValue FindCharsetValue(QStringView text)
{
    return findCharset(text);
}

TCharsetValue FindCharsetValueUtf8(QByteArrayView text)
{
    return findCharset(text);
}

TSynEncoding EncodingOfCharset(QStringView value)
{
    // The position in CharsetNames is the value of the encoding, so the two must be kept in the
    // same order. An unknown name gives ANSI.
    for (int i = 0; i < int(CharsetNames.size()); ++i)
        if (value.compare(QLatin1StringView(CharsetNames[size_t(i)]), Qt::CaseInsensitive) == 0)
            return TSynEncoding(i);
    return seAnsi;
}

TSynEncoding GetEncodingFromHeaderText(QStringView text)
{
    // ANSI also stands for a text without a charset header; callers that must tell the two apart
    // need FindCharsetValue.
    const TCharsetValue v = FindCharsetValue(text);
    if (!v.Found)
        return seAnsi;
    return EncodingOfCharset(text.sliced(v.Start, v.Length));
}
