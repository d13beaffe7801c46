#include "spell/core/spellwords.h"

#include <QHash>

namespace {

// The letters of Latin-1 by their entity names, with the ligatures and
// carons pages use, the soft hyphen and the apostrophes.
const QHash<QString, char32_t> &namedLetters()
{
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
    if (c == U'_')
        return kDigit;
    if (c < 0x80) {
        if ((c | 0x20) >= U'a' && (c | 0x20) <= U'z')
            return kLetter;
        return (c >= U'0' && c <= U'9') ? kDigit : kOther;
    }
    if (QChar::isLetter(c) || QChar::isMark(c))
        return kLetter;
    if (QChar::isDigit(c))
        return kDigit;
    return kOther;
}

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
        if ((u.Kind == kApostrophe || u.Kind == kSoftHyphen) && i + u.Length < n
            && wordChar(unitAt(text, i + u.Length, html).Kind)) {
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
        if (!ok || num.isEmpty() || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
            return 0;
        value = v;
    } else {
        value = namedLetters().value(body.toString(), 0);
    }
    if (value == 0)
        return 0;
    const TKind k = kindOf(value);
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
            i = words.back().End;
        } else {
            i += u.Length;
        }
    }
    return words;
}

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
    const int n = int(page.size());
    auto flush = [&](int from, int to) {
        if (to <= from)
            return;
        for (TSpellWord w : Words(page.mid(from, to - from), true)) {
            w.Start += from;
            w.End += from;
            w.TextAt += from;
            visit(w);
        }
    };
    auto startsWith = [&](int at, QLatin1String s) {
        return page.mid(at, s.size()).compare(s, Qt::CaseInsensitive) == 0;
    };
    int text = 0;
    int i = 0;
    while (i < n) {
        if (page[i] != QLatin1Char('<') || i + 1 >= n) {
            ++i;
            continue;
        }
        const QChar next = page[i + 1];
        if (!next.isLetter() && next != QLatin1Char('/') && next != QLatin1Char('!') && next != QLatin1Char('?')) {
            ++i; // "a < b" is text
            continue;
        }
        flush(text, i);
        if (startsWith(i, QLatin1String("<!--"))) {
            const qsizetype end = page.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? n : int(end) + 3;
            text = i;
            continue;
        }
        int j = i + 1;
        QChar quote;
        while (j < n) {
            const QChar c = page[j];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                break;
            }
            ++j;
        }
        const bool script = startsWith(i, QLatin1String("<script")), style = startsWith(i, QLatin1String("<style"));
        i = std::min(n, j + 1);
        if (script || style) {
            // Their content is code, up to the closing tag.
            const qsizetype end =
                page.indexOf(script ? QLatin1String("</script") : QLatin1String("</style"), i, Qt::CaseInsensitive);
            i = end < 0 ? n : int(end);
        }
        text = i;
    }
    flush(text, n);
}

} // namespace spellwords
