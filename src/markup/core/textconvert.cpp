/*
 * Converts text between forms: the case of tag and attribute names, characters to entities and
 * back, wrapping at a column, and HTML reduced to plain text. The conversions return a new string
 * and keep no state between calls; the character table comes from the caller. TagCaseText and
 * RemoveTagsText work from the part offsets of ScanHtml, while WrapText tracks tags and quotes
 * with its own flags. EntitiesToChars and RemoveTagsText share ReplaceReferences, each with its
 * own resolver.
 */
#include "markup/core/textconvert.h"

#include "app/core/translation.h"
#include "markup/core/htmlscan.h"

#include <QStringList>
#include <array>

namespace {
const std::array kConvertCommands = {
    TConvertCommand{"ActionCvToIso", TL_NOOP("All &HTML entities  to characters"), "", 2023, cvToIso},
    TConvertCommand{"ActionCvToHtml", TL_NOOP("All not &ASCII to HTML entities"), "", 2024, cvToHtml},
    TConvertCommand{"ActionLowerTags", TL_NOOP("&Lower case tags"), "", 2025, cvLowerTags},
    TConvertCommand{"ActionUpperTags", TL_NOOP("&Upper case tags"), "", 2026, cvUpperTags},
    TConvertCommand{"ActionWrapBlock", TL_NOOP("&Wrap text"), TL_NOOP("Wrap selected text"), 2027, cvWrap},
    TConvertCommand{"ActionRemoveTags", TL_NOOP("Remove &tags .."), "", 2028, cvRemoveTags},
    TConvertCommand{"ActionWordToIso", TL_NOOP("&HTML entity to character"), "", 2029, cvWordToIso},
    TConvertCommand{"ActionDecode", TL_NOOP("&Decode text"), TL_NOOP("Show decoded text"), 2039, cvDecode},
};
// Sets the menu order, whatever the order of the rows above. ActionUpperCase and ActionLowerCase
// have no row there, so FindConvertCommand returns nullptr for them.
constexpr const char *kConvertMenu[] = {
    "ActionUpperCase", "ActionLowerCase", "-", "ActionUpperTags", "ActionLowerTags", "-", "ActionCvToHtml",
    "ActionCvToIso", "ActionWordToIso", "-", "ActionWrapBlock", "ActionRemoveTags", "-", "ActionDecode"};
} // namespace

std::span<const TConvertCommand> ConvertCommands()
{
    return kConvertCommands;
}

const TConvertCommand *FindConvertCommand(QStringView name)
{
    for (const TConvertCommand &c : kConvertCommands)
        if (name == QLatin1String(c.Name))
            return &c;
    return nullptr;
}

std::span<const char *const> ConvertMenuItems()
{
    return kConvertMenu;
}

QString TagCaseText(const QString &text, bool upper)
{
    // Changing case keeps the length, so the offsets ScanHtml reports for text also fit out.
    QString out = text;
    const auto convert = [&out, upper](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = out[i].unicode();
            if (upper && c >= u'a' && c <= u'z')
                out[i] = QChar(c - 32);
            else if (!upper && c >= u'A' && c <= u'Z')
                out[i] = QChar(c + 32);
        }
    };
    // Only names change: values, code, comments and scripts are the
    // author's and stay as written.
    for (const THtmlPart &p : ScanHtml(text)) {
        if (p.Kind != THtmlPartKind::Tag)
            continue;
        convert(p.NameFrom, p.NameTo);
        for (const THtmlAttr &a : p.Attrs)
            convert(a.NameFrom, a.NameTo);
    }
    return out;
}

// Only codes 160 to 255 are looked up, so "&", "<" and ">" stay and existing markup is not
// escaped.
QString CharsToEntities(const QString &text, const THtmlCharTable &table)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        const QString name = (u >= 160 && u <= 255) ? table.GetHtmlName(u) : QString();
        if (name.isEmpty())
            out += c;
        else
            out += name;
    }
    return out;
}

