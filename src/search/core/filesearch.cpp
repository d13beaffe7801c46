#include "search/core/filesearch.h"

#include "app/core/atomicfile.h"
#include "app/core/backgroundrun.h"
#include "app/core/cp1252.h"
#include "app/core/translation.h"
#include "document/core/editsearch.h"
#include "document/core/textfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <vector>
#include <mutex>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// x86-64 always has SSE2; AVX2 is used when the processor has it. GCC and
// Clang only: other compilers take the plain loop.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#define MARKLOOM_SSE2 1
#endif

namespace {

// ---------------------------------------------------------------- matching

inline unsigned char lowerByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// How often a byte turns up in the text of web sites, roughly (0 rare ..
// 255 common); the finder anchors on the two rarest bytes of the needle.
int byteFrequency(unsigned char c)
{
    if (c == ' ' || c == 'e' || c == 't' || c == 'a' || c == 'o' || c == 'i' || c == 'n')
        return 250;
    if (c == 's' || c == 'r' || c == 'h' || c == 'l' || c == 'd' || c == '\n' || c == '<' || c == '>')
        return 230;
    if (c == '"' || c == '=' || c == '/' || c == 'c' || c == 'u' || c == 'm' || c == 'p')
        return 210;
    if (c >= 'a' && c <= 'z')
        return 180;
    if (c == '\t' || c == '\r' || c == '.' || c == ',' || c == '-' || c == ':' || c == ';')
        return 170;
    if (c == '_' || (c >= '0' && c <= '9'))
        return 120;
    if (c >= 'A' && c <= 'Z')
        return 100;
    if (c < 0x80)
        return 60;
    return 40;
}

// Finds a byte string, exactly or with ASCII letters folded. With folding the
// needle is held in lower case.
class TByteFinder {
public:
    TByteFinder(QByteArray needle, bool foldAscii) : FNeedle(std::move(needle)), FFold(foldAscii)
    {
        if (FFold)
            for (char &c : FNeedle)
                c = char(lowerByte(static_cast<unsigned char>(c)));
        const qsizetype n = FNeedle.size();
        // the rarest byte, then the rarest at another offset
        auto freq = [&](qsizetype i) { return byteFrequency(static_cast<unsigned char>(FNeedle[i])); };
        FI1 = 0;
        for (qsizetype i = 1; i < n; ++i)
            if (freq(i) < freq(FI1))
                FI1 = i;
        // the second: rarest among the other byte values, else another offset
        FI2 = -1;
        for (qsizetype i = 0; i < n; ++i)
            if (FNeedle[i] != FNeedle[FI1] && (FI2 < 0 || freq(i) < freq(FI2)))
                FI2 = i;
        if (FI2 < 0)
            FI2 = FI1 == 0 && n > 1 ? n - 1 : 0;
        if (n == 1)
            FI2 = 0;
        auto isLetter = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
        FB1 = static_cast<unsigned char>(FNeedle[FI1]);
        FB2 = static_cast<unsigned char>(FNeedle[FI2]);
        FM1 = (FFold && isLetter(FB1)) ? 0x20 : 0;
        FM2 = (FFold && isLetter(FB2)) ? 0x20 : 0;
    }

    qsizetype Size() const { return FNeedle.size(); }

    // Offset of the first occurrence at or after from, -1 for none.
    qsizetype Find(const unsigned char *h, qsizetype n, qsizetype from) const
    {
        const qsizetype m = FNeedle.size();
        if (m == 0 || n - from < m)
            return -1;
        const qsizetype last = n - m; // last possible start
        qsizetype i = from;
#ifdef MARKLOOM_SSE2
        if (HaveAvx2()) {
            const qsizetype at = FindAvx2(h, last, i);
            if (at >= 0 || at == -1)
                return at;
            i = -at - 2; // where the wide loop stopped
        }
        const __m128i v1 = _mm_set1_epi8(char(FB1)), v2 = _mm_set1_epi8(char(FB2));
        const __m128i o1 = _mm_set1_epi8(char(FM1)), o2 = _mm_set1_epi8(char(FM2));
        while (i + 15 <= last) {
            const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + FI1)), o1);
            const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + FI2)), o2);
            unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, v1), _mm_cmpeq_epi8(b, v2))));
            while (mask) {
                const int bit = __builtin_ctz(mask);
                if (Verify(h + i + bit))
                    return i + bit;
                mask &= mask - 1;
            }
            i += 16;
        }
#endif
        for (; i <= last; ++i)
            if ((h[i + FI1] | FM1) == FB1 && (h[i + FI2] | FM2) == FB2 && Verify(h + i))
                return i;
        return -1;
    }

private:
#ifdef MARKLOOM_SSE2
    static bool HaveAvx2()
    {
        static const bool have = __builtin_cpu_supports("avx2");
        return have;
    }
    // The 32-byte loop: the start found, -1 for none, or -(next start) - 2
    // when the rest is too short for it.
    __attribute__((target("avx2"))) qsizetype FindAvx2(const unsigned char *h, qsizetype last, qsizetype i) const
    {
        const __m256i v1 = _mm256_set1_epi8(char(FB1)), v2 = _mm256_set1_epi8(char(FB2));
        const __m256i o1 = _mm256_set1_epi8(char(FM1)), o2 = _mm256_set1_epi8(char(FM2));
        while (i + 31 <= last) {
            const __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(h + i + FI1)), o1);
            const __m256i b = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(h + i + FI2)), o2);
            unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, v1), _mm256_cmpeq_epi8(b, v2))));
            while (mask) {
                const int bit = __builtin_ctz(mask);
                if (Verify(h + i + bit))
                    return i + bit;
                mask &= mask - 1;
            }
            i += 32;
        }
        return -i - 2;
    }
#endif
    bool Verify(const unsigned char *p) const
    {
        const auto *q = reinterpret_cast<const unsigned char *>(FNeedle.constData());
        const qsizetype m = FNeedle.size();
        if (!FFold)
            return memcmp(p, q, size_t(m)) == 0;
        for (qsizetype k = 0; k < m; ++k)
            if (lowerByte(p[k]) != q[k])
                return false;
        return true;
    }

    QByteArray FNeedle;
    bool FFold;
    qsizetype FI1 = 0, FI2 = 0;
    unsigned char FB1 = 0, FB2 = 0, FM1 = 0, FM2 = 0;
};

