/*
 * Converts HTML image maps between text and lists of areas and does the mouse geometry for editing
 * them. Reading finds a map element by name, cuts out its area tags and turns each into a shape,
 * points and raw attribute values; writing builds the element again from such a list. Attributes
 * without a field of their own travel along as text. Hit tests work on normalised copies and
 * number the handles of circles and rectangles clockwise from the upper left, the numbering the
 * resize code expects. No state is kept between calls.
 */
#include "markup/core/imagemap.h"

#include "markup/core/htmlscan.h"
#include "markup/core/insertcommands.h"

#include <QStringList>
#include <cmath>

namespace {

// The value of the attribute named like key (without its "=\""), matched
// at attribute boundaries.
QString AttrOf(const QString &tag, const char *name)
{
    // The scan must start behind the tag's name: in "<area shape=x>" that is index 5. A text
    // without "<" in front is taken as bare attributes and scanned from 0.
    qsizetype nameTo = 0;
    if (tag.startsWith(u'<'))
        while (nameTo < tag.size() && !tag[nameTo].isSpace() && tag[nameTo] != u'>')
            ++nameTo;
    return RawAttrValue(QStringView(tag).sliced(nameTo), QString::fromLatin1(name));
}

// Entries that are not numbers become 0 instead of being dropped, so the numbers behind them keep
// their places as x or y: "1,,3" gives 1, 0, 3. A comma at the very end adds no entry.
QList<int> Numbers(QString s)
{
    QList<int> out;
    while (!s.isEmpty()) {
        while (s.startsWith(u' ') || s.startsWith(u'\t'))
            s.remove(0, 1);
        if (s.isEmpty())
            break;
        const qsizetype comma = s.indexOf(u',');
        const QString part = comma < 0 ? s : s.left(comma);
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        out << (ok ? v : 0);
        s = comma < 0 ? QString() : s.mid(comma + 1);
    }
    return out;
}

// Non-zero winding number: inside, as a polygon filled with the winding rule.
bool InsidePolygon(const QList<QPoint> &poly, const QPoint &p)
{
    int winding = 0;
    const qsizetype n = poly.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPoint a = poly[i], b = poly[(i + 1) % n];
        // The products are taken in 64 bits, since large coordinates would overflow an int. The
        // sign tells on which side of the edge a to b the point lies.
        const qint64 cross = qint64(b.x() - a.x()) * (p.y() - a.y()) - qint64(p.x() - a.x()) * (b.y() - a.y());
        // An edge counts upwards for a.y <= p.y < b.y and downwards for b.y <= p.y < a.y. With
        // these half-open ranges a vertex at the height of p is not counted twice, and a
        // horizontal edge is not counted.
        if (a.y() <= p.y()) {
            if (b.y() > p.y() && cross > 0)
                ++winding;
        } else if (b.y() <= p.y() && cross < 0) {
            --winding;
        }
    }
    return winding != 0;
}

} // namespace

// A missing or unknown shape word leaves the area a rectangle. Link, title and alt text are kept
// as written, references included; EscapeAttr in MapText leaves such references alone, so they are
// not escaped twice.
TAreaDataObject ReadArea(const QString &tag)
{
    TAreaDataObject a;
    const QString shape = AttrOf(tag, "shape").trimmed();
    if (shape.compare(QLatin1String("circle"), Qt::CaseInsensitive) == 0)
        a.Shape = asCircle;
    else if (shape.compare(QLatin1String("poly"), Qt::CaseInsensitive) == 0)
        a.Shape = asPoly;
    a.Link = AttrOf(tag, "href");
    a.Title = AttrOf(tag, "title");
    a.Alt = AttrOf(tag, "alt");
    a.Extra = OtherAttrs(tag, {QStringLiteral("shape"), QStringLiteral("coords"), QStringLiteral("href"),
                               QStringLiteral("alt"), QStringLiteral("title")});
    const QString coords = AttrOf(tag, "coords");
    if (coords.isNull())
        return a;
    const QList<int> n = Numbers(coords);
    // Missing numbers read as 0: a rectangle with "10,20" gets the corners (10,20) and (0,0), a
    // polygon with "1,2,3" the points (1,2) and (3,0).
    const auto at = [&n](int i) { return i < n.size() ? n[i] : 0; };
    switch (a.Shape) {
    case asPoly:
        for (int i = 0; i < n.size(); i += 2)
            a.Points << QPoint(at(i), at(i + 1));
        break;
    case asCircle:
        a.Points << QPoint(at(0), at(1)) << QPoint(at(2), 0);
        break;
    case asRect:
        a.Points << QPoint(at(0), at(1)) << QPoint(at(2), at(3));
        break;
    }
    return a;
}