namespace {
// Every "&...;" of up to ten characters that resolve turns into text is
// replaced by that text; the rest stays as it is.
template <typename TResolve>
QString ReplaceReferences(const QString &text, TResolve resolve)
{
    // An unresolved reference gives up only its "&", and the scan resumes one character on, so
    // "&&lt;" still gets its inner reference tried. Replacements are not scanned again.
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'&') {
            const qsizetype semi = text.indexOf(u';', i + 1);
            // The first test also rejects -1, no semicolon found. A distance of 9 leaves eight
            // characters between the two signs, as in "&thetasym;".
            if (semi > i && semi - i <= 9) {
                const QString replacement = resolve(text.mid(i, semi - i + 1));
                if (!replacement.isEmpty()) {
                    out += replacement;
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}
} // namespace

QString EntitiesToChars(const QString &text, const THtmlCharTable &table)
{
    return ReplaceReferences(text, [&table](const QString &ref) {
        const char32_t c = table.GetIsoChar(ref);
        return c ? THtmlCharTable::CodePointText(qint32(c)) : QString();
    });
}

// Returns a 0-based, half-open range. In "<b>&auml;x</b>" index 5 gives {3, 10}; a caret with
// white space on both sides gives an empty range.
std::pair<int, int> EntityWordRange(const QString &line, int caretIndex)
{
    int from = std::clamp(caretIndex, 0, int(line.size()));
    int to = from;
    while (from > 0 && line[from - 1] != u'>' && !line[from - 1].isSpace())
        --from;
    while (to < line.size() && line[to] != u'<' && !line[to].isSpace())
        ++to;
    return {from, to};
}

// Reads the text once, building the current line and remembering its last usable break. The edge
// is tested only outside tags, so a line holding a long tag can run past it.
QString WrapText(const TWrapRequest &request)
{
    QString t = request.Text;
    t.replace(u'\r', u' ');
    t.remove(u'\n');
    t = t.simplified().isEmpty() ? QString() : t;
    // Runs of blanks become one, blanks at the ends go (tabs stay as they are).
    QString s;
    for (QChar c : std::as_const(t))
        if (!(c == u' ' && s.endsWith(u' ')))
            s += c;
    while (s.startsWith(u' '))
        s.remove(0, 1);
    while (s.endsWith(u' '))
        s.chop(1);

    const QString indent(std::max(0, request.Indent), u' ');
    const QString breakText = QStringLiteral("\r\n") + indent;
    // After a forced break the carried character stands at Indent + 1, so a smaller edge would
    // break again at each following character outside a tag.
    const int edge = std::max(request.RightEdge, request.Indent + 2);
    QString out = request.IndentFirst ? indent : QString();
    QString line;
    int column = request.StartColumn;
    int candidate = -1; // index in line
    bool candidateBlank = false;
    bool inTag = false, inDouble = false, inSingle = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        line += c;
        const bool outside = !inTag && !inDouble && !inSingle;
        // Quotes count only within a tag: the apostrophe in "don't" opens nothing, and a ">" in a
        // quoted value does not end the tag.
        if (c == u'"' && inTag && !inSingle)
            inDouble = !inDouble;
        else if (c == u'\'' && inTag && !inDouble)
            inSingle = !inSingle;
        else if (c == u'<' && !inDouble && !inSingle)
            inTag = true;
        else if (c == u'>' && !inDouble && !inSingle)
            inTag = false;
        // A blank is dropped at the break, a ">" is kept. The ">" must precede a word character or
        // the end, so "</b>," offers no break.
        if (outside && c == u' ' && column <= edge) {
            candidate = int(line.size()) - 1;
            candidateBlank = true;
        } else if (c == u'>' && !inTag && !inDouble && !inSingle && column <= edge
                   && (i + 1 == s.size() || s[i + 1].isLetterOrNumber() || s[i + 1] == u'_')) {
            candidate = int(line.size()) - 1;
            candidateBlank = false;
        }
        // With edge 5, no indent and StartColumn 1, "ab cd ef" passes the edge at its second
        // blank, column 6, and breaks at the first, giving "ab" and "cd ef".
        if (column > edge && !inTag && !inDouble && !inSingle) {
            QString rest;
            if (candidate >= 0) {
                rest = line.mid(candidate + 1);
                line.truncate(candidateBlank ? candidate : candidate + 1);
            } else {
                // No place to break: the character that passed the edge starts the next line.
                rest = line.right(1);
                line.chop(1);
            }
            out += line + breakText;
            line = rest;
            // This is the column of the last character carried over; the increment below moves to
            // the next. The old candidate indexed the line just written, so it is reset.
            column = request.Indent + int(line.size());
            candidate = -1;
        }
        ++column;
    }
    out += line;
    return out;
}

namespace {

// The closing tag's name test at a "<": "</li", "</td", "</h1".
bool ClosingTagIs(const QString &s, qsizetype at, const char *name)
{
    // Compares a prefix only, so "</p" also fits "</pre>"; the callers for "h" and "p" check the
    // next character themselves.
    const QString n = QStringLiteral("</") + QLatin1String(name);
    return s.mid(at, n.size()).compare(n, Qt::CaseInsensitive) == 0;
}

QString ResolveAllReferences(const QString &text, const THtmlCharTable &table)
{
    return ReplaceReferences(text, [&table](const QString &ref) {
        char32_t c = table.GetUnicodeChar(ref);
        if (!c && ref.size() > 3 && ref[1] == u'#')
            c = table.ResolveReference(ref);
        if (!c)
            return QString();
        // A no-break space given as a reference becomes a plain blank, so RemoveTagsText can
        // collapse it with its neighbours.
        return c == 0xA0 ? QStringLiteral(" ") : THtmlCharTable::CodePointText(qint32(c));
    });
}

} // namespace

QString RemoveTagsText(const QString &html, const TRemoveTagsOptions &o, const THtmlCharTable &table)
{
    QString s = html;
    // Removes the CRs of the source, which frees CR to serve as the paragraph mark that the tags
    // below set.
    s.replace(u'\r', u' ');
    s.remove(u'\n');
    QString plain;
    for (const THtmlPart &p : ScanHtml(s)) {
        if (p.Kind == THtmlPartKind::Text) {
            plain += QStringView(s).sliced(p.From, p.To - p.From);
            continue;
        }
        if (p.Kind != THtmlPartKind::Tag && p.Kind != THtmlPartKind::Markup)
            continue; // script, style and server code are no text
        const qsizetype i = p.From;
        if (i + 2 < s.size()) {
            const QString two = s.mid(i + 1, 2);
            if (o.UseNewline && two.compare(QLatin1String("br"), Qt::CaseInsensitive) == 0)
                plain += u'\r';
            else if (o.UseListLine && (ClosingTagIs(s, i, "li") || ClosingTagIs(s, i, "dt") || ClosingTagIs(s, i, "dd")))
                plain += u'\r';
            else if (o.UseTableData && ClosingTagIs(s, i, "td"))
                plain += u'\r';
            else if (o.UseHeadLine && ClosingTagIs(s, i, "h") && i + 3 < s.size() && s[i + 3] >= u'1'
                     && s[i + 3] <= u'9')
                plain += u'\r';
            else if (o.UseParagraph && ClosingTagIs(s, i, "p")
                     && (i + 3 >= s.size() || !s[i + 3].isLetterOrNumber())) {
                plain += u'\r';
                if (o.ExtraLine)
                    plain += u'\r';
            }
        }
    }
    plain.replace(u'\t', u' ');
    // References are resolved only after the tags are gone; done earlier, "&lt;b&gt;" would become
    // a tag and be dropped.
    plain = ResolveAllReferences(plain, table);
    QString collapsed;
    for (QChar c : std::as_const(plain))
        if (!(c == u' ' && collapsed.endsWith(u' ')))
            collapsed += c;
    QString trimmed = collapsed;
    while (trimmed.startsWith(u' '))
        trimmed.remove(0, 1);
    while (trimmed.endsWith(u' '))
        trimmed.chop(1);
    if (QString(trimmed).remove(u'\r').trimmed().isEmpty())
        return QString();

    QString out;
    // With ExtraLine a final paragraph ends in two marks: "x\r\r" splits into "x" and two empty
    // entries, and dropping one leaves one empty line.
    QStringList paragraphs = trimmed.split(u'\r');
    // A break at the very end closes the last paragraph, it opens none.
    if (paragraphs.size() > 1 && paragraphs.last().isEmpty())
        paragraphs.removeLast();
    for (const QString &raw : paragraphs) {
        const QString p = raw.trimmed();
        if (!o.Wrap || p.isEmpty()) {
            out += p + QStringLiteral("\r\n");
            continue;
        }
        QString line;
        for (const QString &word : p.split(u' ', Qt::SkipEmptyParts)) {
            // line already ends with a blank, so at LineLength 10 "abcd " plus "efgh" makes 9 and
            // stays, while "efghi" makes 10 and wraps. An overlong word is not split but gets its
            // own line.
            if (!line.isEmpty() && line.size() + word.size() >= o.LineLength) {
                while (line.endsWith(u' '))
                    line.chop(1);
                out += line + QStringLiteral("\r\n");
                line.clear();
            }
            line += word + u' ';
        }
        while (line.endsWith(u' '))
            line.chop(1);
        out += line + QStringLiteral("\r\n");
    }
    return out;
}
