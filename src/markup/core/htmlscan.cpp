/*
 * Splits HTML into text, tags, script or style content, server code and other markup, and reads or
 * rewrites the attributes of a single tag. Parts and attributes are offsets into the scanned text,
 * so they are useful only while that text stays unchanged; the parts follow one another without
 * gaps. ScanHtml hands the inside of each tag to ScanAttrs, which also finds the ">" that ends it,
 * and the attribute readers and RewriteTag build on the same routine. Unfinished constructs run to
 * the end of the text instead of failing.
 */
#include "markup/core/htmlscan.h"

#include "markup/core/insertcommands.h"

namespace {

bool IsSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Index behind the first close at or after from, or the text's end.
qsizetype Behind(QStringView text, qsizetype from, QStringView close)
{
    const qsizetype at = text.indexOf(close, from);
    return at < 0 ? text.size() : at + close.size();
}

// Embedded server code inside a tag ("<a <?php echo $x ?>>") is skipped whole.
qsizetype SkipEmbeddedCode(QStringView text, qsizetype i, qsizetype to)
{
    // The closing mark repeats the character behind "<", giving "?>" or "%>". An unchanged index
    // means that no code starts here, which is what ScanAttrs tests for.
    if (i + 1 < to && text[i] == u'<' && (text[i + 1] == u'?' || text[i + 1] == u'%')) {
        const char16_t close[2] = {text[i + 1].unicode(), u'>'};
        const qsizetype at = text.sliced(0, to).indexOf(QStringView(close, 2), i + 2);
        return at < 0 ? to : at + 2;
    }
    return i;
}

THtmlPart Part(THtmlPartKind kind, qsizetype from, qsizetype to)
{
    THtmlPart p;
    p.Kind = kind;
    p.From = from;
    p.To = to;
    return p;
}

} // namespace

QList<THtmlAttr> ScanAttrs(QStringView text, qsizetype from, qsizetype to, qsizetype *closeAt)
{
    QList<THtmlAttr> attrs;
    // Stays -1 when the range ends before a ">" outside quotes; ScanHtml and RewriteTag take that
    // as an unfinished tag.
    if (closeAt)
        *closeAt = -1;
    qsizetype i = from;
    while (i < to) {
        const QChar c = text[i];
        if (IsSpace(c) || c == u'/') {
            ++i;
            continue;
        }
        if (c == u'>') {
            if (closeAt)
                *closeAt = i;
            return attrs;
        }
        if (const qsizetype skipped = SkipEmbeddedCode(text, i, to); skipped != i) {
            i = skipped;
            continue;
        }
        THtmlAttr a;
        a.NameFrom = i;
        ++i; // a name may start with "="
        // "=x" is therefore a name without a value, while "==x" is the name "=" with the value
        // "x".
        while (i < to && !IsSpace(text[i]) && text[i] != u'/' && text[i] != u'>' && text[i] != u'=')
            ++i;
        a.NameTo = a.End = i;
        // The search for "=" runs ahead on j. If none follows, i stays at the end of the name, so
        // the blanks behind it do not become part of the attribute.
        qsizetype j = i;
        while (j < to && IsSpace(text[j]))
            ++j;
        if (j < to && text[j] == u'=') {
            ++j;
            while (j < to && IsSpace(text[j]))
                ++j;
            if (j < to && (text[j] == u'"' || text[j] == u'\'')) {
                a.Quote = text[j].unicode();
                a.ValueFrom = j + 1;
                const qsizetype q = text.sliced(0, to).indexOf(QChar(a.Quote), j + 1);
                // A ">" between quotes belongs to the value. If the closing quote is missing, the
                // value takes the rest of the range and the tag has no end.
                a.ValueTo = q < 0 ? to : q;
                a.End = q < 0 ? to : q + 1;
            } else {
                a.ValueFrom = j;
                // A "/" does not end an unquoted value, so href=a/b stays whole.
                while (j < to && !IsSpace(text[j]) && text[j] != u'>')
                    ++j;
                a.ValueTo = a.End = j;
            }
            i = a.End;
        }
        attrs.append(a);
    }
    return attrs;
}

