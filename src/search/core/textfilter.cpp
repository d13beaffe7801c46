/*
 * Tests texts against wildcard mask lists or a regular expression, and turns the result around in
 * exclude mode. A mask is parsed into items plus one shared table of character ranges, which a
 * small matcher then runs over the text; the validity check uses the same parser, so both accept
 * the same syntax. Setting a filter checks and stores the list as text, and each test splits and
 * parses it again. Kind and separator are read while the filter is being set, so choose them
 * first.
 */
#include "search/core/textfilter.h"

#include "app/core/translation.h"

namespace {

// Only A to Z are folded ('A' 65 + 32 = 'a' 97); a letter such as 'Ä' keeps its case and must
// match exactly.
char16_t lowerAscii(char16_t c)
{
    return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
}

// One element of a parsed mask.
struct TMaskItem {
    enum Kind { Literal, AnyChar, AnyRun, Set } kind = Literal;
    char16_t ch = 0;          // Literal (already lower-cased when a letter)
    bool negated = false;     // Set
    qsizetype setBegin = 0;   // Set: index of its first range in ranges
    qsizetype setEnd = 0;
};

// Set items refer to ranges by index (setBegin up to, not including, setEnd), so they stay right
// when the list grows and moves.
struct TParsedMask {
    QList<TMaskItem> items;
    QList<std::pair<char16_t, char16_t>> ranges; // lower-cased bounds
};

// Appends to out, so out must come in empty; after false it may be half filled and must not be
// matched. "[a-c_]x*" gives a Set with the ranges a..c and _.._, a Literal x and an AnyRun. An
// empty mask is valid, has no items and matches only an empty text.
bool parseMask(QStringView mask, TParsedMask &out)
{
    const qsizetype n = mask.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = mask[i].unicode();
        TMaskItem it;
        if (c == '*') {
            // a run of stars is one star
            if (!out.items.isEmpty() && out.items.back().kind == TMaskItem::AnyRun)
                continue;
            it.kind = TMaskItem::AnyRun;
        } else if (c == '?') {
            it.kind = TMaskItem::AnyChar;
        } else if (c == '[') {
            it.kind = TMaskItem::Set;
            ++i;
            if (i < n && mask[i] == QLatin1Char('!')) {
                it.negated = true;
                ++i;
            }
            it.setBegin = out.ranges.size();
            const qsizetype first = i;
            bool closed = false;
            for (; i < n; ++i) {
                const char16_t a = mask[i].unicode();
                if (a == ']') {
                    closed = true;
                    break;
                }
                // Only a leading '-' is refused, also after '!'. In "[a-]" the look-ahead below
                // does not take "]" as an upper bound, so 'a' and '-' become two single
                // characters.
                if (a == '-' && i == first)
                    return false; // a range without its first character
                char16_t b = a;
                if (i + 2 < n && mask[i + 1] == QLatin1Char('-') && mask[i + 2] != QLatin1Char(']')) {
                    b = mask[i + 2].unicode();
                    i += 2;
                }
                // A single character is stored as a range with equal bounds: "[a-cx]" gives a..c
                // and x..x.
                out.ranges.append({lowerAscii(a), lowerAscii(b)});
            }
            // i still stands on "]" here; the ++i of the outer loop steps over it.
            it.setEnd = out.ranges.size();
            if (!closed || it.setEnd == it.setBegin)
                return false;
        } else {
            it.ch = lowerAscii(c);
        }
        out.items.append(it);
    }
    return true;
}

bool inSet(const TParsedMask &m, const TMaskItem &it, char16_t c)
{
    // This comes before the negation, so a character above 255 fails "[!a]" as well as "[a]".
    if (c > 255)
        return false;
    const char16_t lc = lowerAscii(c);
    bool found = false;
    for (qsizetype r = it.setBegin; r < it.setEnd && !found; ++r)
        found = lc >= m.ranges[r].first && lc <= m.ranges[r].second;
    return found != it.negated;
}

bool itemMatches(const TParsedMask &m, const TMaskItem &it, char16_t c)
{
    switch (it.kind) {
    case TMaskItem::Literal:
        return lowerAscii(c) == it.ch;
    case TMaskItem::AnyChar:
        return true;
    case TMaskItem::Set:
        return inSet(m, it, c);
    // matchParsed takes stars itself before it asks here, so this case only completes the switch.
    case TMaskItem::AnyRun:
        break;
    }
    return false;
}

// Wildcard matching with a single backtrack point (the last star): linear
// in practice, quadratic at worst for many stars.
bool matchParsed(const TParsedMask &m, QStringView text)
{
    // starP is the last star seen and starT the text position where its run currently ends. "*ab"
    // on "aab": the star takes nothing, 'a' fits, the second 'a' fails against 'b'; the star then
    // takes one character, and "ab" fits from position 1.
    const qsizetype n = text.size(), k = m.items.size();
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < n) {
        if (p < k && m.items[p].kind == TMaskItem::AnyRun) {
            starP = p++;
            starT = t;
        } else if (p < k && itemMatches(m, m.items[p], text[t].unicode())) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the text match an empty run; any other item left over means no
    // match.
    while (p < k && m.items[p].kind == TMaskItem::AnyRun)
        ++p;
    return p == k;
}

// The next piece of a list (see the class comment); consumes it.
QStringView nextPiece(QStringView &list, QChar sep)
{
    // The piece is a view into the caller's string, which must outlive it. A separator at the very
    // end leaves an empty list, so "a|" gives just "a" to a loop that stops on empty.
    const qsizetype at = list.indexOf(sep);
    if (at < 0) {
        const QStringView piece = list;
        list = QStringView();
        return piece;
    }
    const QStringView piece = list.first(at);
    list = list.sliced(at + 1);
    return piece;
}

