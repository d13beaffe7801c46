/*
 * Collects the references of HTML and CSS text together with their exact positions, and decodes
 * the character references in them. One scanner class serves both languages: the HTML pass walks
 * from tag to tag, splits each into attributes and sorts those by name into references, anchor
 * targets and the base address, while style sheets and style attributes go to its CSS reader.
 * Everything is gathered in a single scan result that is moved out at the end. Offsets count
 * UTF-16 units in the text handed in, also where a value had to be decoded before it could be
 * read.
 */
#include "links/core/pagerefs.h"

#include <QHash>

namespace {

// map (when given) receives for each decoded character the offset of the
// text it came from, and the text's length at the end.
QString decodeEntities(QStringView text, QList<qsizetype> *map);

// Maps a name without "&" and ";" to its character. Names are case-sensitive, as Auml and auml are
// different letters.
const QHash<QString, char32_t> &namedReferences()
{
    // Built on first use. C++ makes the initialisation of a local static thread-safe, and the
    // table is only read afterwards.
    static const QHash<QString, char32_t> table = [] {
        // Latin-1 from 160 on, in code order.
        static const char *const latin1[] = {
            "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
            "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
            "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
            "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
            "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
            "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
            "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
            "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
            "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
            "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
        QHash<QString, char32_t> t;
        // The position in the list is the code: "copy" stands at index 9 and becomes 169. A name
        // added, dropped or moved inside the list would shift every one behind it, and the 96 must
        // match its length.
        for (int i = 0; i < 96; ++i)
            t.insert(QString::fromLatin1(latin1[i]), char32_t(160 + i));
        const std::pair<const char *, char32_t> more[] = {
            {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
            {"sol", '/'},       {"num", '#'},       {"percnt", '%'},    {"quest", '?'},     {"equals", '='},
            {"colon", ':'},     {"period", '.'},    {"lowbar", '_'},    {"tilde", '~'},     {"plus", '+'},
            {"semi", ';'},      {"comma", ','},     {"excl", '!'},      {"dollar", '$'},    {"commat", '@'},
            {"lpar", '('},      {"rpar", ')'},      {"bsol", '\\'},     {"hyphen", 0x2010}, {"OElig", 0x152},
            {"oelig", 0x153},   {"Scaron", 0x160},  {"scaron", 0x161},  {"Yuml", 0x178},    {"euro", 0x20AC},
            {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"ldquo", 0x201C},
            {"rdquo", 0x201D},  {"hellip", 0x2026}, {"trade", 0x2122}};
        for (const auto &[name, c] : more)
            t.insert(QString::fromLatin1(name), c);
        return t;
    }();
    return table;
}

// ASCII only on purpose of its callers: names of character references and the character in front
// of a CSS url( are tested with it, where QChar::isLetterOrNumber would accept far more.
bool isAsciiAlnum(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Returns -1 for anything but a hex digit, which the callers use as their loop end. Decimal
// references get their digit values from here too.
int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

// Zero, surrogates and codes above 0x10FFFF become U+FFFD, so the result is always valid UTF-16. A
// code above 0xFFFF yields two units, which matters to whoever counts offsets.
QString fromCode(uint code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    const char32_t c = code;
    return QString::fromUcs4(&c, 1);
}

// The blanks HTML and CSS separate with. QChar::isSpace would also take a no-break space, which is
// part of a value here.
bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

class THtmlScanner {
public:
    // Keeps only a view, so the text must outlive the scanner. The references found hold copies of
    // their strings.
    explicit THtmlScanner(QStringView text) : t(text), n(text.size()) {}

    TPageScan Run()
    {
        // Each branch sets p behind what it has consumed, so the scan always moves on. A comment,
        // server block or declaration that is never closed swallows the rest of the text.
        qsizetype p = 0;
        while (p < n) {
            const qsizetype lt = t.indexOf(u'<', p);
            if (lt < 0 || lt + 1 >= n)
                break;
            const QChar c = t[lt + 1];
            // Has to be tested before the general "!" case, which would end a comment at the first
            // ">" inside it and read tags that are commented out.
            if (t.sliced(lt).startsWith(u"<!--")) {
                const qsizetype e = t.indexOf(u"-->", lt + 4);
                p = e < 0 ? n : e + 3;
            } else if (c == u'?') {
                // server code of a PHP page
                const qsizetype e = t.indexOf(u"?>", lt + 2);
                p = e < 0 ? n : e + 2;
            } else if (c == u'%') {
                const qsizetype e = t.indexOf(u"%>", lt + 2);
                p = e < 0 ? n : e + 2;
            } else if (c == u'!' || c == u'/') {
                const qsizetype e = t.indexOf(u'>', lt + 2);
                p = e < 0 ? n : e + 1;
            } else if (c.isLetter()) {
                p = Tag(lt + 1);
            } else {
                // A "<" before a blank, digit or other sign is plain text, as in "a < b"; only
                // that one character is skipped.
                p = lt + 1;
            }
        }
        return Take();
    }
    // Moves the result out, so it is to be called once, after the scanning.
    TPageScan Take() { return std::move(out); }

private:
    // Name and Value are views into the scanned text, not yet decoded. ValueAt tells an attribute
    // without "=" (-1) from one with an empty value, whose offset is valid.
    struct TAttr {
        QStringView Name;
        qsizetype ValueAt = -1; // -1: no value
        QStringView Value;
    };

    // Reads the tag whose name starts at p; returns where to go on.
    qsizetype Tag(qsizetype p)
    {
        qsizetype q = p;
        while (q < n && !isSpace(t[q]) && t[q] != u'>' && t[q] != u'/')
            ++q;
        const QString name = t.sliced(p, q - p).toString().toLower();
        attrs.clear();
        while (q < n) {
            while (q < n && (isSpace(t[q]) || t[q] == u'/'))
                ++q;
            if (q >= n || t[q] == u'>')
                break;
            const qsizetype a = q;
            ++q; // a name may begin with "="
            while (q < n && !isSpace(t[q]) && t[q] != u'>' && t[q] != u'/' && t[q] != u'=')
                ++q;
            TAttr attr;
            attr.Name = t.sliced(a, q - a);
            // r looks ahead over blanks for a "=", so that href = "x" is one attribute. When none
            // follows, q stays right behind the name and the next round starts from there.
            qsizetype r = q;
            while (r < n && isSpace(t[r]))
                ++r;
            if (r < n && t[r] == u'=') {
                ++r;
                while (r < n && isSpace(t[r]))
                    ++r;
                if (r < n && (t[r] == u'"' || t[r] == u'\'')) {
                    const QChar quote = t[r];
                    // Only the same quote ends the value; a ">" or the other kind of quote belongs
                    // to it. Without a closing quote the value runs to the end of the text.
                    qsizetype e = t.indexOf(quote, r + 1);
                    if (e < 0)
                        e = n;
                    attr.ValueAt = r + 1;
                    attr.Value = t.sliced(r + 1, e - r - 1);
                    q = std::min(n, e + 1);
                } else {
                    // A "/" does not end an unquoted value, otherwise href=/a/b.htm would break
                    // off at its first character.
                    qsizetype e = r;
                    while (e < n && !isSpace(t[e]) && t[e] != u'>')
                        ++e;
                    attr.ValueAt = r;
                    attr.Value = t.sliced(r, e - r);
                    q = e;
                }
            }
            attrs.append(attr);
        }
        const qsizetype after = q < n ? q + 1 : n;
        // Comes before the raw text is skipped, so that the src of a script element is reported as
        // well.
        Element(name);
        // Raw text: no tags inside, only the style sheet of <style> counts.
        static const char16_t *const rawText[] = {u"script", u"style", u"textarea", u"title", u"xmp"};
        for (const char16_t *raw : rawText) {
            if (name != QStringView(raw))
                continue;
            // The name must end after the match: "</scripts>" does not close a script, and the
            // search goes on behind it.
            const QString close = QStringLiteral("</") + name;
            qsizetype e = after;
            while ((e = t.indexOf(close, e, Qt::CaseInsensitive)) >= 0) {
                const qsizetype k = e + close.size();
                if (k >= n || isSpace(t[k]) || t[k] == u'>' || t[k] == u'/')
                    break;
                e = k;
            }
            if (e < 0)
                e = n;
            if (name == u"style")
                Css(after, e);
            // Returns the offset of the closing tag itself, which Run then skips like any other
            // end tag. Without a closing tag this is the end of the text.
            return e;
        }
        return after;
    }

    void Element(const QString &name)
    {
        for (const TAttr &a : std::as_const(attrs)) {
            const QString an = a.Name.toString().toLower();
            if (a.ValueAt < 0) {
                // a reference attribute without a value refers to nothing
                if (an == u"href" && name != u"base" && (name == u"a" || name == u"area" || name == u"link"))
                    Add(a.Name.data() - t.data(), 0, an, QStringView(), false);
                continue;
            }
            // An id counts on every element, a name only on "a". Targets are stored decoded, so
            // they can be compared with a decoded fragment.
            if (an == u"id" || (an == u"name" && name == u"a")) {
                out.Targets.insert(DecodeEntities(a.Value));
            } else if (an == u"href" || an == u"xlink:href") {
                if (name == u"base") {
                    // The first base with an href wins, as in a browser. BaseOffset points to the
                    // value as written, before any blanks that trimmed() takes off BaseHref.
                    if (!out.HasBase) {
                        out.HasBase = true;
                        out.BaseHref = DecodeEntities(a.Value).trimmed();
                        out.BaseOffset = a.ValueAt;
                    }
                } else {
                    Add(a.ValueAt, a.Value.size(), QStringLiteral("href"), a.Value, false);
                }
            } else if (an == u"src" || an == u"poster" || an == u"background" || (an == u"data" && name == u"object")) {
                Add(a.ValueAt, a.Value.size(), an, a.Value, false);
            } else if (an == u"action" || an == u"formaction") {
                // An empty action is legitimate, since the form is then sent to the page itself;
                // hence the last argument.
                Add(a.ValueAt, a.Value.size(), an, a.Value, true);
            } else if (an == u"srcset") {
                SrcSet(a);
            } else if (an == u"style") {
                StyleAttribute(a);
            }
        }
    }

    // The attribute is decoded before its CSS is read, as a browser does:
    // url(&quot;x&quot;) is url("x").
    void StyleAttribute(const TAttr &a)
    {
        // With no "&" decoding would change nothing, so the CSS is read in place and its offsets
        // are right already.
        if (!a.Value.contains(u'&')) {
            Css(a.ValueAt, a.ValueAt + a.Value.size());
            return;
        }
        QList<qsizetype> map;
        const QString decoded = decodeEntities(a.Value, &map);
        THtmlScanner inner(decoded);
        inner.Css(0, decoded.size());
        for (TPageRef &r : inner.Take().Refs) {
            // Translates positions in the decoded text back to the page. For url(&quot;x&quot;)
            // the x stands at 5 in the decoded text; map[5] is 10 and map[6] is 11, giving offset
            // 10 and length 1 within the value. The map has one entry more than the text has
            // characters, so an end at the very last one is covered.
            const qsizetype from = map[r.Offset], to = map[r.Offset + r.Length];
            r.Offset = a.ValueAt + from;
            r.Length = to - from;
            r.Raw = a.Value.sliced(from, to - from).toString();
            out.Refs.append(std::move(r));
        }
    }

    void Add(qsizetype at, qsizetype len, const QString &attr, QStringView raw, bool emptyAllowed)
    {
        // at counts from the start of the whole text, not of the attribute. Raw keeps the spelling
        // of the page, Value has the character references resolved.
        TPageRef r;
        r.Offset = at;
        r.Length = len;
        r.Raw = raw.toString();
        r.Value = DecodeEntities(raw);
        r.Attribute = attr;
        r.EmptyAllowed = emptyAllowed;
        out.Refs.append(std::move(r));
    }

    // Candidates: a URL (no blanks; trailing commas belong to the list),
    // then descriptors up to the next comma outside parentheses.
    void SrcSet(const TAttr &a)
    {
        const QStringView v = a.Value;
        qsizetype i = 0;
        const qsizetype m = v.size();
        while (i < m) {
            while (i < m && (isSpace(v[i]) || v[i] == u','))
                ++i;
            if (i >= m)
                break;
            const qsizetype s = i;
            // Only a blank ends the address, so commas within it, as in a data: address, are kept.
            // In "a.png, b.png 2x" the first candidate is read as "a.png," and loses its comma
            // below; that comma has already closed the candidate, so no descriptors are skipped
            // for it.
            while (i < m && !isSpace(v[i]))
                ++i;
            qsizetype e = i;
            bool descriptors = true;
            if (v[e - 1] == u',') {
                while (e > s && v[e - 1] == u',')
                    --e;
                descriptors = false;
            }
            if (e > s)
                Add(a.ValueAt + s, e - s, QStringLiteral("srcset"), v.sliced(s, e - s), false);
            if (descriptors) {
                int depth = 0;
                while (i < m && (depth > 0 || v[i] != u',')) {
                    if (v[i] == u'(')
                        ++depth;
                    else if (v[i] == u')' && depth > 0)
                        --depth;
                    ++i;
                }
            }
        }
    }

public:
    // url(...) and @import in [from, to).
    void Css(qsizetype from, qsizetype to)
    {
        qsizetype i = from;
        while (i < to) {
            const QChar c = t[i];
            if (c == u'/' && i + 1 < to && t[i + 1] == u'*') {
                // Searching a slice that starts at 0 keeps the offsets absolute while not looking
                // beyond to.
                const qsizetype e = t.sliced(0, to).indexOf(u"*/", i + 2);
                i = e < 0 ? to : e + 2;
            } else if (c == u'"' || c == u'\'') {
                // Other strings are skipped whole, so a "url(" in a content property is no
                // reference.
                i = CssString(i, to) + 1;
            } else if (c == u'@' && t.sliced(i, to - i).startsWith(u"@import", Qt::CaseInsensitive)) {
                i += 7;
                while (i < to && isSpace(t[i]))
                    ++i;
                // Only the quoted form is handled here. For @import url(x) the loop goes on at
                // "url(", and the reference is recorded once, as "url".
                if (i < to && (t[i] == u'"' || t[i] == u'\'')) {
                    const qsizetype e = CssString(i, to);
                    AddCss(i + 1, std::min(e, to) - i - 1, QStringLiteral("@import"));
                    i = e + 1;
                }
            } else if ((c == u'u' || c == u'U') && t.sliced(i, to - i).startsWith(u"url(", Qt::CaseInsensitive)
                       && (i == from || !(isAsciiAlnum(t[i - 1]) || t[i - 1] == u'-' || t[i - 1] == u'_'))) {
                // The condition above demands that "url" starts a name: in "my-url(" the "-"
                // before it rules it out. The first character of the range has no neighbour to
                // look at.
                i += 4;
                while (i < to && isSpace(t[i]))
                    ++i;
                if (i < to && (t[i] == u'"' || t[i] == u'\'')) {
                    const qsizetype e = CssString(i, to);
                    AddCss(i + 1, std::min(e, to) - i - 1, QStringLiteral("url"));
                    i = e + 1;
                } else {
                    qsizetype e = i;
                    while (e < to && t[e] != u')')
                        ++e;
                    // Blanks before the ")" do not belong to the address; those after the "(" were
                    // skipped above.
                    qsizetype last = e;
                    while (last > i && isSpace(t[last - 1]))
                        --last;
                    AddCss(i, last - i, QStringLiteral("url"));
                    i = e + 1;
                }
            } else {
                ++i;
            }
        }
    }

private:
    // The offset of the quote closing the string opened at i (to when none).
    qsizetype CssString(qsizetype i, qsizetype to) const
    {
        // A backslash hides the character after it, so an escaped quote does not close the string.
        // A line break ends an unclosed string, which limits the damage to its line.
        const QChar quote = t[i];
        for (qsizetype k = i + 1; k < to; ++k) {
            if (t[k] == u'\\')
                ++k;
            else if (t[k] == quote || t[k] == u'\n')
                return k;
        }
        return to;
    }

    void AddCss(qsizetype at, qsizetype len, const QString &attr)
    {
        // Character references are not decoded here: a style element and a CSS file have none, and
        // a style attribute was decoded before.
        TPageRef r;
        r.Offset = at;
        r.Length = std::max<qsizetype>(0, len);
        r.Raw = t.sliced(at, r.Length).toString();
        QString v = r.Raw;
        // CSS escapes: a backslash before a character that is not a hex
        // digit stands for that character
        if (v.contains(u'\\')) {
            QString u;
            for (qsizetype k = 0; k < v.size(); ++k) {
                if (v[k] == u'\\' && k + 1 < v.size()) {
                    qsizetype h = k + 1;
                    uint code = 0;
                    // At most six hex digits make up one escape, and a single blank after them is
                    // dropped as its terminator: "a\20 b" becomes "a b". A lone backslash at the
                    // end stays as it is.
                    while (h < v.size() && h < k + 7 && hexValue(v[h]) >= 0) {
                        code = code * 16 + uint(hexValue(v[h]));
                        ++h;
                    }
                    if (h > k + 1) {
                        u += fromCode(code);
                        if (h < v.size() && isSpace(v[h]))
                            ++h;
                        k = h - 1;
                    } else {
                        u += v[++k];
                    }
                } else {
                    u += v[k];
                }
            }
            v = u;
        }
        r.Value = v;
        r.Attribute = attr;
        out.Refs.append(std::move(r));
    }

    QStringView t;
    qsizetype n;
    QList<TAttr> attrs;
    TPageScan out;
};

} // namespace

QString DecodeEntities(QStringView text)
{
    return decodeEntities(text, nullptr);
}

namespace {

QString decodeEntities(QStringView text, QList<qsizetype> *map)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // map[k] is where the character at out[k] began in the text: "a&amp;b" gives 0, 1, 6 and
        // finally 7, the length. The loop appends twice after a character of two UTF-16 units,
        // whose second half thus gets the offset of what follows.
        if (map)
            while (map->size() <= out.size())
                map->append(i);
        if (c != u'&') {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (j < n && text[j] == u'#') {
            ++j;
            const bool hex = j < n && (text[j] == u'x' || text[j] == u'X');
            if (hex)
                ++j;
            const qsizetype d = j;
            uint code = 0;
            while (j < n && (hex ? hexValue(text[j]) >= 0 : (text[j] >= u'0' && text[j] <= u'9'))) {
                // Held at 0x110000, one above the last valid code, so a long row of digits cannot
                // overflow; fromCode turns it into U+FFFD.
                code = std::min<uint>(0x110000, code * (hex ? 16 : 10) + uint(hexValue(text[j])));
                ++j;
            }
            // "&#" without digits is no reference. The "&" is copied and the rest follows as
            // ordinary text.
            if (j == d) {
                out += c;
                continue;
            }
            out += fromCode(code);
            // The ";" is optional after a number. The loop's ++i moves on from the last character
            // consumed.
            i = (j < n && text[j] == u';') ? j : j - 1;
            continue;
        }
        // Reads at most 11 characters, more than the longest name in the table.
        while (j < n && isAsciiAlnum(text[j]) && j - i < 12)
            ++j;
        const QString name = text.sliced(i + 1, j - i - 1).toString();
        const bool semi = j < n && text[j] == u';';
        const auto it = namedReferences().constFind(name);
        // Without its ";" only the oldest references are taken, and not
        // where a query goes on with "=" or a letter ("&copy=2" stays).
        const bool legacy = name == u"amp" || name == u"lt" || name == u"gt" || name == u"quot";
        if (it != namedReferences().cend()
            && (semi || (legacy && !(j < n && (isAsciiAlnum(text[j]) || text[j] == u'='))))) {
            const char32_t code = it.value();
            out += QString::fromUcs4(&code, 1);
            i = semi ? j : j - 1;
        } else {
            // An unknown name stays as written. Since the output is never read again, "&amp;copy;"
            // becomes "&copy;" and not the sign itself.
            out += c;
        }
    }
    if (map) {
        // Needed when the last character took two units: its second half has no entry yet, and the
        // length must come right after the last character.
        while (map->size() < out.size())
            map->append(map->isEmpty() ? 0 : map->last());
        map->append(n);
    }
    return out;
}

} // namespace

TPageScan ScanHtmlRefs(QStringView text)
{
    return THtmlScanner(text).Run();
}

// Fills only the references; the anchor targets and the base address stay at their defaults.
TPageScan ScanCss(QStringView text)
{
    THtmlScanner s(text);
    s.Css(0, text.size());
    return s.Take();
}