QList<THtmlPart> ScanHtml(QStringView text)
{
    QList<THtmlPart> parts;
    const qsizetype n = text.size();
    qsizetype textFrom = 0;
    const auto flushText = [&](qsizetype to) {
        if (to > textFrom)
            parts.append(Part(THtmlPartKind::Text, textFrom, to));
    };
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = text.indexOf(u'<', i);
        // A "<" as the very last character opens nothing and remains text.
        if (lt < 0 || lt + 1 >= n)
            break;
        const QChar next = text[lt + 1];
        THtmlPart p;
        p.From = lt;
        if (next == u'!') {
            p.Kind = THtmlPartKind::Markup;
            // The search starts behind all four opening characters, so the dashes of "<!--" cannot
            // serve as its end as well. Other declarations end at the first ">".
            p.To = text.sliced(lt).startsWith(u"<!--") ? Behind(text, lt + 4, u"-->") : Behind(text, lt + 2, u">");
        } else if (next == u'?' || next == u'%') {
            p.Kind = THtmlPartKind::Code;
            p.To = Behind(text, lt + 2, next == u'?' ? QStringView(u"?>") : QStringView(u"%>"));
        } else if (IsAsciiLetter(next) || next == u'/') {
            p.Closing = next == u'/';
            const qsizetype nameFrom = lt + (p.Closing ? 2 : 1);
            // "</" without a letter behind it, as in "</>", is no closing tag and is passed over
            // as markup up to the next ">".
            if (p.Closing && (nameFrom >= n || !IsAsciiLetter(text[nameFrom]))) {
                p.Kind = THtmlPartKind::Markup;
                p.To = Behind(text, nameFrom, u">");
            } else {
                p.Kind = THtmlPartKind::Tag;
                qsizetype j = nameFrom;
                while (j < n && !IsSpace(text[j]) && text[j] != u'/' && text[j] != u'>')
                    ++j;
                p.NameFrom = nameFrom;
                p.NameTo = j;
                qsizetype close = -1;
                p.Attrs = ScanAttrs(text, j, n, &close);
                p.To = close < 0 ? n : close + 1;
            }
        } else {
            i = lt + 1; // "a < b": text
            continue;
        }
        flushText(lt);
        parts.append(p);
        i = textFrom = p.To;
        // Script and style hold code up to their own end tag.
        if (p.Kind == THtmlPartKind::Tag && !p.Closing) {
            const QStringView name = text.sliced(p.NameFrom, p.NameTo - p.NameFrom);
            if (name.compare(u"script", Qt::CaseInsensitive) == 0 || name.compare(u"style", Qt::CaseInsensitive) == 0) {
                const QString end = QStringLiteral("</") + name.toString();
                qsizetype at = text.indexOf(end, p.To, Qt::CaseInsensitive);
                // "</scripts>" does not end a script: the name must be followed by a blank, ">" or
                // "/", or by the end of the text. Otherwise the search moves on.
                while (at >= 0 && at + end.size() < n && !IsSpace(text[at + end.size()]) && text[at + end.size()] != u'>'
                       && text[at + end.size()] != u'/')
                    at = text.indexOf(end, at + 1, Qt::CaseInsensitive);
                const qsizetype rawTo = at < 0 ? n : at;
                if (rawTo > p.To)
                    parts.append(Part(THtmlPartKind::Raw, p.To, rawTo));
                // The end tag is left for the next round, which scans it like other closing tags.
                i = textFrom = rawTo;
            }
        }
    }
    flushText(n);
    return parts;
}

QString RawAttrValue(QStringView attrs, QStringView name)
{
    // The scan starts at the first character, so attrs must not include the tag name, which would
    // be taken for an attribute. The first match wins; one without a value gives an empty string
    // that is not null, whereas a missing attribute gives a null one.
    for (const THtmlAttr &a : ScanAttrs(attrs, 0, attrs.size()))
        if (attrs.sliced(a.NameFrom, a.NameTo - a.NameFrom).compare(name, Qt::CaseInsensitive) == 0)
            return a.ValueFrom < 0 ? QStringLiteral("") : attrs.sliced(a.ValueFrom, a.ValueTo - a.ValueFrom).toString();
    return QString();
}

