#pragma once
// Image maps without a window: the areas of a map element, their hit tests
// and handles, the shapes a drag makes, and the map's text form.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

enum TAreaShape { asRect, asCircle, asPoly };

struct TAreaDataObject {
    TAreaShape Shape = asRect;
    // Rectangle: two corners; circle: the centre and (radius, 0); polygon:
    // the vertices in order. An area read without coordinates has none.
    QList<QPoint> Points;
    QString Link, Alt, Title;
    // The area's other attributes as written (" target=\"_top\" class=a"),
    // carried through unchanged.
    QString Extra{};
    int PtCnt() const { return int(Points.size()); }
    bool operator==(const TAreaDataObject &) const = default;
};
using TAreaList = QList<TAreaDataObject>;

struct TSelectedArea {
    TAreaShape AreaShape = asRect;
    int AreaNr = -1;
    int PointNr = -1;
    QString Hint;
};

// ---- text ----------------------------------------------------------------------

// One "<area ...>" tag.
TAreaDataObject ReadArea(const QString &areaTag);
// A map element ("<map name=...>...</map>", characters below 32 removed):
// its name and areas.
QString MapElementName(const QString &element);
TAreaList ReadMapAreas(const QString &element);
// The map element for name and areas, each area on a line of its own
// indented by tabWidth blanks; CR LF breaks, none behind "</map>".
// mapExtra: the map element's other attributes as written.
QString MapText(const QString &name, const TAreaList &areas, int tabWidth, const QString &mapExtra = {});
// The attributes of a tag other than those named, as written, each with a
// blank in front.
QString OtherAttrs(const QString &tag, const QStringList &names);
// Rectangles with their first corner at the top left, circles with a radius
// of at least 0.
void NormaliseArea(TAreaDataObject &area);
// Areas without alt text get "Bereich " and their number from 1.
void NameUnnamedAreas(TAreaList &areas);

// The parts of an image tag: the src value, every other attribute as
// written, the map name of a usemap value "#name".
struct TImageTagParts {
    bool HasSrc = false;
    QString Link, Attrs, MapName;
};
TImageTagParts SplitImageTag(const QString &tag);

// Where the map element named name stands in text: [start, end) of
// "<map " ... "</map>"; the first element whose name equals name, ignoring
// case.
std::optional<std::pair<qsizetype, qsizetype>> FindMapElement(const QString &text, const QString &name);

// ---- geometry -----------------------------------------------------------------

TSelectedArea FindArea(const TAreaList &areas, const QPoint &pos);
// The four handles of a circle, upper left first, clockwise.
QList<QPointF> CircleHandles(const QPoint &centre, int radius);
// The circle a drag from press to now draws: it starts at the press point
// and its diameter is the larger extent of the drag.
std::pair<QPoint, int> CircleFromDrag(const QPoint &press, const QPoint &now);
// A rectangle (left, top, right, bottom) moved by step, each step part
// dropped that would take it out of [0, size).
QRect MoveInside(const QRect &r, QPoint step, const QSize &size);
// The bounding square of a circle resized at handle (0..3) to pos.
QRect SizeCircleSquare(const QRect &square, int handle, const QPoint &pos);