// Length of the well-formed UTF-8 sequence at p, 0 for none.
int utf8Len(const unsigned char *p, const unsigned char *end)
{
    const unsigned char b = *p;
    if (b < 0x80)
        return 1;
    int len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
        len = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (end - p < len || p[1] < lo || p[1] > hi)
        return 0;
    for (int i = 2; i < len; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return len;
}

constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code point at p (kInvalid for a byte outside a sequence) and its length.
char32_t utf8At(const unsigned char *p, const unsigned char *end, int *len)
{
    const int l = utf8Len(p, end);
    *len = l ? l : 1;
    switch (l) {
    case 1:
        return p[0];
    case 2:
        return char32_t((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
    case 3:
        return char32_t((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
    case 4:
        return char32_t((p[0] & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F));
    }
    return kInvalid;
}

// The kinds of text a file is searched in.
enum TUnitKind { ukUtf8, ukAnsi, ukUtf16 };

struct TMatch {
    qsizetype Begin = -1, End = -1;
};

// Searches one text for the needle with the request's semantics. The text
// is units of the kind (bytes, or char16_t for UTF-16).
class TMatcher {
public:
    TMatcher(const QString &needle, bool matchCase, bool wholeWord)
        : FNeedle(needle), FCase(matchCase), FWhole(wholeWord)
    {
        FAscii = std::all_of(needle.begin(), needle.end(), [](QChar c) { return c.unicode() < 0x80; });
        FUtf8 = needle.toUtf8();
        FAnsi = cp1252::encode(needle, &FAnsiOk);
        FNeedsS = FKelvin = false;
        for (QChar c : needle) {
            const char16_t l = lowerByte(c.unicode() < 0x80 ? static_cast<unsigned char>(c.unicode()) : 0);
            FNeedsS |= l == 's';
            FKelvin |= l == 'k';
        }
        FExactUtf8 = std::make_unique<TByteFinder>(FUtf8, false);
        if (FAscii)
            FFoldAscii = std::make_unique<TByteFinder>(FUtf8, true);
        if (FAnsiOk)
            FExactAnsi = std::make_unique<TByteFinder>(FAnsi, false);
        // folded code points of the needle, for the general paths
        for (qsizetype i = 0; i < needle.size(); ++i) {
            char32_t c = needle[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < needle.size() && needle[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(needle[i].unicode(), needle[i + 1].unicode());
                ++i;
            }
            FFolded.append(QChar::toCaseFolded(c));
        }
        for (int b = 0; b < 256; ++b)
            FAnsiFold[b] = char16_t(QChar::toCaseFolded(char32_t(cp1252::toUnicode(static_cast<unsigned char>(b)))));
        FUnitsNeedle = needle.toUcs4().size() == needle.size(); // no pairs: the 1252 fold path can match
        FNoBreaks = !needle.contains(QLatin1Char('\n')) && !needle.contains(QLatin1Char('\r'));
    }

    bool Empty() const { return FNeedle.isEmpty() || !FNoBreaks; }

    // What a text of a kind must hold for a hit: with Impossible none can
    // hold one; else the bytes of one of Any (none listed: the text must be
    // searched whole), or with Traps a character that folds into one of the
    // needle's letters (UTF-8, case ignored).
    struct TPrefilter {
        bool Impossible = false;
        bool Traps = false;
        std::vector<const TByteFinder *> Any;
    };
    const TPrefilter &Prefilter(TUnitKind kind) const { return FPrefilter[kind]; }

    // The prefilters of the file kinds. A needle with a letter outside
    // ASCII and case ignored is looked for by that letter: the bytes of
    // each character that folds as it does (a file search does this once,
    // a pass over all characters, a few milliseconds).
    void BuildPrefilters()
    {
        for (TPrefilter &p : FPrefilter)
            p = TPrefilter();
        if (Empty()) {
            for (TPrefilter &p : FPrefilter)
                p.Impossible = true;
            return;
        }
        TPrefilter &utf8 = FPrefilter[ukUtf8], &ansi = FPrefilter[ukAnsi];
        if (FCase) {
            utf8.Any = {FExactUtf8.get()};
            ansi.Impossible = !FAnsiOk;
            if (FAnsiOk)
                ansi.Any = {FExactAnsi.get()};
            return;
        }
        // The characters that fold as the needle's first one: the UTF-8
        // search looks for their bytes instead of folding every character.
        const char32_t first = FFolded.front();
        const auto at = std::find_if(FFolded.begin(), FFolded.end(), [](char32_t c) {
            return c >= 0x80 && !QChar::isSurrogate(c) && c <= 0x10FFFF;
        });
        const char32_t folded = FAscii || at == FFolded.end() ? kInvalid : *at;
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (QChar::isSurrogate(c))
                continue;
            const char32_t f = QChar::toCaseFolded(c);
            if (f != first && f != folded)
                continue;
            auto finder = std::make_unique<TByteFinder>(QString::fromUcs4(&c, 1).toUtf8(), false);
            if (f == first)
                FFirst.push_back(finder.get());
            if (f == folded)
                utf8.Any.push_back(finder.get());
            FVariants.push_back(std::move(finder));
        }
        FFirstBuilt = true;
        if (FAscii) {
            utf8.Traps = FNeedsS || FKelvin;
            utf8.Any = ansi.Any = {FFoldAscii.get()};
            return;
        }
        if (folded == kInvalid)
            return;
        // code page 1252: the bytes that fold as that letter (the 1252 path
        // compares byte by byte, so this holds only without pairs)
        if (FUnitsNeedle) {
            for (int b = 0; b < 256; ++b)
                if (char32_t(FAnsiFold[b]) == folded) {
                    FVariants.push_back(std::make_unique<TByteFinder>(QByteArray(1, char(b)), false));
                    ansi.Any.push_back(FVariants.back().get());
                }
            ansi.Impossible = ansi.Any.empty();
        }
    }

    bool HasFoldTraps(QByteArrayView t) const
    {
        return (FNeedsS && t.contains("\xC5\xBF")) || (FKelvin && t.contains("\xE2\x84\xAA"));
    }

    // Prepares for one text: picks the path. False when no hit is possible.
    bool Prepare(TUnitKind kind, const void *data, qsizetype size)
    {
        FKind = kind;
        FData = data;
        FSize = size;
        FPath = pNone;
        FNextFrom = -1;
        if (Empty())
            return false;
        switch (kind) {
        case ukUtf8:
            if (FCase) {
                FPath = pExactUtf8;
            } else if (FAscii && !hasFoldTraps()) {
                FPath = pFoldAscii;
            } else {
                FPath = pFoldUtf8;
            }
            break;
        case ukAnsi:
            if (FCase)
                FPath = FAnsiOk ? pExactAnsi : pNone;
            else if (FAscii)
                FPath = pFoldAscii;
            else
                FPath = FUnitsNeedle ? pFoldAnsi : pNone;
            break;
        case ukUtf16:
            FPath = pUtf16;
            break;
        }
        return FPath != pNone;
    }

    // Non-overlapping hits from left to right; a hit that is not a whole
    // word when one is asked for lets the search go on one unit later.
    template <typename F>
    void ForEach(F &&onHit) const
    {
        qsizetype from = 0;
        while (true) {
            const TMatch m = FindRaw(from);
            if (m.Begin < 0)
                return;
            if (FWhole && (!IsWordBreakChar(CharBefore(m.Begin)) || !IsWordBreakChar(CharAt(m.End)))) {
                from = m.Begin + 1;
                continue;
            }
            if (!onHit(m))
                return;
            from = m.End;
        }
    }

    // The character (as the editor's UTF-16 unit next to the position)
    // before pos and at pos; a blank outside the text.
    QChar CharBefore(qsizetype pos) const
    {
        if (pos <= 0)
            return QLatin1Char(' ');
        switch (FKind) {
        case ukAnsi:
            return QChar(cp1252::toUnicode(bytes()[pos - 1]));
        case ukUtf16:
            return QChar(units()[pos - 1]);
        case ukUtf8:
            break;
        }
        const unsigned char *b = bytes(), *end = b + pos;
        for (qsizetype back = 1; back <= 4 && back <= pos; ++back) {
            int len;
            const char32_t c = utf8At(end - back, end, &len);
            if (len == back && c != kInvalid)
                return c > 0xFFFF ? QChar(QChar::lowSurrogate(c)) : QChar(char16_t(c));
            if ((end[-back] & 0xC0) != 0x80)
                break;
        }
        return QChar(0xFFFD);
    }
    QChar CharAt(qsizetype pos) const
    {
        if (pos >= FSize)
            return QLatin1Char(' ');
        switch (FKind) {
        case ukAnsi:
            return QChar(cp1252::toUnicode(bytes()[pos]));
        case ukUtf16:
            return QChar(units()[pos]);
        case ukUtf8:
            break;
        }
        int len;
        const char32_t c = utf8At(bytes() + pos, bytes() + FSize, &len);
        if (c == kInvalid)
            return QChar(0xFFFD);
        return c > 0xFFFF ? QChar(QChar::highSurrogate(c)) : QChar(char16_t(c));
    }

private:
    enum TPath { pNone, pExactUtf8, pFoldAscii, pFoldUtf8, pExactAnsi, pFoldAnsi, pUtf16 };

    const unsigned char *bytes() const { return static_cast<const unsigned char *>(FData); }
    const char16_t *units() const { return static_cast<const char16_t *>(FData); }

    // Characters outside ASCII whose folded form is an ASCII letter (the
    // long s and the Kelvin sign): an ASCII needle holding that letter needs
    // the general path in a text holding them.
    bool hasFoldTraps() const
    {
        const QByteArrayView t(static_cast<const char *>(FData), FSize);
        return (FNeedsS && t.contains("\xC5\xBF")) || (FKelvin && t.contains("\xE2\x84\xAA"));
    }

    TMatch FindRaw(qsizetype from) const
    {
        TMatch m;
        switch (FPath) {
        case pNone:
            break;
        case pExactUtf8:
        case pFoldAscii:
        case pExactAnsi: {
            const TByteFinder &f = FPath == pExactUtf8 ? *FExactUtf8 : FPath == pFoldAscii ? *FFoldAscii : *FExactAnsi;
            m.Begin = f.Find(bytes(), FSize, from);
            if (m.Begin >= 0)
                m.End = m.Begin + f.Size();
            break;
        }
        case pFoldUtf8:
            return findFoldUtf8(from);
        case pFoldAnsi:
            return findFoldAnsi(from);
        case pUtf16: {
            const QStringView hay(units(), FSize);
            m.Begin = hay.indexOf(FNeedle, from, FCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
            if (m.Begin >= 0)
                m.End = m.Begin + FNeedle.size();
            break;
        }
        }
        return m;
    }

    // The rest of the needle after its first character, which ends at j.
    bool restFolds(qsizetype &j) const
    {
        const unsigned char *b = bytes(), *end = b + FSize;
        qsizetype k = 1;
        for (; k < FFolded.size() && j < FSize; ++k) {
            int len;
            const char32_t d = utf8At(b + j, end, &len);
            if (d == kInvalid || QChar::toCaseFolded(d) != FFolded[k])
                break;
            j += len;
        }
        return k == FFolded.size();
    }

    TMatch findFoldUtf8(qsizetype from) const
    {
        const unsigned char *b = bytes(), *end = b + FSize;
        if (!FFirstBuilt) {
            const char32_t first = FFolded.front();
            qsizetype i = from;
            while (i < FSize) {
                int len;
                const char32_t c = utf8At(b + i, end, &len);
                qsizetype j = i + len;
                if (c != kInvalid && QChar::toCaseFolded(c) == first && restFolds(j))
                    return {i, j};
                i += len;
            }
            return {};
        }
        // A well-formed character begins only where the character-by-character
        // walk would stop (its first byte is never a continuation byte), so
        // the next start of any of the first character's forms is the next
        // place to try.
        if (FNextFrom < 0 || from < FNextFrom)
            FNext.assign(FFirst.size(), -2);
        FNextFrom = from;
        while (true) {
            qsizetype i = -1, len = 0;
            for (size_t v = 0; v < FFirst.size(); ++v) {
                if (FNext[v] == -2 || (FNext[v] >= 0 && FNext[v] < from))
                    FNext[v] = FFirst[v]->Find(b, FSize, from);
                if (FNext[v] >= 0 && (i < 0 || FNext[v] < i)) {
                    i = FNext[v];
                    len = FFirst[v]->Size();
                }
            }
            if (i < 0)
                return {};
            qsizetype j = i + len;
            if (restFolds(j))
                return {i, j};
            from = i + 1;
            FNextFrom = from;
        }
    }

    TMatch findFoldAnsi(qsizetype from) const
    {
        const unsigned char *b = bytes();
        const qsizetype m = FFolded.size();
        for (qsizetype i = from; i + m <= FSize; ++i) {
            qsizetype k = 0;
            while (k < m && FAnsiFold[b[i + k]] == FFolded[k])
                ++k;
            if (k == m)
                return {i, i + m};
        }
        return {};
    }

    QString FNeedle;
    bool FCase, FWhole;
    bool FAscii = false, FAnsiOk = false, FNeedsS = false, FKelvin = false, FUnitsNeedle = true, FNoBreaks = true;
    QByteArray FUtf8, FAnsi;
    std::unique_ptr<TByteFinder> FExactUtf8, FFoldAscii, FExactAnsi;
    std::vector<std::unique_ptr<TByteFinder>> FVariants;
    std::vector<const TByteFinder *> FFirst;  // of FVariants
    bool FFirstBuilt = false;
    // per text: where each of FFirst occurs next at or after FNextFrom (-1: nowhere)
    mutable std::vector<qsizetype> FNext;
    mutable qsizetype FNextFrom = -1;
    TPrefilter FPrefilter[3];
    QList<char32_t> FFolded;
    char16_t FAnsiFold[256];
    TUnitKind FKind = ukUtf8;
    const void *FData = nullptr;
    qsizetype FSize = 0;
    TPath FPath = pNone;
};

// ---------------------------------------------------------------- positions

// Turns unit offsets of a text into (column, line), moving forward only.
// Breaks are CR LF, CR and LF, as the editor splits lines.
template <typename Unit>
class TLineCursor {
public:
    TLineCursor(const Unit *data, qsizetype size) : FData(data), FSize(size) {}

    void AdvanceTo(qsizetype pos)
    {
        for (qsizetype i = FPos; i < pos; ++i) {
            const Unit c = FData[i];
            if (c == Unit('\n') || (c == Unit('\r') && (i + 1 >= FSize || FData[i + 1] != Unit('\n')))) {
                ++FLine;
                FLineStart = i + 1;
            }
        }
        FPos = std::max(FPos, pos);
    }
    int Line() const { return FLine; }
    qsizetype LineStart() const { return FLineStart; }
    // Found once per line: a long line with many hits is not walked again
    // for each of them.
    qsizetype LineEnd() const
    {
        if (FEndOf != FLineStart || FEnd < 0) {
            qsizetype e = std::max(FLineStart, FPos);
            while (e < FSize && FData[e] != Unit('\n') && FData[e] != Unit('\r'))
                ++e;
            FEnd = e;
            FEndOf = FLineStart;
        }
        return FEnd;
    }

private:
    const Unit *FData;
    qsizetype FSize;
    qsizetype FPos = 0;
    int FLine = 1;
    qsizetype FLineStart = 0;
    mutable qsizetype FEnd = -1, FEndOf = -1;
};

QString decodeUnits(TUnitKind kind, const void *data, qsizetype from, qsizetype to)
{
    if (kind == ukUtf16)
        return QString(reinterpret_cast<const QChar *>(static_cast<const char16_t *>(data) + from), to - from);
    const QByteArrayView b(static_cast<const char *>(data) + from, to - from);
    return kind == ukAnsi ? cp1252::decode(b) : QString::fromUtf8(b);
}

qsizetype unitsToColumns(TUnitKind kind, const void *data, qsizetype from, qsizetype to)
{
    if (kind == ukUtf8)
        return Utf16Length(QByteArrayView(static_cast<const char *>(data) + from, to - from));
    return to - from;
}

// The number of lines that hold at least one of ranges (in order): a
// break between two hits starts another line.
template <typename Unit>
int linesWithHits(const Unit *data, const QList<TMatch> &ranges)
{
    int lines = 0;
    qsizetype prevEnd = -1;
    for (const TMatch &r : ranges) {
        bool newLine = prevEnd < 0;
        for (qsizetype i = prevEnd; !newLine && i < r.Begin; ++i)
            newLine = data[i] == Unit('\n') || data[i] == Unit('\r');
        lines += newLine ? 1 : 0;
        prevEnd = std::max(r.End, prevEnd);
    }
    return lines;
}

// How much of a line a hit entry shows on each side of the hit: enough to
// read the hit in its place, and a minified file's one long line is not
// copied once per hit.
constexpr qsizetype kExcerptUnits = 100;

// Builds the hits of a text from its (begin, end) unit ranges, in order.
// Every line is walked once however many hits it holds: the line end, the
// first non-blank column and each column come from the previous hit's.
template <typename Unit>
class THitMaker {
public:
    THitMaker(TUnitKind kind, const Unit *data, qsizetype size) : FKind(kind), FData(data), FSize(size), FCur(data, size) {}

    TSearchHit Make(const TMatch &r)
    {
        FCur.AdvanceTo(r.Begin);
        TSearchHit h;
        h.Line = FCur.Line();
        const qsizetype ls = FCur.LineStart(), le = FCur.LineEnd();
        if (ls != FColLine) {
            FColLine = ls;
            FColAt = ls;
            FColUnits = 0;
            qsizetype i = ls;
            while (i < le && (FData[i] == Unit(' ') || FData[i] == Unit('\t')))
                ++i;
            FSpaces = i < le ? int(i - ls + 1) : 0;
        }
        h.Column = int(ColumnAt(r.Begin)) + 1;
        h.Pos.BBegin = TBufferCoord{h.Column, h.Line};
        h.Pos.FSpaces = FSpaces;
        // the excerpt: whole characters around the hit, within the line
        qsizetype from = std::max(ls, r.Begin - kExcerptUnits);
        qsizetype to = std::min(le, std::max(r.End, r.Begin) + kExcerptUnits);
        from = CharStart(from, ls);
        to = CharStart(to, ls);
        if (to < std::min(le, r.End))
            to = std::min(le, r.End);
        h.LineText = decodeUnits(FKind, FData, from, to);
        h.TextColumn = int(h.Column - unitsToColumns(FKind, FData, from, r.Begin));
        h.CutBefore = from > ls;
        h.CutAfter = to < le;
        FCur.AdvanceTo(r.End);
        if (FCur.LineStart() == ls)
            h.Pos.BEnd = TBufferCoord{int(ColumnAt(r.End)) + 1, h.Line};
        else
            h.Pos.BEnd = TBufferCoord{int(unitsToColumns(FKind, FData, FCur.LineStart(), r.End)) + 1, FCur.Line()};
        return h;
    }

private:
    // Columns from the line start to pos (forward from the last one asked).
    qsizetype ColumnAt(qsizetype pos)
    {
        if (pos < FColAt) {
            FColAt = FColLine;
            FColUnits = 0;
        }
        FColUnits += unitsToColumns(FKind, FData, FColAt, pos);
        FColAt = pos;
        return FColUnits;
    }
    // pos moved back to the start of the character it falls into.
    qsizetype CharStart(qsizetype pos, qsizetype floor) const
    {
        if (pos >= FSize)
            return pos;
        if (FKind == ukUtf8) {
            for (int k = 0; k < 3 && pos > floor && (static_cast<unsigned char>(FData[pos]) & 0xC0) == 0x80; ++k)
                --pos;
        } else if (FKind == ukUtf16 && pos > floor && QChar::isLowSurrogate(char16_t(FData[pos]))) {
            --pos;
        }
        return pos;
    }

    TUnitKind FKind;
    const Unit *FData;
    qsizetype FSize;
    TLineCursor<Unit> FCur;
    qsizetype FColLine = -1, FColAt = 0, FColUnits = 0;
    int FSpaces = 0;
};

// The hits of ranges, handed over in batches so that a file with very many
// hits needs no list of all of them.
constexpr qsizetype kHitBatch = 4096;

template <typename Unit, typename Sink>
void makeHits(TUnitKind kind, const Unit *data, qsizetype size, const QList<TMatch> &ranges, Sink &&sink)
{
    THitMaker<Unit> maker(kind, data, size);
    QList<TSearchHit> batch;
    batch.reserve(std::min<qsizetype>(ranges.size(), kHitBatch));
    for (const TMatch &r : ranges) {
        batch.append(maker.Make(r));
        if (batch.size() == kHitBatch) {
            sink(std::move(batch));
            batch = QList<TSearchHit>();
            batch.reserve(kHitBatch);
        }
    }
    if (!batch.isEmpty())
        sink(std::move(batch));
}

template <typename Unit>
QList<TSearchHit> hitsOf(TUnitKind kind, const Unit *data, qsizetype size, const QList<TMatch> &ranges)
{
    QList<TSearchHit> out;
    out.reserve(ranges.size());
    makeHits(kind, data, size, ranges, [&](QList<TSearchHit> &&b) { out.append(std::move(b)); });
    return out;
}

// ---------------------------------------------------------------- files

// Files are read in pieces of this size into the start of one buffer that
// the whole run reuses: a piece is looked at while it is still in the
// processor's cache, and a file without the needle's bytes never needs more
// memory than one piece.
constexpr qsizetype kPiece = 128 * 1024;

#ifdef Q_OS_UNIX
// A system call repeated while a signal interrupts it.
template <typename F>
auto retry(F &&call) -> decltype(call())
{
    decltype(call()) r;
    do
        r = call();
    while (r < 0 && errno == EINTR);
    return r;
}
#endif

// Opens and reads the files of a run. A run opens thousands of files, most
// of them in the same few folders: each file is opened relative to its
// folder, which is opened once, so the kernel does not walk the whole path
// again for every file.
class TFileReader {
public:
    TFileReader() = default;
    TFileReader(const TFileReader &) = delete;
    TFileReader &operator=(const TFileReader &) = delete;
    ~TFileReader()
    {
        Close();
#ifdef Q_OS_UNIX
        if (FDirFd >= 0)
            ::close(FDirFd);
#endif
    }

    // False with *error set; *missing when the file is gone.
    bool Open(const QString &fileName, QString *error, bool *missing)
    {
        Close();
#ifdef Q_OS_UNIX
        const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
        int fd = -1;
        bool relative = false;
        if (slash > 0 && slash + 1 < fileName.size()) {
            const QStringView dir = QStringView(fileName).first(slash);
            if (dir != FDirName) {
                if (FDirFd >= 0)
                    ::close(FDirFd);
                FDirName = dir.toString();
                FDirFd = retry([&] {
                    return ::open(QFile::encodeName(FDirName).constData(), kDirFlags);
                });
            }
            if (FDirFd >= 0) {
                relative = true;
                const QByteArray name = QFile::encodeName(fileName.mid(slash + 1));
                fd = retry([&] { return ::openat(FDirFd, name.constData(), O_RDONLY | O_CLOEXEC); });
            }
        }
        if (!relative) {
            const QByteArray native = QFile::encodeName(fileName);
            fd = retry([&] { return ::open(native.constData(), O_RDONLY | O_CLOEXEC); });
        }
        if (fd < 0) {
            if (missing)
                *missing = errno == ENOENT;
            *error = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        FFd = fd;
#else
        FFile.setFileName(fileName);
        if (!FFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            if (missing)
                *missing = !FFile.exists();
            *error = FFile.errorString();
            return false;
        }
#endif
        return true;
    }

    void Close()
    {
#ifdef Q_OS_UNIX
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
#else
        FFile.close();
#endif
    }

    // Up to n bytes at p: the number read, 0 at the end, -1 with *error set.
    qsizetype Read(char *p, qsizetype n, QString *error)
    {
#ifdef Q_OS_UNIX
        const ssize_t got = retry([&] { return ::read(FFd, p, size_t(n)); });
        if (got < 0)
            *error = QString::fromLocal8Bit(strerror(errno));
        return qsizetype(got);
#else
        const qint64 got = FFile.read(p, n);
        if (got < 0)
            *error = FFile.errorString();
        return qsizetype(got);
#endif
    }

    bool Rewind(QString *error)
    {
#ifdef Q_OS_UNIX
        if (::lseek(FFd, 0, SEEK_SET) == 0)
            return true;
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
#else
        if (FFile.seek(0))
            return true;
        *error = FFile.errorString();
        return false;
#endif
    }

    // The size the file has now (0 when unknown): room to make before
    // reading it whole.
    qsizetype SizeHint()
    {
#ifdef Q_OS_UNIX
        struct stat st;
        return ::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode) ? qsizetype(st.st_size) : 0;
#else
        return qsizetype(FFile.size());
#endif
    }

    // The rest of the file appended to buf from its size on. False with
    // *error set.
    bool ReadRest(QByteArray &buf, QString *error, const std::function<bool()> &cancelled = {})
    {
        qsizetype got = buf.size();
        // one byte more than the size, so that the end is seen without growing
        buf.resize(std::max(got + kPiece, SizeHint() + 1));
        while (true) {
            if (got == buf.size())
                buf.resize(buf.size() + std::max<qsizetype>(buf.size(), kPiece));
            const qsizetype n = Read(buf.data() + got, std::min<qsizetype>(buf.size() - got, qsizetype(4) << 20), error);
            if (n < 0) {
                buf.resize(got);
                return false;
            }
            if (n == 0)
                break;
            got += n;
            if (cancelled && cancelled()) {
                buf.resize(got);
                *error = QStringLiteral("cancelled");
                return false;
            }
        }
        buf.resize(got);
        return true;
    }

    // The whole file in buf. False with *error set; *missing when it is gone.
    bool ReadWhole(const QString &fileName, QByteArray &buf, QString *error, bool *missing)
    {
        buf.resize(0);
        const bool ok = Open(fileName, error, missing) && ReadRest(buf, error);
        Close();
        return ok;
    }

private:
#ifdef Q_OS_UNIX
    // only a handle to open files by (a folder the user may enter but not
    // list still works)
#ifdef O_PATH
    static constexpr int kDirFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    static constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    int FFd = -1;
    int FDirFd = -1;
    QString FDirName;
#else
    QFile FFile;
#endif
};

bool isBinary(QByteArrayView data, const TDetectedEncoding &enc)
{
    if (enc.Encoding == seUTF16LE || enc.Encoding == seUTF16BE)
        return false;
    return memchr(data.data(), 0, size_t(std::min(data.size(), kDetectBytes))) != nullptr;
}

QString nativeName(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

bool insideFolder(const QString &fileName, const QString &canonicalRoot)
{
    if (canonicalRoot.isEmpty())
        return true;
    const QString c = QFileInfo(fileName).canonicalFilePath();
    return !c.isEmpty() && c.startsWith(canonicalRoot.endsWith(QLatin1Char('/')) ? canonicalRoot : canonicalRoot + QLatin1Char('/'));
}

// How far a file was read for a search.
enum TReadOutcome {
    roError,   // not read
    roBinary,  // a NUL byte in its first block: left after that
    roNoHit,   // no hit is possible: left as soon as that was certain
    roWhole    // read whole, to be searched
};

// The run over one file or supplied text.
class TRun {
public:
    TRun(const TFileSearchRequest &req, TFileSearchObserver *obs, const std::atomic<bool> *cancel)
        : R(req), Obs(obs), Cancel(cancel), M(req.SearchText, req.MatchCase, req.WholeWord)
    {
        FReplUtf8 = req.ReplaceText.toUtf8();
        FReplAnsi = cp1252::encode(req.ReplaceText, &FReplAnsiOk);
        // a candidate across a piece border begins in the last bytes of the
        // piece (the needle's bytes in any encoding searched bytewise, or a
        // character that folds into one of its letters: four bytes at most)
        FCarry = std::max<qsizetype>(req.SearchText.toUtf8().size() - 1, 3);
        M.BuildPrefilters();
        for (const QString &f : req.KeepFiles)
            FKeep.insert(QFileInfo(f).absoluteFilePath());
    }

    bool Cancelled() const { return FCancelled || (Cancel && Cancel->load(std::memory_order_relaxed)); }

    void Message(TFileSearchResult &res, const QString &text)
    {
        res.Messages << text;
        if (Obs)
            Obs->Message(text);
    }

    // false when the whole run is to stop (cancel)
    bool DoText(const TSearchSource &src, const QString &canonicalRoot, TFileSearchResult &res, TFileHits &out, bool &found)
    {
        found = false;
        out = TFileHits();
        out.FileName = src.FileName;
        if (src.HasText) {
            out.Encoding = seUTF16LE;
            ++res.FilesSearched;
            return DoUnits(ukUtf16, reinterpret_cast<const char16_t *>(src.Text.utf16()), src.Text.size(), nullptr,
                           res, out, found);
        }
        if (R.Replace && !FKeep.isEmpty() && FKeep.contains(QFileInfo(src.FileName).absoluteFilePath())) {
            Message(res, tl("The file \"%1\" was not changed: its document has changes that are not saved.")
                             .arg(nativeName(src.FileName)));
            return true;
        }
        QString error;
        bool missing = false;
        if (!FReader.Open(src.FileName, &error, &missing)) {
            if (missing)
                return true; // vanished since collected: skipped without a message
            ++res.Errors;
            Message(res, tl("The file \"%1\" could not be read:\n%2").arg(nativeName(src.FileName), error));
            return true;
        }
        const TReadOutcome got = ReadForSearch(&error);
        FReader.Close();
        switch (got) {
        case roError:
            ++res.Errors;
            Message(res, tl("The file \"%1\" could not be read:\n%2").arg(nativeName(src.FileName), error));
            return true;
        case roBinary:
            ++res.BinarySkipped;
            return true;
        case roNoHit:
            ++res.FilesSearched;
            return true;
        case roWhole:
            ++res.FilesSearched;
            break;
        }
        TDetectedEncoding enc = DetectEncoding(FBuf);
        // A file of ASCII bytes only is written in the encoding its header
        // names, else the project's: the same bytes either way, unless the
        // replacement brings in other characters.
        if (enc.PureAscii && R.Replace && AsciiFileEncoding(FBuf, R.AsciiEncoding) != seAnsi)
            enc.Encoding = seUTF8;
        out.Encoding = enc.Encoding;
        out.HadBom = enc.HasBom;
        FCanonicalRoot = canonicalRoot;
        const qsizetype bom = enc.BomLength();
        switch (enc.Encoding) {
        case seUTF8:
        case seAnsi:
            return DoUnits(enc.Encoding == seUTF8 ? ukUtf8 : ukAnsi, FBuf.constData() + bom, FBuf.size() - bom,
                           &enc, res, out, found);
        case seUTF16LE:
        case seUTF16BE: {
            // searched where it lies, its bytes turned into this machine's
            // order for the search and back before anything compares them
            const qsizetype n = (FBuf.size() - bom) / 2;
            FSwapped = swapsUnits(enc.Encoding);
            if (FSwapped)
                swapUnits(FBuf.data() + bom, n);
            const bool goOn = DoUnits(ukUtf16, reinterpret_cast<const char16_t *>(FBuf.constData() + bom), n, &enc,
                                      res, out, found);
            if (FSwapped)
                swapUnits(FBuf.data() + bom, n);
            FSwapped = false;
            return goOn;
        }
        }
        return true;
    }

private:
    // Reads the open file as far as the search needs it. Its pieces are
    // checked for the needle's bytes as they come in, in a window at the
    // start of FBuf; most files have none and need no more than that. With
    // roWhole FBuf holds the whole file.
    TReadOutcome ReadForSearch(QString *error)
    {
        // the head: enough to tell the encoding, or the whole file
        qsizetype fill = 0;
        bool end = false;
        FBuf.resize(kPiece + FCarry);
        while (fill < kDetectBytes) {
            const qsizetype n = FReader.Read(FBuf.data() + fill, kPiece - fill, error);
            if (n < 0)
                return roError;
            if (n == 0) {
                end = true;
                break;
            }
            fill += n;
        }
        const QByteArrayView head(FBuf.constData(), fill);
        // The head tells the encoding, unless it is ASCII only: then the
        // file is UTF-8 or 1252 by what comes later, and a candidate of
        // either counts.
        TDetectedEncoding enc;
        bool either = false;
        if (end) {
            enc = DetectEncoding(head);
        } else if (head.startsWith("\xEF\xBB\xBF")) {
            enc = {seUTF8, true};
        } else {
            switch (Utf8HeadVerdict(head)) {
            case hvUtf8:
                enc = {seUTF8, false};
                break;
            case hvNotUtf8:
                enc = head.startsWith("\xFF\xFE")   ? TDetectedEncoding{seUTF16LE, true}
                      : head.startsWith("\xFE\xFF") ? TDetectedEncoding{seUTF16BE, true}
                                                      : TDetectedEncoding{seAnsi, false};
                break;
            case hvUndecided:
                enc = {seAnsi, false};
                either = true;
                break;
            }
        }
        if (isBinary(head, enc))
            return roBinary;
        const TUnitKind kind = enc.Encoding == seUTF8 ? ukUtf8 : enc.Encoding == seAnsi ? ukAnsi : ukUtf16;
        const TMatcher::TPrefilter *pres[2] = {&M.Prefilter(kind), either ? &M.Prefilter(ukUtf8) : nullptr};
        bool wholeNeeded = false, possible = false;
        std::vector<const TByteFinder *> any;
        bool traps = false;
        for (const TMatcher::TPrefilter *pre : pres) {
            if (!pre || pre->Impossible)
                continue;
            possible = true;
            wholeNeeded |= pre->Any.empty();
            any.insert(any.end(), pre->Any.begin(), pre->Any.end());
            traps |= pre->Traps;
        }
        if (!possible)
            return roNoHit;
        // Without finders the full path needs the whole file; with them,
        // a window that holds no candidate makes room for the next piece,
        // keeping the bytes a candidate across the border could begin with.
        qsizetype from = enc.BomLength(), offset = 0;
        bool candidate = wholeNeeded;
        while (!candidate) {
            const auto *w = reinterpret_cast<const unsigned char *>(FBuf.constData());
            candidate = std::any_of(any.begin(), any.end(),
                                    [&](const TByteFinder *f) { return f->Find(w, fill, from) >= 0; })
                        || (traps && M.HasFoldTraps(QByteArrayView(FBuf.constData() + from, fill - from)));
            if (candidate)
                break;
            if (end)
                return roNoHit;
            const qsizetype keep = std::min(fill - from, FCarry);
            memmove(FBuf.data(), FBuf.constData() + fill - keep, size_t(keep));
            offset += fill - keep;
            fill = keep;
            from = 0;
            const qsizetype n = FReader.Read(FBuf.data() + fill, kPiece, error);
            if (n < 0)
                return roError;
            if (n == 0)
                return roNoHit; // the kept bytes were looked at already
            fill += n;
        }
        // The whole file: the window still holds its start, or it is read
        // again from there.
        if (offset > 0) {
            if (!FReader.Rewind(error))
                return roError;
            fill = 0;
        }
        FBuf.resize(fill);
        if (!end && !FReader.ReadRest(FBuf, error, [this] { return Cancelled(); }))
            return Cancelled() ? roNoHit : roError;
        return roWhole;
    }

    template <typename Unit>
    bool DoUnits(TUnitKind kind, const Unit *data, qsizetype size, const TDetectedEncoding *enc,
                 TFileSearchResult &res, TFileHits &out, bool &found)
    {
        if (!M.Prepare(kind, data, size))
            return true;
        FRanges.clear();
        M.ForEach([&](const TMatch &m) {
            FRanges.append(m);
            return true;
        });
        if (FRanges.isEmpty())
            return true;
        if (!R.Replace) {
            found = true;
            out.HitCount = int(FRanges.size());
            if (R.CountLines)
                out.HitLines = linesWithHits(data, FRanges);
            Deliver(kind, data, size, FRanges, out);
            return true;
        }
        // the replacement in the text's units
        const Unit *repl;
        qsizetype replLen;
        if (kind == ukUtf16) {
            repl = reinterpret_cast<const Unit *>(R.ReplaceText.utf16());
            replLen = R.ReplaceText.size();
        } else if (kind == ukUtf8) {
            repl = reinterpret_cast<const Unit *>(FReplUtf8.constData());
            replLen = FReplUtf8.size();
        } else {
            if (!FReplAnsiOk) {
                ++res.Errors;
                Message(res, tl("The file \"%1\" was not changed: the replacement holds characters its "
                                "encoding (ANSI) cannot hold.").arg(nativeName(out.FileName)));
                return true;
            }
            repl = reinterpret_cast<const Unit *>(FReplAnsi.constData());
            replLen = FReplAnsi.size();
        }
        // The new text goes straight into the bytes to write, behind the
        // file's mark: the file and this one copy are all a rewrite holds.
        const qsizetype bom = enc ? enc->BomLength() : 0;
        const qsizetype grow = std::max<qsizetype>(replLen - (FRanges[0].End - FRanges[0].Begin), 0);
        FOut.clear();
        FOut.reserve(bom + (size + FRanges.size() * grow) * qsizetype(sizeof(Unit)) + 1);
        FOut.append(FBuf.constData(), bom);
        auto put = [this](const Unit *p, qsizetype n) {
            FOut.append(reinterpret_cast<const char *>(p), n * qsizetype(sizeof(Unit)));
        };
        auto outSize = [this, bom] { return (FOut.size() - bom) / qsizetype(sizeof(Unit)); };
        auto outData = [this, bom] { return reinterpret_cast<const Unit *>(FOut.constData() + bom); };
        QList<TMatch> done;
        qsizetype at = 0, lineStartOut = 0;
        TReplaceReply reply = rrNo;
        for (const TMatch &m : std::as_const(FRanges)) {
            // copy up to the hit, remembering where the current line starts in the new text
            const qsizetype base = outSize();
            for (qsizetype i = m.Begin; i > at; --i) {
                const Unit c = data[i - 1];
                if (c == Unit('\n') || (c == Unit('\r') && (i >= size || data[i] != Unit('\n')))) {
                    lineStartOut = base + (i - at);
                    break;
                }
            }
            put(data + at, m.Begin - at);
            at = m.Begin;
            if (R.Confirm && reply != rrAllInFile) {
                reply = Ask(kind, outData(), outSize(), lineStartOut, data, size, m, out.FileName);
                if (reply == rrCancel) {
                    FCancelled = true;
                    return false;
                }
            }
            if (R.Confirm && reply == rrNo)
                continue; // the original text is copied with the next piece
            const qsizetype b = outSize();
            put(repl, replLen);
            done.append(TMatch{b, outSize()});
            at = m.End;
            for (qsizetype i = 0; i < replLen; ++i)
                if (repl[i] == Unit('\n') || repl[i] == Unit('\r'))
                    lineStartOut = b + i + 1;
        }
        put(data + at, size - at);
        if (done.isEmpty())
            return true;
        out.HitCount = int(done.size());
        out.Replaced = int(done.size());
        if (R.CountLines)
            out.HitLines = linesWithHits(outData(), done);
        if (!enc) {
            // a supplied text: handed back, not written
            Deliver(kind, outData(), outSize(), done, out);
            out.NewText = QString(reinterpret_cast<const QChar *>(outData()), outSize());
            found = true;
            return true;
        }
        if (R.DryRun) {
            Deliver(kind, outData(), outSize(), done, out);
            found = true;
            return true;
        }
        // Nothing is written after a cancel; a file written is done.
        if (Cancelled())
            return false;
        // UTF-16 goes back into the file's byte order; an odd last byte stays.
        if (kind == ukUtf16 && FSwapped)
            swapUnits(FOut.data() + bom, outSize());
        if (kind == ukUtf16 && ((FBuf.size() - bom) & 1))
            FOut.append(FBuf.back());
        if (FSwapped)
            swapUnits(FBuf.data() + bom, (FBuf.size() - bom) / 2); // as on disk, for the comparison
        const bool written = Write(out.FileName, FOut, res);
        if (FSwapped) {
            swapUnits(FBuf.data() + bom, (FBuf.size() - bom) / 2);
            if (kind == ukUtf16)
                swapUnits(FOut.data() + bom, outSize());
        }
        if (written) {
            out.Written = true;
            ++res.FilesWritten;
            found = true;
            Deliver(kind, outData(), outSize(), done, out);
        }
        FOut.clear();
        return true;
    }

    // The hits of ranges into out, or to the observer as they are made.
    template <typename Unit>
    void Deliver(TUnitKind kind, const Unit *data, qsizetype size, const QList<TMatch> &ranges, TFileHits &out)
    {
        if (R.CountOnly)
            return;
        if (!R.StreamHits) {
            out.Hits = hitsOf(kind, data, size, ranges);
            return;
        }
        makeHits(kind, data, size, ranges, [&](QList<TSearchHit> &&batch) {
            if (Obs)
                Obs->HitsFound(out.FileName, batch);
        });
    }

    template <typename Unit>
    TReplaceReply Ask(TUnitKind kind, const Unit *text, qsizetype textSize, qsizetype lineStartOut, const Unit *data,
                      qsizetype size, const TMatch &m, const QString &fileName)
    {
        TReplaceQuestion q;
        q.FileName = fileName;
        q.SearchText = R.SearchText;
        q.ReplaceText = R.ReplaceText;
        qsizetype le = m.Begin;
        while (le < size && data[le] != Unit('\n') && data[le] != Unit('\r'))
            ++le;
        // Of a long line the part around the match, as in the hit entries.
        const qsizetype from = std::max(lineStartOut, textSize - kExcerptUnits);
        const qsizetype to = std::min(le, m.End + kExcerptUnits);
        q.LineText = (from > lineStartOut ? QString(QChar(0x2026)) : QString()) + decodeUnits(kind, text, from, textSize)
                     + decodeUnits(kind, data, m.Begin, to) + (to < le ? QString(QChar(0x2026)) : QString());
        // lines counted from the last question on
        if (FAskText != static_cast<const void *>(text) || FAskAt > textSize) {
            FAskText = text;
            FAskAt = 0;
            FAskLine = 1;
        }
        for (qsizetype i = FAskAt; i < textSize; ++i)
            if (text[i] == Unit('\n') || (text[i] == Unit('\r') && (i + 1 >= textSize || text[i + 1] != Unit('\n'))))
                ++FAskLine;
        FAskAt = textSize;
        q.Line = FAskLine;
        q.Column = int(unitsToColumns(kind, text, lineStartOut, textSize)) + 1;
        return Obs ? Obs->ConfirmReplace(q) : rrYes;
    }

    bool Write(const QString &fileName, const QByteArray &bytes, TFileSearchResult &res)
    {
        const QString name = nativeName(fileName);
        auto fail = [&](const QString &text) {
            ++res.Errors;
            Message(res, text);
            return false;
        };
        if (!insideFolder(fileName, FCanonicalRoot))
            return fail(tl("The file \"%1\" was not changed: it lies outside the folder \"%2\".")
                            .arg(name, nativeName(FCanonicalRoot)));
        // No write bit at all counts too: the administrator may write anything,
        // but a file marked read-only is not to be replaced behind its back.
        const QFileDevice::Permissions perms = QFileInfo(fileName).permissions();
        if (!(perms & QFileDevice::WriteUser)
            || !(perms & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)))
            return fail(tl("The file \"%1\" was not changed: it is read-only.").arg(name));
        // A new file renamed over one with other names would leave those
        // names with the old text.
        if (HardLinkCount(fileName) > 1)
            return fail(tl("The file \"%1\" was not changed: it has more than one name (hard links), "
                           "and a rewrite would part them.").arg(name));
        // Another program may have changed the file since it was read (a
        // confirmation can take long): its hits would no longer be where
        // they were found. Compared piece by piece, not read whole again.
        QString error;
        if (!SameAsOnDisk(fileName))
            return fail(tl("The file \"%1\" was not changed: another program changed it during the search.")
                            .arg(name));
        if (!WriteFileAtomic(fileName, bytes, &error))
            return fail(tl("The file \"%1\" could not be written:\n%2").arg(name, error));
        return true;
    }

    bool SameAsOnDisk(const QString &fileName)
    {
        QString error;
        TFileReader reader;
        if (!reader.Open(fileName, &error, nullptr))
            return false;
        QByteArray piece(kPiece, Qt::Uninitialized);
        qsizetype at = 0;
        while (true) {
            const qsizetype n = reader.Read(piece.data(), kPiece, &error);
            if (n < 0)
                return false;
            if (n == 0)
                return at == FBuf.size();
            if (at + n > FBuf.size() || memcmp(piece.constData(), FBuf.constData() + at, size_t(n)) != 0)
                return false;
            at += n;
        }
    }

    static int HardLinkCount(const QString &fileName)
    {
#ifdef Q_OS_UNIX
        struct stat st;
        if (::stat(QFile::encodeName(fileName).constData(), &st) == 0)
            return int(st.st_nlink);
#endif
        return 1;
    }

    static bool swapsUnits(TSynEncoding enc)
    {
        return (enc == seUTF16BE) == (QSysInfo::ByteOrder == QSysInfo::LittleEndian);
    }
    static void swapUnits(char *p, qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i)
            std::swap(p[2 * i], p[2 * i + 1]);
    }

    const TFileSearchRequest &R;
    TFileSearchObserver *Obs;
    const std::atomic<bool> *Cancel;
    TMatcher M;
    TFileReader FReader;
    qsizetype FCarry = 3;
    QByteArray FBuf, FOut, FReplUtf8, FReplAnsi;
    bool FReplAnsiOk = true;
    QSet<QString> FKeep;
    bool FSwapped = false; // FBuf's UTF-16 units are in this machine's order
    const void *FAskText = nullptr;
    qsizetype FAskAt = 0;
    int FAskLine = 1;
    QList<TMatch> FRanges;
    QString FCanonicalRoot;
    bool FCancelled = false;
};

// The extensions a type list names outright (masks without wildcards),
// folded: a hidden file with one of them is meant.
QStringList namedTypes(const TTextFilter &filter)
{
    QStringList out;
    if (filter.Regular())
        return out;
    for (const QString &mask : filter.Filter().split(filter.Separator(), Qt::SkipEmptyParts)) {
        const QString m = mask.trimmed();
        if (!m.isEmpty() && !m.contains(QLatin1Char('*')) && !m.contains(QLatin1Char('?'))
            && !m.contains(QLatin1Char('[')) && !m.startsWith(QLatin1Char('+')))
            out << m.toCaseFolded();
    }
    return out;
}

struct TCollect {
    const TTextFilter &Filter;
    bool Recursive;
    THiddenFiles Hidden;
    QStringList Named;
    const std::atomic<bool> *Cancel;
    QSet<QString> Visited;
    QStringList Out;
};

void collectInto(const QString &folder, const QString &canonical, TCollect &c)
{
    if (c.Cancel && c.Cancel->load(std::memory_order_relaxed))
        return;
    QStringList dirs, files;
    QDirIterator it(folder, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        const QString name = fi.fileName();
        const bool hidden = name.startsWith(QLatin1Char('.'));
        if (fi.isDir()) {
            if (c.Recursive && (!hidden || c.Hidden == hfAll))
                dirs << name;
        } else if (fi.isFile()) {
            const QString ext = TTextFilter::ExtensionOf(name);
            if (hidden && c.Hidden != hfAll && (c.Hidden == hfSkip || !c.Named.contains(ext.toCaseFolded())))
                continue;
            if (!name.startsWith(QLatin1Char('~')) && c.Filter.MatchesFilter(ext))
                files << name;
        }
    }
    auto byName = [](const QString &a, const QString &b) {
        const int r = a.compare(b, Qt::CaseInsensitive);
        return r != 0 ? r < 0 : a < b;
    };
    std::sort(dirs.begin(), dirs.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    for (const QString &d : std::as_const(dirs)) {
        const QString path = folder + d;
        const QFileInfo fi(path);
        const QString canon = fi.isSymLink() ? fi.canonicalFilePath() : canonical + QLatin1Char('/') + d;
        if (canon.isEmpty() || c.Visited.contains(canon))
            continue; // a link back into a folder already searched
        c.Visited.insert(canon);
        collectInto(path + QLatin1Char('/'), canon, c);
    }
    for (const QString &f : std::as_const(files))
        c.Out << folder + f;
}

} // namespace

// ---------------------------------------------------------------- public

QString TSearchHit::EntryText() const
{
    QString line = LineText;
    const int b = Pos.BBegin.Char - TextColumn;
    const int e = Pos.BEnd.Line == Pos.BBegin.Line ? Pos.BEnd.Char - TextColumn : -1;
    if (e >= b && e <= line.size())
        line.insert(e, QLatin1Char('|'));
    if (b >= 0 && b <= line.size())
        line.insert(b, QLatin1Char('|'));
    const QChar ellipsis(0x2026);
    if (CutBefore)
        line.prepend(ellipsis);
    if (CutAfter)
        line.append(ellipsis);
    return QString::number(Line) + QStringLiteral(": ") + line.trimmed();
}

QString TFileSearchResult::StatusText() const
{
    if (Cancelled)
        return tl("Searching was cancelled!");
    if (FilesWithHits == 0)
        return tl("Found no matches");
    return tl("%1 matches found in\r\n%2 file(s)!").arg(Hits).arg(FilesWithHits);
}

QStringList CollectFiles(const QString &folder, const TTextFilter &filter, bool recursive, const std::atomic<bool> *cancel,
                         THiddenFiles hidden)
{
    QString base = QDir::fromNativeSeparators(folder);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString canonical = QFileInfo(base).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    TCollect c{filter, recursive, hidden, hidden == hfNamed ? namedTypes(filter) : QStringList(), cancel, {canonical}, {}};
    collectInto(base, canonical, c);
    return c.Out;
}

TFileSearchResult RunFileSearch(const TFileSearchRequest &request, TFileSearchObserver *observer,
                                const std::atomic<bool> *cancel)
{
    TFileSearchResult res;
    TTextFilter filter(false, true);
    filter.SetTypeList(request.FileTypes);
    // the files of a folder run by name only: a list of 20,000 sources
    // would cost more than their search
    QList<TSearchSource> sources;
    QStringList files;
    QString canonicalRoot;
    if (request.Scope == ssOpenFiles) {
        for (const TSearchSource &s : request.OpenFiles)
            if (filter.MatchesFilter(TTextFilter::ExtensionOf(s.FileName)))
                sources << s;
    } else {
        const QFileInfo dir(request.Folder);
        if (!dir.isDir()) {
            res.FolderMissing = true;
            res.Messages << tl("Directory:\r\n%1\r\nnot found!").arg(request.Folder);
            if (observer)
                observer->Message(res.Messages.back());
        } else {
            canonicalRoot = dir.canonicalFilePath();
            const bool recursive = request.Scope == ssProjectFiles || request.SubFolders;
            files = CollectFiles(request.Folder, filter, recursive, cancel, request.Hidden);
        }
    }
    res.FilesTotal = int(sources.size() + files.size());
    if (observer)
        observer->Started(res.FilesTotal);
    TRun run(request, observer, cancel);
    if (request.SearchText.isEmpty())
        return res;
    TSearchSource file;
    for (int i = 0; i < res.FilesTotal; ++i) {
        if (run.Cancelled()) {
            res.Cancelled = true;
            break;
        }
        if (!files.isEmpty())
            file.FileName = files[i];
        const TSearchSource &source = files.isEmpty() ? sources[i] : file;
        TFileHits hits;
        bool found = false;
        const bool goOn = run.DoText(source, canonicalRoot, res, hits, found);
        // A file written is done whenever the cancel came: it stays in the
        // results (and the list of files to reload). Otherwise a cancel
        // drops this file's hits; it was not written.
        if ((!goOn || run.Cancelled()) && !hits.Written) {
            res.Cancelled = true;
            break;
        }
        if (found) {
            ++res.FilesWithHits;
            res.Hits += hits.HitCount;
            res.HitLines += hits.HitLines;
            res.Replaced += hits.Replaced;
            res.Files.append(std::move(hits));
        }
        if (observer)
            observer->FileDone(i, res.FilesTotal, source.FileName, found ? &res.Files.back() : nullptr);
        if (!goOn || run.Cancelled()) {
            res.Cancelled = true;
            break;
        }
    }
    if (res.FilesTotal == 0 && cancel && cancel->load())
        res.Cancelled = true;
    return res;
}

QList<TSearchHit> FindInText(const QString &text, const QString &search, bool matchCase, bool wholeWord)
{
    TMatcher m(search, matchCase, wholeWord);
    QList<TMatch> ranges;
    if (m.Prepare(ukUtf16, reinterpret_cast<const char16_t *>(text.utf16()), text.size()))
        m.ForEach([&](const TMatch &r) {
            ranges.append(r);
            return true;
        });
    return hitsOf(ukUtf16, reinterpret_cast<const char16_t *>(text.utf16()), text.size(), ranges);
}

// ---------------------------------------------------------------- job

struct TFileSearchJob::TImpl : TFileSearchObserver {
    TFileSearchJob *Job = nullptr;
    TBackgroundRun Run;
    TFileSearchRequest Request;

    void Started(int total) override { Q_EMIT Job->Started(total); }
    void FileDone(int index, int total, const QString &fileName, const TFileHits *hits) override
    {
        if (hits)
            Q_EMIT Job->FileFound(*hits);
        Q_EMIT Job->Progress(index, total, fileName);
    }
    void HitsFound(const QString &fileName, const QList<TSearchHit> &hits) override
    {
        Q_EMIT Job->HitsFound(fileName, hits);
    }
    TReplaceReply ConfirmReplace(const TReplaceQuestion &q) override
    {
        if (!Job->ConfirmHandler)
            return rrYes;
        if (Run.IsCancelled())
            return rrCancel;
        // Asked in the job's thread; the worker waits, but gives up on a
        // cancel, so a job destroyed while a question is open does not hang.
        struct TAnswer {
            std::mutex Lock;
            std::condition_variable Done;
            bool Given = false;
            TReplaceReply Reply = rrCancel;
        };
        auto answer = std::make_shared<TAnswer>();
        TFileSearchJob *job = Job;
        QMetaObject::invokeMethod(
            Job,
            [answer, job, q] {
                const TReplaceReply r = job->ConfirmHandler(q);
                const std::lock_guard<std::mutex> g(answer->Lock);
                answer->Reply = r;
                answer->Given = true;
                answer->Done.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> g(answer->Lock);
        while (!answer->Given) {
            answer->Done.wait_for(g, std::chrono::milliseconds(50));
            if (Run.IsCancelled())
                return rrCancel;
        }
        return answer->Reply;
    }
    void Message(const QString &text) override { Q_EMIT Job->Message(text); }
};

TFileSearchJob::TFileSearchJob(QObject *parent) : QObject(parent), d(std::make_unique<TImpl>())
{
    d->Job = this;
    qRegisterMetaType<TFileHits>("TFileHits");
    qRegisterMetaType<QList<TSearchHit>>("QList<TSearchHit>");
}

TFileSearchJob::~TFileSearchJob()
{
    // Stopped here, not in the run's destructor: the worker writes the
    // result and signals this object, both gone by then.
    Cancel();
    Wait();
}

bool TFileSearchJob::Start(const TFileSearchRequest &request)
{
    if (IsRunning())
        return false;
    d->Request = request;
    FResult = TFileSearchResult();
    return d->Run.Start(
        this, [this] { FResult = RunFileSearch(d->Request, d.get(), d->Run.CancelFlag()); }, [this] { Q_EMIT Finished(); });
}

void TFileSearchJob::Cancel()
{
    d->Run.Cancel();
}

bool TFileSearchJob::IsRunning() const
{
    return d->Run.IsRunning();
}

void TFileSearchJob::Wait()
{
    d->Run.Wait();
}
