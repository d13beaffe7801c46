/*
 * Splits plain text or HTML into words for spell checking and finds which stretches of a page are
 * readable text. The splitter reads one unit at a time, a character or a whole entity reference,
 * so a word's offsets refer to the raw text while its spelling is decoded. The page scanner is a
 * state machine whose state the caller passes in and gets back, so a scan can resume where the
 * last one returned; ForEachPageWord hands its text runs to the splitter. TPageStates keeps such
 * states at intervals and must hear of an edit through Changed before At is asked again.
 */
#include "spell/core/spellwords.h"

#include <QHash>

namespace {

// The letters of Latin-1 by their entity names, with the ligatures and
// carons pages use, the soft hyphen and the apostrophes.
const QHash<QString, char32_t> &namedLetters()
{
    // Built once, on the first call. The keys are case-sensitive because "Eacute" and "eacute" are
    // different letters.
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> t;
        const char *upper[] = {"Agrave", "Aacute", "Acirc", "Atilde", "Auml",   "Aring",  "AElig", "Ccedil",
                               "Egrave", "Eacute", "Ecirc", "Euml",   "Igrave", "Iacute", "Icirc", "Iuml",
                               "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml",  nullptr,
                               "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml",   "Yacute", "THORN", "szlig"};
        const char *lower[] = {"agrave", "aacute", "acirc", "atilde", "auml",   "aring",  "aelig", "ccedil",
                               "egrave", "eacute", "ecirc", "euml",   "igrave", "iacute", "icirc", "iuml",
                               "eth",    "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml",  nullptr,
                               "oslash", "ugrave", "uacute", "ucirc", "uuml",   "yacute", "thorn", "yuml"};
        // A name's position gives its code: "Eacute" at index 9 becomes 0xC9 and "eacute" 0xE9.
        // The nullptr at index 23 keeps the place of 0xD7 and 0xF7, the multiplication and
        // division signs, so the names after it stay aligned.
        for (int i = 0; i < 32; ++i) {
            if (upper[i])
                t.insert(QString::fromLatin1(upper[i]), char32_t(0xC0 + i));
            if (lower[i])
                t.insert(QString::fromLatin1(lower[i]), char32_t(0xE0 + i));
        }
        t.insert(QStringLiteral("OElig"), 0x152);
        t.insert(QStringLiteral("oelig"), 0x153);
        t.insert(QStringLiteral("Scaron"), 0x160);
        t.insert(QStringLiteral("scaron"), 0x161);
        t.insert(QStringLiteral("Yuml"), 0x178);
        t.insert(QStringLiteral("shy"), 0xAD);
        t.insert(QStringLiteral("apos"), 0x27);
        t.insert(QStringLiteral("rsquo"), 0x2019);
        return t;
    }();
    return table;
}

// Length of the reference syntax "&...;" at text[at], 0 when there is none.
int referenceLength(QStringView text, int at)
{
    // The ";" must come within 11 characters of the "&", the same limit LetterReference uses.
    // "&nbsp;" gives 6, while "&;" gives 0.
    const int limit = std::min(int(text.size()), at + 12);
    for (int j = at + 1; j < limit; ++j) {
        const QChar c = text[j];
        if (c == QLatin1Char(';'))
            return j > at + 1 ? j - at + 1 : 0;
        if (!c.isLetterOrNumber() && c != QLatin1Char('#'))
            return 0;
    }
    return 0;
}

enum TKind { kOther, kLetter, kDigit, kApostrophe, kSoftHyphen };

// One step of the word scan. Length counts UTF-16 units of the raw text: 8 for "&eacute;", 2 for a
// surrogate pair. Char stays 0 for a reference that is not part of a word.
struct TUnit {
    TKind Kind = kOther;
    int Length = 1;
    char32_t Char = 0;
    bool Reference = false;
};

TKind kindOf(char32_t c)
{
    if (c == 0xAD)
        return kSoftHyphen;
    if (c == 0x27 || c == 0x2019)
        return kApostrophe;
    // Counting the underscore as a digit keeps "foo_bar" one word, which scanWord then marks as
    // not checkable.
    if (c == U'_')
        return kDigit;
    if (c < 0x80) {
        if ((c | 0x20) >= U'a' && (c | 0x20) <= U'z')
            return kLetter;
        return (c >= U'0' && c <= U'9') ? kDigit : kOther;
    }
    // Marks count as letters so that a combining accent after its base letter does not split the
    // word.
    if (QChar::isLetter(c) || QChar::isMark(c))
        return kLetter;
    if (QChar::isDigit(c))
        return kDigit;
    return kOther;
}

