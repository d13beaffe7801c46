#include "search/core/anchors.h"

#include "document/core/textfile.h"

#include <algorithm>

namespace {

// Start offsets of the lines of a text (breaks CR LF, CR, LF).
QList<qsizetype> lineStarts(QStringView t)
{
    QList<qsizetype> starts{0};
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && (i + 1 >= t.size() || t[i + 1] != QLatin1Char('\n'))))
            starts.append(i + 1);
    }
    return starts;
}

TBufferCoord coordOf(const QList<qsizetype> &starts, qsizetype pos)
{
    const auto it = std::upper_bound(starts.begin(), starts.end(), pos) - 1;
    return TBufferCoord{int(pos - *it) + 1, int(it - starts.begin()) + 1};
}

// The offset of the name of the next "<a name=\"" at or after from; -1 when
// no "<a" is left; -2 when the element found is not such an anchor (an abbr,
// href first, name on the next line), with *next the offset after its "<a".
qsizetype findAnchorName(QStringView t, qsizetype from, qsizetype *next)
{
    const qsizetype a = t.indexOf(u"<a", from, Qt::CaseInsensitive);
    if (a < 0)
        return -1;
    qsizetype p = a + 2;
    while (p < t.size() && (t[p] == QLatin1Char(' ') || t[p] == QLatin1Char('\t')))
        ++p;
    if (t.sliced(p).startsWith(u"name=\"", Qt::CaseInsensitive))
        return p + 6;
    *next = a + 2;
    return -2;
}

QString linkTextOf(QStringView t)
{
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('<')) {
            const qsizetype close = t.indexOf(QLatin1Char('>'), i + 1);
            if (close < 0)
                break; // an unclosed tag ends the text
            i = close;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A blank where the line broke, whichever break the file uses:
            // "Back" and "to the top" on two lines stay two words.
            out += QLatin1Char(' ');
            if (c == QLatin1Char('\r') && i + 1 < t.size() && t[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QChar(0x00A0)) {
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    qsizetype b = 0, e = out.size();
    while (b < e && out[b] == QLatin1Char(' '))
        ++b;
    while (e > b && out[e - 1] == QLatin1Char(' '))
        --e;
    return out.mid(b, e - b);
}

} // namespace

bool ReadAnchors(QStringView text, QList<TAnchorEntry> &list)
{
    const QList<qsizetype> starts = lineStarts(text);
    qsizetype p = 0;
    while (true) {
        qsizetype next = 0;
        const qsizetype r = findAnchorName(text, p, &next);
        if (r == -1)
            break;
        if (r == -2) {
            p = next;
            continue;
        }
        p = r;
        const qsizetype q = text.indexOf(QLatin1Char('"'), r);
        if (q < 0)
            continue; // a name without its closing quote: no entry
        TAnchorEntry e;
        const QString rawName = text.sliced(r, q - r).toString();
        e.Name = rawName.trimmed();
        const qsizetype g = text.indexOf(QLatin1Char('>'), q + 1);
        e.Pos.BBegin = coordOf(starts, r);
        // an opening tag never closed: the range is the name
        e.Pos.BEnd = coordOf(starts, g >= 0 ? g - 1 : q);
        e.Line = e.Pos.BBegin.Line;
        if (g >= 0) {
            const qsizetype end = text.indexOf(u"</a>", g);
            if (end > g)
                e.LinkText = linkTextOf(text.sliced(g + 1, end - g - 1));
        }
        e.Entry = QLatin1Char('|') + e.Name + QLatin1Char('|') + QStringLiteral(" (%1): ").arg(e.Line) + e.LinkText;
        list.append(std::move(e));
    }
    return true;
}

bool ReadAnchorsFromFile(const QString &fileName, QList<TAnchorEntry> &list)
{
    QByteArray data;
    QString error;
    if (!ReadWholeFile(fileName, &data, &error))
        return false;
    const QByteArray utf8 = DecodeTextFile(std::move(data), nullptr);
    return ReadAnchors(QString::fromUtf8(utf8), list);
}

QString AnchorNameOfEntry(const QString &entry)
{
    QString s = entry;
    s.remove(QLatin1Char('|'));
    const qsizetype paren = s.indexOf(QLatin1Char('('));
    return (paren >= 0 ? s.left(paren) : s).trimmed();
}