bool hasExtension(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // A dot inside a folder name does not count: "site.d/readme" has no extension. A trailing dot
    // does count.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return dot > slash;
}

} // namespace

bool MatchesMask(QStringView text, QStringView mask, bool *valid)
{
    TParsedMask m;
    const bool ok = parseMask(mask, m);
    if (valid)
        *valid = ok;
    return ok && matchParsed(m, text);
}

bool IsValidMask(QStringView mask)
{
    TParsedMask m;
    return parseMask(mask, m);
}

TTextFilter::TTextFilter(bool isFileFilter, bool ignoreCase) : FIsFileFilter(isFileFilter), FIgnoreCase(ignoreCase)
{
    Reset();
}

void TTextFilter::Reset()
{
    // FExpr and the separator keep their values.
    FRegExp = false;
    FMode = fmOff;
    FMask = QStringLiteral("*");
}

QString TTextFilter::Filter() const
{
    return FRegExp ? FExpr.pattern() : FMask;
}

// Leaves the mode alone and writes *error only on failure.
bool TTextFilter::TrySetFilter(const QString &value, QString *error)
{
    if (FRegExp) {
        QRegularExpression::PatternOptions opts = QRegularExpression::NoPatternOption;
        if (FIgnoreCase)
            opts |= QRegularExpression::CaseInsensitiveOption;
        FExpr = QRegularExpression(value.isEmpty() ? QStringLiteral(".") : value, opts);
        if (FExpr.isValid()) {
            (void)FExpr.match(QStringLiteral("xyz"));
            return true;
        }
        FExpr = QRegularExpression(QStringLiteral("."), opts);
        if (error)
            *error = tl("Illegal regular expression!");
        return false;
    }
    if (value.isEmpty()) {
        FMask = QStringLiteral("*");
        return true;
    }
    QString mask = value;
    if (FIsFileFilter) {
        // A file filter completes names without an extension: "index|*.php" becomes
        // "index.*|*.php".
        QStringList pieces = value.split(FSep);
        for (QString &piece : pieces)
            if (!hasExtension(piece))
                piece += QStringLiteral(".*");
        mask = pieces.join(FSep);
    }
    FMask = mask;
    // A leading "+" or "!" is still on its piece here, but parses as a literal and so cannot
    // change the validity. rest looks into FMask, so the fall-back may replace FMask only because
    // the function returns right after.
    QStringView rest(FMask);
    while (!rest.isEmpty()) {
        if (!IsValidMask(nextPiece(rest, FSep))) {
            FMask = QStringLiteral("*");
            if (error)
                *error = tl("Illegal mask!");
            return false;
        }
    }
    return true;
}

void TTextFilter::SetFilter(const QString &value)
{
    QString error;
    if (!TrySetFilter(value, &error))
        throw EFilterError(error);
}

bool TTextFilter::MatchesFilter(QStringView text) const
{
    if (FMode == fmOff)
        return true;
    bool r = true;
    if (FRegExp) {
        // The expression may match anywhere in the text; it is not tied to both ends as a mask is.
        r = FExpr.match(text).hasMatch();
    } else if (FMask.size() == 1 && FMask[0] == QLatin1Char('*')) {
        r = true; // the usual "every type"
    } else if (!FMask.isEmpty()) {
        QStringView list(FMask);
        const bool all = list.startsWith(QLatin1Char('+'));
        if (all)
            list = list.sliced(1);
        // Kept outside the loop because subject may be a view into it.
        const QString textDot = text.toString() + QLatin1Char('.');
        const bool noExt = !hasExtension(text);
        while (true) {
            QStringView piece = nextPiece(list, FSep);
            if (!piece.isEmpty()) {
                const bool negate = piece.startsWith(QLatin1Char('!'));
                if (negate)
                    piece = piece.sliced(1);
                // In a file filter a mask ending in "." asks for names without an extension: "*."
                // is tested against "readme." when the text is "readme".
                const QStringView subject =
                    (FIsFileFilter && piece.endsWith(QLatin1Char('.')) && noExt) ? QStringView(textDot) : text;
                bool valid = true;
                bool m = MatchesMask(subject, piece, &valid);
                // An invalid piece stays a non-match even with "!".
                if (valid && negate)
                    m = !m;
                // With OR the last result may be overwritten, as the loop ends at the first hit;
                // with AND it ends at the first miss. "+h*|!html" accepts "htm" (true, true) and
                // refuses "html" (true, false). If all pieces are empty, r keeps its initial true.
                r = all ? (r && m) : m;
            }
            if (list.isEmpty() || (all ? !r : r))
                break;
        }
    }
    if (FMode == fmExclude)
        r = !r;
    return r;
}

void TTextFilter::SetTypeList(const QString &types)
{
    FMode = fmInclude;
    QString list = types;
    // "htm*,php" becomes "htm*|php" with the default separator. The list is read as masks only
    // while regular-expression mode is off.
    list.replace(QLatin1Char(','), FSep);
    TrySetFilter(list); // an invalid list leaves "*", which accepts every type
}

QString TTextFilter::ExtensionOf(QStringView fileName)
{
    // Both positions are -1 when nothing is found, so a plain "readme" also ends in the empty
    // result. "a.tar.gz" gives "gz".
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return QString();
    return fileName.sliced(dot + 1).toString();
}