// Length is at least 1 on each path, so a loop that steps by it moves forward. Without html an "&"
// is an ordinary character that parts words.
TUnit unitAt(QStringView text, int i, bool html)
{
    TUnit u;
    const QChar c = text[i];
    if (html && c == QLatin1Char('&')) {
        int length = 0;
        if (const char32_t r = spellwords::LetterReference(text, i, &length)) {
            u.Char = r;
            u.Length = length;
            u.Reference = true;
            u.Kind = kindOf(r);
            return u;
        }
        // Any other reference is one thing that parts words, not letters.
        u.Length = std::max(1, referenceLength(text, i));
        return u;
    }
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        u.Char = QChar::surrogateToUcs4(c, text[i + 1]);
        u.Length = 2;
    } else {
        u.Char = c.unicode();
    }
    u.Kind = kindOf(u.Char);
    return u;
}

bool wordChar(TKind k) { return k == kLetter || k == kDigit; }

void appendChar(QString &s, char32_t c)
{
    if (c == 0x2019)
        c = 0x27; // the dictionaries spell the apostrophe plainly
    if (c > 0xFFFF) {
        s += QChar(QChar::highSurrogate(c));
        s += QChar(QChar::lowSurrogate(c));
    } else {
        s += QChar(char16_t(c));
    }
}

// The word that starts at i (a letter or digit there).
TSpellWord scanWord(QStringView text, int i, bool html)
{
    TSpellWord w;
    w.Start = i;
    // -1 means that no word character written directly has been met yet. For "&eacute;t&eacute;"
    // Start is 0, TextAt 8 and End 17; a word made of references alone gets Start at the end.
    w.TextAt = -1;
    const int n = int(text.size());
    while (i < n) {
        const TUnit u = unitAt(text, i, html);
        if (wordChar(u.Kind)) {
            appendChar(w.Word, u.Char);
            if (u.Kind == kDigit)
                w.Checkable = false;
            if (!u.Reference && w.TextAt < 0)
                w.TextAt = i;
            i += u.Length;
            continue;
        }
        // An apostrophe or soft hyphen joins only when a letter or digit follows at once: "don't"
        // is one word, but "dogs'" ends before its apostrophe.
        if ((u.Kind == kApostrophe || u.Kind == kSoftHyphen) && i + u.Length < n
            && wordChar(unitAt(text, i + u.Length, html).Kind)) {
            // The soft hyphen is left out of the spelling but stays inside the range:
            // "hy&shy;phen" gives "hyphen" with End - Start of 11, so never derive the range from
            // Word's length.
            if (u.Kind == kApostrophe)
                appendChar(w.Word, u.Char);
            i += u.Length;
            continue;
        }
        break;
    }
    w.End = i;
    if (w.TextAt < 0)
        w.TextAt = w.Start;
    return w;
}

} // namespace

