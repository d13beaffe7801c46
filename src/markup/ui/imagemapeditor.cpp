/*
 * Lets the user draw, move, resize, link and delete the areas of an image map on top of its
 * picture. The canvas forwards the mouse to the editor, which keeps two states: the draw mode is
 * the chosen tool, the edit mode is what the current action does to a shape. Rectangles, circles
 * and changes to existing areas are worked out in Edited and reach FAreas on release. A polygon
 * instead gains a vertex with each press and joins FAreas in FinishPolygon. Execute loads the
 * picture, runs the window and copies FAreas back to the caller after OK.
 */
#include "markup/ui/imagemapeditor.h"

#include "app/core/translation.h"
#include "app/ui/messagebox.h"
#include "app/ui/screenplace.h"
#include "markup/ui/dialogplace.h"
#include "markup/ui/markupshared.h"
#include "markup/ui/refdialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

TImageMapEditor::THook TImageMapEditor::Hook;

// The picture and its areas; every mouse event goes to the editor.
class TImageMapCanvas : public QWidget {
public:
    TImageMapCanvas(TImageMapEditor *editor, QWidget *parent) : QWidget(parent), FEditor(editor)
    {
        // Without tracking, Qt sends moves only while a button is held, and the hover hint, the
        // coordinates and the cursor shape would stand still.
        setMouseTracking(true);
    }
    QImage Picture;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, Picture);
        const QColor tint(176, 218, 252, 140);
        const TAreaList &areas = FEditor->Areas();
        for (int i = 0; i < areas.size(); ++i) {
            // The selected area is drawn from Edited further down; drawing it here as well would
            // leave a second shape at its old place during a drag.
            if (i == FEditor->SelAreaNr)
                continue;
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(tint);
            DrawShape(p, areas[i]);
        }
        // White dashes with black dots over them keep the outline visible on both dark and light
        // pictures.
        if (FEditor->EdMode != edNoth || FEditor->SelAreaNr >= 0) {
            p.setPen(QPen(Qt::white, 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            DrawShape(p, FEditor->Edited);
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            DrawShape(p, FEditor->Edited);
        }
    }
    void mousePressEvent(QMouseEvent *e) override { FEditor->MouseDown(e->position().toPoint(), e->button()); }
    void mouseMoveEvent(QMouseEvent *e) override { FEditor->MouseMove(e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent *e) override { FEditor->MouseUp(e->position().toPoint(), e->button()); }

private:
    // The area is taken by value so that NormaliseArea works on a copy and a drag in progress
    // keeps its raw points.
    static void DrawShape(QPainter &p, TAreaDataObject a)
    {
        NormaliseArea(a);
        switch (a.Shape) {
        case asRect:
            if (a.PtCnt() >= 2)
                p.drawRect(QRect(a.Points[0], a.Points[1]));
            break;
        case asCircle:
            // A circle keeps its centre in point 0 and its radius in the x of point 1: (50,40) and
            // (10,0) mean radius 10 around (50,40).
            if (a.PtCnt() >= 2)
                p.drawEllipse(a.Points[0], a.Points[1].x(), a.Points[1].x());
            break;
        case asPoly:
            // One or two vertices do not make a surface yet, so a dot or a line shows the user
            // where the polygon has begun.
            if (a.PtCnt() == 1)
                p.drawEllipse(a.Points[0], 1, 1);
            else if (a.PtCnt() == 2)
                p.drawLine(a.Points[0], a.Points[1]);
            else if (a.PtCnt() > 2)
                p.drawPolygon(a.Points.constData(), int(a.Points.size()), Qt::WindingFill);
            break;
        }
    }
    TImageMapEditor *FEditor;
};

TImageMapEditor::TImageMapEditor(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tl("Image-Map-Editor"));
    resize(672, 455);
    FScroll = new QScrollArea(this);
    PaintBox = new TImageMapCanvas(this, FScroll);
    FScroll->setWidget(PaintBox);
    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("tbTools"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *group = new QActionGroup(this);
    // Builds one checkable tool action in the shared exclusive group. The connection uses
    // triggered, which setChecked does not emit, so SetDrawMode can tick an action without being
    // called again.
    const auto tool = [&](const char *name, const char *caption, const char *hint, TDrawMode mode) {
        QAction *a = tools->addAction(tl(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(tl(hint));
        a->setStatusTip(tl(hint));
        a->setCheckable(true);
        a->setProperty("category", QStringLiteral("Areas"));
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, mode] { SetDrawMode(mode); });
        return a;
    };
    ActionCursor = tool("ActionCursor", TL_NOOP("&Select"), TL_NOOP("Select range"), dmCursor);
    ActionRect = tool("ActionRect", TL_NOOP("&Rectangle"), TL_NOOP("Rectangular area"), dmRect);
    ActionCircle = tool("ActionCircle", TL_NOOP("&Circle"), TL_NOOP("Round area"), dmCircle);
    ActionPoly = tool("ActionPoly", TL_NOOP("&Polygon"), TL_NOOP("Polygonal area"), dmPoly);
    ActionLink = tool("ActionLink", TL_NOOP("&Link"), TL_NOOP("Link of area"), dmLink);
    ActionDelete = tool("ActionDelete", TL_NOOP("&Delete"), TL_NOOP("Delete area"), dmDelete);
    ActionCursor->setChecked(true);
    edKoord = new QLineEdit(this);
    edKoord->setReadOnly(true);
    edHint = new QLineEdit(this);
    edHint->setReadOnly(true);
    // Wide enough for "LO=(1234,1234) RU=(1234,1234)" and a link's hint.
    edKoord->setMinimumWidth(edKoord->fontMetrics().horizontalAdvance(QStringLiteral("LO=(0000,0000) RU=(0000,0000)")) + 12);
    edHint->setMinimumWidth(edKoord->minimumWidth());
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(tools);
    bottom->addWidget(edKoord, 1);
    bottom->addWidget(edHint, 1);
    bottom->addWidget(OkCancelButtons(this));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(FScroll, 1);
    lay->addLayout(bottom);

    // The lambda reads FRequest when the link tool is used, not now, so Execute can fill it in
    // after construction. Both this and Confirm are public members that a caller may replace.
    AskLink = [this](TAreaDataObject &area) {
        return TURLEingabeDialog::AreaRef(this, tl("Link for selected region"), FRequest.Path, FRequest.Anchors,
                                          area.Link, area.Alt, area.Title);
    };
    // Only Yes counts as consent; closing the box in another way leaves the area alone.
    Confirm = [this](const QString &question) {
        TMessageRequest r;
        r.title = windowTitle();
        r.text = question;
        r.kind = TMsgKind::mkConfirmation;
        r.buttons = QMessageBox::Yes | QMessageBox::No;
        return ShowMessage(r) == QMessageBox::Yes;
    };
}

void TImageMapEditor::SetPicture(const QImage &image, const TAreaList &areas)
{
    PaintBox->Picture = image;
    // The extra pixel keeps a line on the far edge visible: for a picture 200 wide, column 200
    // still lies on the canvas.
    PaintBox->resize(image.size() + QSize(1, 1));
    FAreas = areas;
    // With no selection and no edit running, the canvas paints the list alone and ignores Edited.
    SelAreaNr = -1;
    EdMode = edNoth;
    FDrawMode = dmCursor;
    ActionCursor->setChecked(true);
    PaintBox->update();
}

// Adds the collected polygon to FAreas, if there is one, and clears the edit state. The mode
// becomes edNew only with the first press, so choosing the polygon tool without clicking adds
// nothing. SetDrawMode calls it for Select, and Execute calls it after OK.
void TImageMapEditor::FinishPolygon()
{
    if (FDrawMode == dmPoly && EdMode == edNew && Edited.Shape == asPoly && SelAreaNr < 0) {
        TAreaDataObject a = Edited;
        a.Link.clear();
        a.Alt.clear();
        a.Title.clear();
        FAreas << a;
    }
    // The reset makes a second call harmless: when Select has already finished the polygon, the
    // call after OK finds nothing to add.
    EdMode = edNoth;
    Edited = TAreaDataObject{};
}

void TImageMapEditor::SetDrawMode(TDrawMode mode)
{
    // Choosing Select is how a polygon is finished.
    if (mode == dmCursor)
        FinishPolygon();
    // The polygon tool begins with an empty shape and waits in edNoth for its first press.
    if (mode == dmPoly) {
        EdMode = edNoth;
        Edited = TAreaDataObject{asPoly, {}, {}, {}, {}};
    }
    // Must follow FinishPolygon, which checks that the mode being left is the polygon tool.
    FDrawMode = mode;
    // A mode set from code has not gone through a click, so the matching action is ticked here and
    // the exclusive group unticks the others.
    const std::pair<QAction *, TDrawMode> checks[] = {{ActionCursor, dmCursor}, {ActionRect, dmRect},
                                                      {ActionCircle, dmCircle}, {ActionPoly, dmPoly},
                                                      {ActionLink, dmLink},     {ActionDelete, dmDelete}};
    for (const auto &[a, m] : checks)
        if (m == mode)
            a->setChecked(true);
    PaintBox->update();
}

// Writes the points of Edited, not those of the stored area, so the text follows a drag. A circle
// at (50,40) with radius 10 reads "M=(50,40) R=10"; a polygon lists its vertices, as in
// "(5,5),(20,8)".
void TImageMapEditor::ShowKoord()
{
    QStringList parts;
    switch (Edited.Shape) {
    case asCircle:
        if (Edited.PtCnt() >= 2)
            edKoord->setText(QStringLiteral("M=(%1,%2) R=%3")
                                 .arg(Edited.Points[0].x())
                                 .arg(Edited.Points[0].y())
                                 .arg(Edited.Points[1].x()));
        break;
    case asRect:
        if (Edited.PtCnt() >= 2)
            edKoord->setText(QStringLiteral("LO=(%1,%2) RU=(%3,%4)")
                                 .arg(Edited.Points[0].x())
                                 .arg(Edited.Points[0].y())
                                 .arg(Edited.Points[1].x())
                                 .arg(Edited.Points[1].y()));
        break;
    case asPoly:
        for (const QPoint &p : Edited.Points)
            parts << QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
        edKoord->setText(parts.join(u','));
        break;
    }
}

void TImageMapEditor::MouseDown(const QPoint &pos, Qt::MouseButton button)
{
    FMPos = pos;
    if (button != Qt::LeftButton)
        return;
    switch (FDrawMode) {
    // A hit on a polygon's vertex removes just that vertex, while a hit on another shape's handle
    // counts as the whole region. Refusing the vertex question does not lead on to the region
    // question.
    case dmDelete: {
        const TSelectedArea sel = FindArea(FAreas, pos);
        if (sel.AreaNr >= 0) {
            TAreaDataObject &a = FAreas[sel.AreaNr];
            if (a.Shape == asPoly && sel.PointNr >= 0) {
                if (Confirm(tl("Delete point?")))
                    a.Points.removeAt(sel.PointNr);
            } else if (Confirm(tl("Delete region?"))) {
                FAreas.removeAt(sel.AreaNr);
            }
        }
        break;
    }
    case dmLink: {
        const TSelectedArea sel = FindArea(FAreas, pos);
        // The area is passed by reference into FAreas, so the dialog's answer lands directly in
        // the list.
        if (sel.AreaNr >= 0)
            AskLink(FAreas[sel.AreaNr]);
        SelAreaNr = -1;
        break;
    }
    case dmRect:
    case dmCircle:
        EdMode = edNew;
        // Both shapes start without extent, the rectangle with two equal corners and the circle
        // with radius 0. MouseUp recognises a click without a drag by this.
        Edited = TAreaDataObject{FDrawMode == dmRect ? asRect : asCircle, {pos, FDrawMode == dmRect ? pos : QPoint()},
                                 {}, {}, {}};
        break;
    case dmPoly:
        EdMode = edNew;
        Edited.Shape = asPoly;
        Edited.Points << pos;
        ShowKoord();
        break;
    case dmCursor:
        // FSel keeps the handle that was hit for the whole drag. A hit without a handle moves the
        // area, one on a handle resizes it, and either way the work is done on a copy in Edited.
        FSel = FindArea(FAreas, pos);
        if (FSel.AreaNr >= 0) {
            SelAreaNr = FSel.AreaNr;
            Edited = FAreas[FSel.AreaNr];
            NormaliseArea(Edited);
            EdMode = FSel.PointNr < 0 ? edMove : edSize;
            PaintBox->setCursor(EdMode == edMove ? Qt::SizeAllCursor
                                                 : (FSel.PointNr % 2 == 0 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor));
        }
        break;
    }
    // For a new shape this stays the press point, the fixed end of the drag. While moving,
    // MouseMove advances it with every event.
    FOldMPos = pos;
    PaintBox->update();
}

void TImageMapEditor::MouseMove(const QPoint &pos)
{
    FMPos = pos;
    const QSize size = PaintBox->Picture.size();
    switch (EdMode) {
    // Plain hovering: it shows what lies under the mouse and returns early, as ShowKoord below
    // would describe Edited instead of the mouse position.
    case edNoth: {
        const TSelectedArea sel = FindArea(FAreas, pos);
        edHint->setText(sel.AreaNr >= 0 ? sel.Hint : QString());
        if (FDrawMode == dmCursor || FDrawMode == dmLink || FDrawMode == dmDelete) {
            Qt::CursorShape shape = Qt::ArrowCursor;
            if (sel.AreaNr >= 0) {
                if (FDrawMode == dmLink)
                    shape = Qt::WhatsThisCursor;
                else if (FDrawMode == dmDelete)
                    shape = Qt::ForbiddenCursor;
                else if (sel.PointNr < 0)
                    shape = Qt::SizeAllCursor;
                else if (sel.AreaShape == asPoly)
                    shape = Qt::SizeAllCursor;
                else
                    shape = sel.PointNr % 2 == 0 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
            }
            PaintBox->setCursor(shape);
        } else {
            PaintBox->setCursor(Qt::CrossCursor);
        }
        edKoord->setText(QStringLiteral("x=%1 y=%2").arg(pos.x()).arg(pos.y()));
        return;
    }
    case edMove: {
        // The step is counted from the previous event, since Edited already contains the earlier
        // steps.
        const QPoint step = pos - FOldMPos;
        if (Edited.Shape == asPoly) {
            for (QPoint &p : Edited.Points)
                p += step;
        } else if (Edited.Shape == asCircle && Edited.PtCnt() >= 2) {
            const QPoint c = Edited.Points[0];
            const int r = Edited.Points[1].x();
            // MoveInside works on a rectangle, so the circle is moved as its bounding square and
            // the centre takes over the same shift. Centre (50,40) with radius 10 gives the square
            // (40,30) to (60,50); if that ends up at (45,30), the centre becomes (55,40). The
            // radius stays as it was.
            QRect sq;
            sq.setCoords(c.x() - r, c.y() - r, c.x() + r, c.y() + r);
            const QRect moved = MoveInside(sq, step, size);
            Edited.Points[0] = c + (moved.topLeft() - sq.topLeft());
        } else if (Edited.PtCnt() >= 2) {
            QRect r;
            r.setCoords(Edited.Points[0].x(), Edited.Points[0].y(), Edited.Points[1].x(), Edited.Points[1].y());
            const QRect moved = MoveInside(r, step, size);
            Edited.Points[0] = moved.topLeft();
            Edited.Points[1] = QPoint(moved.right(), moved.bottom());
        }
        FOldMPos = pos;
        break;
    }
    case edSize:
        if (Edited.Shape == asPoly) {
            // The range check keeps a handle number that is not a vertex of this polygon from
            // indexing past its points.
            if (FSel.PointNr >= 0 && FSel.PointNr < Edited.PtCnt())
                Edited.Points[FSel.PointNr] = pos;
        } else if (Edited.Shape == asRect && Edited.PtCnt() >= 2) {
            QPoint &lt = Edited.Points[0];
            QPoint &rb = Edited.Points[1];
            // Corners count clockwise from the top left, so each case changes one x and one y.
            // Dragging corner 1 of (20,20) to (80,60) to the point (90,10) gives (20,10) to
            // (90,60). Corners may cross during the drag; MouseUp passes the stored result through
            // NormaliseArea.
            switch (FSel.PointNr) {
            case 0: lt = pos; break;
            case 1: rb.setX(pos.x()); lt.setY(pos.y()); break;
            case 2: rb = pos; break;
            default: lt.setX(pos.x()); rb.setY(pos.y()); break;
            }
        } else if (Edited.Shape == asCircle && Edited.PtCnt() >= 2) {
            const QPoint c = Edited.Points[0];
            const int r = Edited.Points[1].x();
            // The circle is resized through its bounding square and then turned back into centre
            // and radius. A square from (40,30) to (70,60) gives centre (55,45) and radius 15; the
            // integer division drops a half, so a side of 21 gives radius 10.
            QRect sq;
            sq.setCoords(c.x() - r, c.y() - r, c.x() + r, c.y() + r);
            const QRect s = SizeCircleSquare(sq, FSel.PointNr, pos);
            Edited.Points[0] = QPoint((s.left() + s.right()) / 2, (s.top() + s.bottom()) / 2);
            Edited.Points[1] = QPoint(std::abs(s.top() - s.bottom()) / 2, 0);
        }
        break;
    case edNew:
        if (Edited.Shape == asCircle) {
            // FOldMPos is still the press point here, so the circle is worked out afresh from the
            // whole drag on each move.
            const auto [centre, radius] = CircleFromDrag(FOldMPos, pos);
            Edited.Points = {centre, QPoint(radius, 0)};
        } else if (Edited.Shape == asRect) {
            Edited.Points = {FOldMPos, pos};
        } else {
            return; // a polygon collects its vertices by presses
        }
        break;
    }
    ShowKoord();
    PaintBox->update();
}

void TImageMapEditor::MouseUp(const QPoint &pos, Qt::MouseButton button)
{
    Q_UNUSED(pos);
    if (button != Qt::LeftButton || EdMode == edNoth)
        return;
    // A new polygon outlives the release: edit mode and vertices stay, so the next press can add
    // another.
    if (EdMode == edNew) {
        if (Edited.Shape == asPoly)
            return;
        TAreaDataObject a = Edited;
        NormaliseArea(a);
        // A click without a drag draws nothing.
        const bool empty = a.PtCnt() < 2 || (a.Shape == asCircle ? a.Points[1].x() == 0 : a.Points[0] == a.Points[1]);
        if (!empty)
            FAreas << a;
    } else if (SelAreaNr >= 0 && SelAreaNr < FAreas.size()) {
        // Only the points are taken over; link, alternative text and title of the stored area
        // remain untouched.
        TAreaDataObject &a = FAreas[SelAreaNr];
        a.Points = Edited.Points;
        NormaliseArea(a);
    }
    Edited = TAreaDataObject{};
    SelAreaNr = -1;
    EdMode = edNoth;
    if (FDrawMode == dmPoly)
        Edited.Shape = asPoly;
    PaintBox->setCursor(Qt::ArrowCursor);
    PaintBox->update();
}

bool TImageMapEditor::Execute(QWidget *parent, const TImageMapRequest &request, TAreaList &areas)
{
    const QString file = QDir(request.Path).absoluteFilePath(request.Image);
    // The hook stands in for loading the picture and showing the window, but the areas it returns
    // still pass through the normalising and naming at the end.
    if (Hook) {
        if (!Hook(request, areas))
            return false;
    } else {
        if (request.Image.isEmpty() || !QFileInfo(file).isFile()) {
            ShowError(tl("File: \"%s\"\r\nnot found!").replace(QLatin1String("%s"), request.Image));
            return false;
        }
        // Any other suffix leaves the image null and so ends in the same message as a picture that
        // cannot be read. Lower case lets "MAP.PNG" through.
        const QString ext = QFileInfo(file).suffix().toLower();
        QImage image;
        if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("gif")
            || ext == QLatin1String("png"))
            image = QImageReader(file).read();
        if (image.isNull()) {
            ShowError(tl("Invalid image format!") + QStringLiteral("\r") + request.Image);
            return false;
        }
        TImageMapEditor dlg(parent);
        dlg.FRequest = request;
        dlg.setWindowTitle(tl("Image-Map-Editor - Map: ") + request.Map);
        // The dialog edits its own list, and areas is assigned only after OK, so cancelling leaves
        // the caller's areas as they were.
        dlg.SetPicture(image, areas);
        if (MarkupShared().MapPlaceKnown)
            ApplyWindowPlace(&dlg, MarkupShared().MapPlace);
        const bool accepted = dlg.exec() == QDialog::Accepted;
        // The window place is remembered before the result is checked, so a cancelled session
        // keeps it too.
        MarkupShared().MapPlace = CaptureWindowPlace(&dlg);
        MarkupShared().MapPlaceKnown = true;
        if (!accepted)
            return false;
        // OK with a polygon still open adds it, as if Select had been chosen first.
        dlg.FinishPolygon();
        areas = dlg.FAreas;
    }
    for (TAreaDataObject &a : areas)
        NormaliseArea(a);
    NameUnnamedAreas(areas);
    return true;
}