QString MapElementName(const QString &element)
{
    const qsizetype close = element.indexOf(u'>');
    return AttrOf(close < 0 ? element : element.left(close + 1), "name");
}

QString OtherAttrs(const QString &tag, const QStringList &names)
{
    qsizetype nameTo = 0;
    if (tag.startsWith(u'<'))
        while (nameTo < tag.size() && !tag[nameTo].isSpace() && tag[nameTo] != u'>')
            ++nameTo;
    QString out;
    // The copied piece runs to End, so the quotes come along, and the blank in front lets the
    // result follow a tag name or another attribute directly.
    for (const THtmlAttr &a : ScanAttrs(tag, nameTo, tag.size()))
        if (!names.contains(tag.mid(a.NameFrom, a.NameTo - a.NameFrom), Qt::CaseInsensitive))
            out += u' ' + tag.mid(a.NameFrom, a.End - a.NameFrom);
    return out;
}

TAreaList ReadMapAreas(const QString &element)
{
    TAreaList areas;
    const qsizetype nameAt = element.indexOf(QLatin1String("name=\""), 0, Qt::CaseInsensitive);
    // Six characters behind the match the name's value begins, so this finds its closing quote and
    // the search for areas skips the name itself.
    qsizetype from = nameAt < 0 ? 0 : element.indexOf(u'"', nameAt + 6);
    if (from < 0)
        from = 0;
    while (true) {
        const qsizetype at = element.indexOf(QLatin1String("<area "), from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype end = element.indexOf(u'>', at);
        // An area tag without ">" takes the rest of the element and is the last one read.
        const QString tag = end < 0 ? element.mid(at) : element.mid(at, end - at + 1);
        areas << ReadArea(tag);
        if (end < 0)
            break;
        from = end + 1;
    }
    return areas;
}

QString MapText(const QString &name, const TAreaList &areas, int tabWidth, const QString &mapExtra)
{
    const QString crlf = QStringLiteral("\r\n");
    QString s = QStringLiteral("<map name=\"") + EscapeAttr(name) + u'"' + mapExtra + u'>' + crlf;
    for (const TAreaDataObject &a : areas) {
        s += QString(tabWidth, u' ') + QStringLiteral("<area ");
        QStringList numbers;
        const auto num = [&numbers](int v) { numbers << QString::number(v); };
        QString word;
        switch (a.Shape) {
        case asCircle:
            word = QStringLiteral("circle");
            if (a.PtCnt() >= 2) {
                num(a.Points[0].x());
                num(a.Points[0].y());
                num(a.Points[1].x());
            }
            break;
        case asRect:
            word = QStringLiteral("rect");
            if (a.PtCnt() >= 2) {
                num(a.Points[0].x());
                num(a.Points[0].y());
                num(a.Points[1].x());
                num(a.Points[1].y());
            }
            break;
        case asPoly:
            word = QStringLiteral("poly");
            for (const QPoint &p : a.Points) {
                num(p.x());
                num(p.y());
            }
            break;
        }
        // A polygon without points is written with neither shape nor coords, while a rectangle or
        // circle short of points still gets its shape word and an empty coords value.
        const bool hasShape = !(a.Shape == asPoly && a.Points.isEmpty());
        if (hasShape)
            s += QStringLiteral("shape=\"") + word + QStringLiteral("\" coords=\"") + numbers.join(u',') + u'"';
        if (!a.Link.isEmpty())
            s += QStringLiteral(" href=\"") + EscapeAttr(a.Link) + u'"';
        if (!a.Alt.isEmpty())
            s += QStringLiteral(" alt=\"") + EscapeAttr(a.Alt) + u'"';
        if (!a.Title.isEmpty())
            s += QStringLiteral(" title=\"") + EscapeAttr(a.Title) + u'"';
        s += a.Extra + u'>' + crlf;
    }
    s += QStringLiteral("</map>");
    return s;
}

void NormaliseArea(TAreaDataObject &a)
{
    if (a.Shape == asRect && a.PtCnt() >= 2) {
        // The corners (30,5) and (10,20) become (10,5) and (30,20). FindArea relies on this order
        // for its range test and its corner numbers.
        const QPoint p = a.Points[0], q = a.Points[1];
        a.Points[0] = QPoint(std::min(p.x(), q.x()), std::min(p.y(), q.y()));
        a.Points[1] = QPoint(std::max(p.x(), q.x()), std::max(p.y(), q.y()));
    } else if (a.Shape == asCircle && a.PtCnt() >= 2) {
        a.Points[1] = QPoint(std::abs(a.Points[1].x()), 0);
    }
}

void NameUnnamedAreas(TAreaList &areas)
{
    // The number is the place in the list, not a count of the unnamed: if only the third area
    // lacks a text, it becomes "Bereich 3".
    for (int i = 0; i < areas.size(); ++i)
        if (areas[i].Alt.isEmpty())
            areas[i].Alt = QStringLiteral("Bereich ") + QString::number(i + 1);
}

TImageTagParts SplitImageTag(const QString &tag)
{
    TImageTagParts p;
    const QString src = AttrOf(tag, "src");
    if (src.isNull())
        return p;
    p.HasSrc = true;
    p.Link = src;
    p.Attrs = OtherAttrs(tag, {QStringLiteral("src")});
    // Only a reference within the same page, "#name", yields a map name. The usemap attribute
    // itself also stays in Attrs.
    if (const QString usemap = AttrOf(tag, "usemap"); usemap.startsWith(u'#'))
        p.MapName = usemap.mid(1);
    return p;
}

std::optional<std::pair<qsizetype, qsizetype>> FindMapElement(const QString &text, const QString &name)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(QLatin1String("<map "), from, Qt::CaseInsensitive);
        if (at < 0)
            return std::nullopt;
        const qsizetype close = text.indexOf(QLatin1String("</map>"), at, Qt::CaseInsensitive);
        // With no end tag behind this place, a later start tag cannot have one either.
        if (close < 0)
            return std::nullopt;
        const qsizetype end = close + 6;
        // The control characters are removed from a copy only, because at and end must stay
        // offsets into the unchanged text.
        QString element = text.mid(at, end - at);
        element.remove(QChar(u'\r')).remove(QChar(u'\n')).remove(QChar(u'\t'));
        if (MapElementName(element).compare(name, Qt::CaseInsensitive) == 0)
            return std::make_pair(at, end);
        // The search goes on just behind this "<map " and not behind the end tag, so a start tag
        // inside the rejected stretch is still tried.
        from = at + 5;
    }
}