namespace spellwords {

// Returns 0 without touching *length when the reference is not a letter, apostrophe or soft
// hyphen. "&#233;" and "&#xE9;" both give 0xE9 with length 6; "&amp;" gives 0.
char32_t LetterReference(QStringView text, int at, int *length)
{
    const int n = int(text.size());
    if (at >= n || text[at] != QLatin1Char('&'))
        return 0;
    // References are short; a ";" far away belongs to something else.
    const int limit = std::min(n, at + 12);
    int semi = -1;
    for (int j = at + 1; j < limit; ++j) {
        const QChar c = text[j];
        if (c == QLatin1Char(';')) {
            semi = j;
            break;
        }
        if (!c.isLetterOrNumber() && c != QLatin1Char('#'))
            return 0;
    }
    // Catches both a missing ";", where semi is still -1, and the empty "&;".
    if (semi < at + 2)
        return 0;
    const QStringView body = text.mid(at + 1, semi - at - 1);
    char32_t value = 0;
    if (body.startsWith(QLatin1Char('#'))) {
        QStringView num = body.mid(1);
        int base = 10;
        if (num.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
            base = 16;
            num = num.mid(1);
        }
        bool ok = false;
        const uint v = num.toUInt(&ok, base);
        // Surrogate codes and values above 0x10FFFF are no characters, and appendChar could not
        // write them as valid UTF-16.
        if (!ok || num.isEmpty() || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
            return 0;
        value = v;
    } else {
        value = namedLetters().value(body.toString(), 0);
    }
    if (value == 0)
        return 0;
    const TKind k = kindOf(value);
    // Digits are refused as well, so "&#50;" parts words instead of joining them.
    if (k != kLetter && k != kApostrophe && k != kSoftHyphen)
        return 0;
    if (length)
        *length = semi - at + 1;
    return value;
}

QList<TSpellWord> Words(QStringView text, bool html)
{
    QList<TSpellWord> words;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const TUnit u = unitAt(text, i, html);
        if (wordChar(u.Kind)) {
            words << scanWord(text, i, html);
            // scanWord takes at least the unit found here, so End lies past i and the loop
            // advances.
            i = words.back().End;
        } else {
            i += u.Length;
        }
    }
    return words;
}

// An index just behind a word still belongs to it, as a caret there would: in "ab cd" index 2
// gives "ab" and 3 gives "cd". Words have at least one character between them, so no index fits
// two. With no match the result is empty, placed at index and not checkable.
TSpellWord WordAt(QStringView text, int index, bool html)
{
    for (const TSpellWord &w : Words(text, html)) {
        if (w.Start > index)
            break;
        if (index <= w.End)
            return w;
    }
    TSpellWord none;
    none.Start = none.End = none.TextAt = index;
    none.Checkable = false;
    return none;
}

void ForEachPageWord(QStringView page, const std::function<void(const TSpellWord &)> &visit)
{
    TPageState state;
    ScanPage(page, 0, page.size(), state, [&](qsizetype from, qsizetype to) {
        // Each run is split by itself, so a tag inside a word parts it: "b<b>o</b>ld" visits "b",
        // "o" and "ld". The offsets count from the run's start and are moved to the page's.
        for (TSpellWord w : Words(page.mid(from, to - from), true)) {
            w.Start += int(from);
            w.End += int(from);
            w.TextAt += int(from);
            visit(w);
        }
    });
}

namespace {

enum TPageMode : quint8 { pmText, pmTag, pmComment, pmCode, pmScript, pmStyle };
enum TElement : quint8 { elOther, elScript, elStyle };

inline char16_t unitOf(QChar c) { return c.unicode(); }
// Going through uchar keeps bytes from 0x80 up in the range 0x80 to 0xFF where char is signed.
inline char16_t unitOf(char c) { return char16_t(uchar(c)); }

// Only the text is lowered, so word must be given in lower case. Text that ends too early does not
// match.
template <typename View>
bool matchAt(const View &text, qsizetype at, const char *word)
{
    for (qsizetype k = 0; word[k]; ++k) {
        if (at + k >= text.size())
            return false;
        char16_t c = unitOf(text[at + k]);
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (c != char16_t(word[k]))
            return false;
    }
    return true;
}

// Keeps "<scripting>" from being taken for "<script>". The end of the text counts as the end of a
// name.
template <typename View>
bool nameEndsAt(const View &text, qsizetype at)
{
    if (at >= text.size())
        return true;
    const char16_t c = unitOf(text[at]);
    return c == u'>' || c == u'/' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

inline bool asciiLetter(char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; }

// Steps through [from, to) but may look past to, up to the text's end, to recognise a marker. A
// marker that begins before to is taken whole, so the returned position can lie beyond it; resume
// from there with the same state.
template <typename View>
qsizetype scanPage(const View &text, qsizetype from, qsizetype to, TPageState &st, const TTextRun &textRun)
{
    const qsizetype n = text.size();
    to = std::min(to, n);
    qsizetype i = from;
    qsizetype run = st.Mode == pmText ? i : -1;
    // Reports the open run if it is not empty, then marks that none is open. textRun may be null
    // when only the state is wanted.
    auto endRun = [&](qsizetype at) {
        if (run >= 0 && at > run && textRun)
            textRun(run, at);
        run = -1;
    };
    while (i < to) {
        const char16_t c = unitOf(text[i]);
        switch (st.Mode) {
        case pmText:
            if (c == u'<' && i + 1 < n) {
                const char16_t next = unitOf(text[i + 1]);
                // Must come before the tag test below, which also accepts "<!" and would end the
                // comment at its first ">".
                if (matchAt(text, i, "<!--")) {
                    endRun(i);
                    st.Mode = pmComment;
                    i += 4;
                    continue;
                }
                if (next == u'?' || next == u'%') {
                    endRun(i);
                    st.Mode = pmCode;
                    // Quote remembers which character has to stand before the closing ">", so "<%"
                    // is not ended by "?>".
                    st.Quote = next;
                    i += 2;
                    continue;
                }
                // Other characters after "<" leave it as text, so "a < b" stays within one run.
                if (asciiLetter(next) || next == u'/' || next == u'!' || next > 0x7F) {
                    endRun(i);
                    st.Mode = pmTag;
                    st.Quote = 0;
                    st.Element = elOther;
                    if (matchAt(text, i, "<script") && nameEndsAt(text, i + 7))
                        st.Element = elScript;
                    else if (matchAt(text, i, "<style") && nameEndsAt(text, i + 6))
                        st.Element = elStyle;
                }
            }
            ++i;
            break;
        case pmTag:
            ++i;
            // Inside a quoted attribute value a ">" does not end the tag, as in title="a>b".
            if (st.Quote) {
                if (c == st.Quote)
                    st.Quote = 0;
            } else if (c == u'"' || c == u'\'') {
                st.Quote = c;
            } else if (c == u'>') {
                // Element was set when the tag opened and is kept in the state because the tag's
                // end may come in a later call.
                st.Mode = st.Element == elScript ? pmScript : st.Element == elStyle ? pmStyle : pmText;
                st.Element = elOther;
                if (st.Mode == pmText)
                    run = i;
            }
            break;
        case pmComment:
            if (c == u'-' && matchAt(text, i, "-->")) {
                i += 3;
                st.Mode = pmText;
                run = i;
            } else {
                ++i;
            }
            break;
        case pmCode:
            if (c == st.Quote && i + 1 < n && unitOf(text[i + 1]) == u'>') {
                i += 2;
                st.Mode = pmText;
                st.Quote = 0;
                run = i;
            } else {
                ++i;
            }
            break;
        case pmScript:
        case pmStyle:
            // Markup inside a script or style is ignored until its own closing tag. The rest of
            // that tag is then read in pmTag, whose ">" leads back to text.
            if (c == u'<' && matchAt(text, i, st.Mode == pmScript ? "</script" : "</style")
                && nameEndsAt(text, i + (st.Mode == pmScript ? 8 : 7))) {
                st.Mode = pmTag;
                st.Quote = 0;
                st.Element = elOther;
            }
            ++i;
            break;
        // An unknown mode starts afresh at the same character, since i is not moved.
        default:
            st = TPageState{};
            run = i;
        }
    }
    // i may have passed to, but a run is reported only up to it. A run opened beyond to comes out
    // empty and is dropped.
    endRun(std::min(i, to));
    return i;
}

} // namespace

qsizetype ScanPage(QStringView text, qsizetype from, qsizetype to, TPageState &state, const TTextRun &textRun)
{
    return scanPage(text, from, to, state, textRun);
}

qsizetype ScanPage(QByteArrayView text, qsizetype from, qsizetype to, TPageState &state, const TTextRun &textRun)
{
    return scanPage(text, from, to, state, textRun);
}

void TPageStates::Changed(qint64 from)
{
    // A state depends on the text before it and on what ScanPage looked at
    // behind it.
    const qint64 limit = from - LookAhead;
    // The first mark stays whatever changed, because At calls FMarks.back() and needs a place to
    // start from.
    while (FMarks.size() > 1 && FMarks.back().Offset > limit)
        FMarks.removeLast();
}

// Gives the scanner's state at an offset by scanning on from the nearest kept mark, so repeated
// calls do not read from the start. When at falls inside a marker the state is the one behind it:
// with "-->" starting at 100 and at being 101, *stop becomes 103, and the caller must go on from
// there.
TPageState TPageStates::At(qint64 at, qint64 *stop)
{
    const qint64 size = FSize();
    at = std::clamp<qint64>(at, 0, size);
    // Extend the kept states up to at.
    while (FMarks.back().Offset + Step <= at) {
        const TMark &last = FMarks.back();
        const qint64 to = last.Offset + Step;
        // LookAhead more bytes than the step are read, so a marker lying across the step's end is
        // recognised.
        const qint64 length = std::min(size, to + LookAhead) - last.Offset;
        const QByteArrayView bytes = FRead(last.Offset, length);
        TPageState st = last.State;
        const qsizetype end = ScanPage(bytes, 0, to - last.Offset, st, nullptr);
        FMarks.append(TMark{last.Offset + end, st});
    }
    // The last mark at or before at.
    qsizetype k = FMarks.size() - 1;
    // The newest mark can lie slightly past at, when its scan ended behind a marker, so step back
    // to one that does not.
    while (k > 0 && FMarks[k].Offset > at)
        --k;
    const TMark &mark = FMarks[k];
    TPageState st = mark.State;
    qint64 end = mark.Offset;
    if (at > mark.Offset) {
        const qint64 length = std::min(size, at + LookAhead) - mark.Offset;
        end = mark.Offset + ScanPage(FRead(mark.Offset, length), 0, at - mark.Offset, st, nullptr);
    }
    if (stop)
        *stop = end;
    return st;
}

} // namespace spellwords
