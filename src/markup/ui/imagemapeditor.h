#pragma once
// The image map editor: the picture with its areas, six tools (select,
// rectangle, circle, polygon, link, delete), the coordinates under the
// mouse and the area's link. The shapes' rules (hit tests, handles, drags)
// are markup/core/imagemap.h; this window draws them and forwards the mouse.
#include "markup/core/imagemap.h"

#include <QDialog>
#include <QImage>
#include <QStringList>
#include <functional>

class QAction;
class QLineEdit;
class QScrollArea;
class TImageMapCanvas;

enum TDrawMode { dmCursor, dmLink, dmDelete, dmRect, dmCircle, dmPoly };
enum TEditMode { edNoth, edNew, edSize, edMove };

struct TImageMapRequest {
    QString Path; // the document's folder
    QString Image; // the image link
    QString Map; // the map name
    QStringList Anchors; // the document's named anchors
};

class TImageMapEditor : public QDialog {
    Q_OBJECT
public:
    explicit TImageMapEditor(QWidget *parent = nullptr);

    // The areas are edited in place; false when cancelled or when the
    // picture cannot be shown (after a message).
    static bool Execute(QWidget *parent, const TImageMapRequest &request, TAreaList &areas);

    // Answers instead of the window while set (tests, headless use).
    using THook = std::function<bool(const TImageMapRequest &request, TAreaList &areas)>;
    static THook Hook;

    // For the canvas and tests.
    void MouseDown(const QPoint &pos, Qt::MouseButton button);
    void MouseMove(const QPoint &pos);
    void MouseUp(const QPoint &pos, Qt::MouseButton button);
    void SetDrawMode(TDrawMode mode);
    TDrawMode DrawMode() const { return FDrawMode; }
    const TAreaList &Areas() const { return FAreas; }
    void SetPicture(const QImage &image, const TAreaList &areas);

    // What the canvas paints besides the areas: the shape being drawn.
    TEditMode EdMode = edNoth;
    TAreaDataObject Edited;
    int SelAreaNr = -1;

    QAction *ActionCursor = nullptr, *ActionRect = nullptr, *ActionCircle = nullptr, *ActionPoly = nullptr,
            *ActionLink = nullptr, *ActionDelete = nullptr;
    QLineEdit *edKoord = nullptr, *edHint = nullptr;
    TImageMapCanvas *PaintBox = nullptr;

    // Link questions of the link tool; default: the area link dialog.
    std::function<bool(TAreaDataObject &area)> AskLink;
    // Yes/No questions of the delete tool; default: a question box.
    std::function<bool(const QString &question)> Confirm;

private:
    void ShowKoord();
    void FinishPolygon();
    TImageMapRequest FRequest;
    TAreaList FAreas;
    TDrawMode FDrawMode = dmCursor;
    QPoint FOldMPos, FMPos;
    TSelectedArea FSel;
    QScrollArea *FScroll = nullptr;
};