// ---- geometry ---------------------------------------------------------------------

QList<QPointF> CircleHandles(const QPoint &c, int r)
{
    // The factor is close to half the square root of 2, which puts the handles about on the
    // circle: for r = 10 they are 7 off in x and y, 9.9 from the centre.
    const double d = 0.7 * r;
    return {QPointF(c.x() - d, c.y() - d), QPointF(c.x() + d, c.y() - d), QPointF(c.x() + d, c.y() + d),
            QPointF(c.x() - d, c.y() + d)};
}

// The first area in list order that is hit wins, even if a later one overlaps it. PointNr is the
// handle or vertex near pos, or -1 when only the inside was hit. On a miss AreaNr stays -1 and the
// hint is empty; AreaShape then says nothing, as it was set by the last area tried.
TSelectedArea FindArea(const TAreaList &areas, const QPoint &pos)
{
    TSelectedArea sel;
    for (int i = 0; i < areas.size(); ++i) {
        TAreaDataObject a = areas[i];
        NormaliseArea(a);
        sel.AreaShape = a.Shape;
        sel.Hint = a.Alt + QStringLiteral(": ") + a.Link;
        bool hit = false;
        int point = -1;
        if (a.Shape == asCircle && a.PtCnt() >= 2) {
            const QPoint c = a.Points[0];
            const int r = a.Points[1].x();
            hit = std::hypot(double(pos.x() - c.x()), double(pos.y() - c.y())) <= r;
            const QList<QPointF> h = CircleHandles(c, r);
            for (int k = 0; k < 4 && point < 0; ++k)
                if (std::abs(pos.x() - h[k].x()) < 5 && std::abs(pos.y() - h[k].y()) < 5)
                    point = k;
        } else if (a.Shape == asPoly && a.PtCnt() > 0) {
            hit = InsidePolygon(a.Points, pos);
            for (int k = 0; k < a.PtCnt() && point < 0; ++k)
                if (std::abs(pos.x() - a.Points[k].x()) < 5 && std::abs(pos.y() - a.Points[k].y()) < 5)
                    point = k;
        } else if (a.Shape == asRect && a.PtCnt() >= 2) {
            const QPoint lt = a.Points[0], rb = a.Points[1];
            hit = lt.x() <= pos.x() && pos.x() <= rb.x() && lt.y() <= pos.y() && pos.y() <= rb.y();
            // Clockwise from the upper left, like CircleHandles. When a small area makes handles
            // overlap, the loop keeps the lowest number.
            const QPoint corners[] = {lt, QPoint(rb.x(), lt.y()), rb, QPoint(lt.x(), rb.y())};
            for (int k = 0; k < 4 && point < 0; ++k)
                if (std::abs(pos.x() - corners[k].x()) <= 4 && std::abs(pos.y() - corners[k].y()) <= 4)
                    point = k;
        }
        // A handle just outside the shape still takes it up.
        if (hit || point >= 0) {
            sel.AreaNr = i;
            sel.PointNr = point;
            return sel;
        }
    }
    sel.Hint.clear();
    return sel;
}