QList<std::pair<QString, QString>> AttrPairs(QStringView attrs)
{
    QList<std::pair<QString, QString>> pairs;
    // Order and duplicates are kept as written, and an attribute without a value gets a null
    // string.
    for (const THtmlAttr &a : ScanAttrs(attrs, 0, attrs.size()))
        pairs.append({attrs.sliced(a.NameFrom, a.NameTo - a.NameFrom).toString(),
                      a.ValueFrom < 0 ? QString() : attrs.sliced(a.ValueFrom, a.ValueTo - a.ValueFrom).toString()});
    return pairs;
}

// Copies the tag in slices and alters only attributes named in managed: those with no value or an
// empty one in values are removed, changed ones rewritten, new ones appended. With src, alt and
// width managed and the values src "a" and width "5", <img src='a' alt=x> becomes <img src='a'
// width="5">.
QString RewriteTag(QStringView tag, const QStringList &managed, const QList<std::pair<QString, QString>> &values)
{
    const auto valueOf = [&values](QStringView name) -> const QString * {
        for (const auto &[n, v] : values)
            if (name.compare(n, Qt::CaseInsensitive) == 0)
                return &v;
        return nullptr;
    };
    const auto isManaged = [&managed](QStringView name) {
        for (const QString &m : managed)
            if (name.compare(m, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Starts at 1 to step over the "<", so tag must begin with it.
    qsizetype nameTo = 1;
    while (nameTo < tag.size() && !IsSpace(tag[nameTo]) && tag[nameTo] != u'/' && tag[nameTo] != u'>')
        ++nameTo;
    qsizetype close = -1;
    const QList<THtmlAttr> attrs = ScanAttrs(tag, nameTo, tag.size(), &close);
    QString out;
    // Everything in front of this index is already written or dropped. Attributes that are skipped
    // over go out with the next slice.
    qsizetype copied = 0;
    QStringList written;
    for (const THtmlAttr &a : attrs) {
        const QStringView name = tag.sliced(a.NameFrom, a.NameTo - a.NameFrom);
        if (!isManaged(name))
            continue;
        const QString *v = valueOf(name);
        const bool twice = written.contains(name.toString(), Qt::CaseInsensitive);
        if (!v || v->isEmpty() || twice) {
            // Dropped together with the blanks in front of it.
            qsizetype from = a.NameFrom;
            // Bounded by copied, since the slice taken below would otherwise get a negative
            // length.
            while (from > copied && IsSpace(tag[from - 1]))
                --from;
            out += tag.sliced(copied, from - copied);
            copied = a.End;
            continue;
        }
        // Recorded even if the attribute stays as it is, so that a later duplicate is dropped and
        // the loop over values does not append it again.
        written << name.toString();
        // A value the answer did not change keeps its spelling and quotes.
        const QString was = a.ValueFrom < 0 ? QString() : tag.sliced(a.ValueFrom, a.ValueTo - a.ValueFrom).toString();
        if (UnescapeAttr(was) == *v)
            continue;
        // The name keeps its spelling; a value that was bare, in single quotes or absent is now
        // written in double quotes.
        out += tag.sliced(copied, a.NameTo - copied);
        out += QStringLiteral("=\"") + EscapeAttr(*v) + u'"';
        copied = a.End;
    }
    // New attributes go where the tag ends, in front of "/>" or ">".
    qsizetype end = close < 0 ? tag.size() : close;
    if (end > copied && tag[end - 1] == u'/')
        --end;
    // The blanks passed here end up behind the new attributes, so "<br />" becomes <br class="x"
    // />.
    while (end > copied && IsSpace(tag[end - 1]))
        --end;
    out += tag.sliced(copied, end - copied);
    // Entries whose name is not in managed are ignored, and of several new entries with the same
    // name the first one that is not empty is written.
    for (const auto &[n, v] : values)
        if (!v.isEmpty() && isManaged(n) && !written.contains(n, Qt::CaseInsensitive)) {
            out += u' ' + n + QStringLiteral("=\"") + EscapeAttr(v) + u'"';
            written << n;
        }
    out += tag.sliced(end);
    if (close < 0)
        out += u'>';
    return out;
}