// The longer extent sets the diameter, and the centre lies one radius from the press point along
// the shorter axis. A drag from (10,10) to (30,50) has extents 20 and 40, so r is 20 and the
// centre (30,30). Without any sideways movement the sign is 0 and the circle is centred on the
// drag line.
std::pair<QPoint, int> CircleFromDrag(const QPoint &press, const QPoint &now)
{
    const int ax = now.x() - press.x();
    const int ay = now.y() - press.y();
    const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    if (std::abs(ax) < std::abs(ay)) {
        const int r = std::abs(ay) / 2;
        return {QPoint(press.x() + sign(ax) * r, (press.y() + now.y()) / 2), r};
    }
    const int r = std::abs(ax) / 2;
    return {QPoint((press.x() + now.x()) / 2, press.y() + sign(ay) * r), r};
}

// Each axis is tested alone, so a rectangle stopped at one border still slides along it. Only the
// border in the direction of the step counts, which lets one that is already outside come back.
// With a width of 100 and right at 95, a step of 4 is taken and one of 5 dropped.
QRect MoveInside(const QRect &r, QPoint step, const QSize &size)
{
    // r holds left, top, right, bottom as given (QRect's corners).
    if ((step.x() < 0 && r.left() + step.x() < 0) || (step.x() > 0 && r.right() + step.x() >= size.width()))
        step.setX(0);
    if ((step.y() < 0 && r.top() + step.y() < 0) || (step.y() > 0 && r.bottom() + step.y() >= size.height()))
        step.setY(0);
    return r.translated(step);
}

QRect SizeCircleSquare(const QRect &sq, int handle, const QPoint &pos)
{
    int left = sq.left(), top = sq.top(), right = sq.right(), bottom = sq.bottom();
    int h = 0, v = 0;
    switch (handle) {
    case 0: h = right - pos.x(); v = bottom - pos.y(); break;
    case 1: h = pos.x() - left; v = bottom - pos.y(); break;
    case 2: h = pos.x() - left; v = pos.y() - top; break;
    default: h = right - pos.x(); v = pos.y() - top; break;
    }
    // The handle is 0.7 r from the centre, so it is 1.7 r from the fixed sides, while the square's
    // side is 2 r; 2 / 1.7 is about 1.18. For a square from 0 to 100 a grip at (85,85) gives
    // 100.3, rounded to 100, so grabbing a handle does not resize the circle.
    const int d = int(std::lround(1.18 * (std::abs(h) < std::abs(v) ? v : h)));
    // The two sides opposite the handle stay in place and the other two follow. Dragging beyond
    // the fixed corner makes d negative, and the result has right below left.
    switch (handle) {
    case 0: left = right - d; top = bottom - d; break;
    case 1: right = left + d; top = bottom - d; break;
    case 2: right = left + d; bottom = top + d; break;
    default: left = right - d; bottom = top + d; break;
    }
    QRect out;
    out.setCoords(left, top, right, bottom);
    return out;
}
