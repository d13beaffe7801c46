/*
 * Turns a message request into a modal box, or hands it to a hook that answers in its place. The
 * overloads and shorthands all end in the ShowMessage that takes a request, which first settles
 * buttons and title, then asks the hook, and only then builds and places a box. Caption and hook
 * are shared by the whole program.
 */
#include "app/ui/messagebox.h"
#include "app/ui/screenplace.h"

#include "app/core/translation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace {
QString gCaption = QStringLiteral("Tessel");
TMessageHook gHook;

QMessageBox::Icon iconOf(TMsgKind kind)
{
    switch (kind) {
    case TMsgKind::mkWarning: return QMessageBox::Warning;
    case TMsgKind::mkError: return QMessageBox::Critical;
    case TMsgKind::mkInformation: return QMessageBox::Information;
    case TMsgKind::mkConfirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void SetMessageCaption(const QString &caption) { gCaption = caption; }
QString MessageCaption() { return gCaption; }
void SetMessageHook(TMessageHook hook) { gHook = std::move(hook); }

QRect PlaceMessageBox(const QRect &box, const QPoint &at, const QRect &workArea, qreal dpiScale)
{
    const int side = qRound(20 * dpiScale);
    const int bottom = qRound(30 * dpiScale);
    // At scale 1 a work area of 1920 x 1080 at the origin allows right edge 1899 and bottom edge
    // 1049. A 400 x 200 box asked for at (1800, 1000) therefore lands at (1500, 850).
    return KeepInsideArea(QRect(at, box.size()), workArea.adjusted(side, side, -side, -bottom));
}

int ShowMessage(const TMessageRequest &request)
{
    // Worked on as a copy, so the hook sees the final buttons and title while the caller's request
    // stays as it was.
    TMessageRequest req = request;
    if (req.kind == TMsgKind::mkError || req.kind == TMsgKind::mkInformation)
        req.buttons = QMessageBox::Ok;
    if (req.title.isEmpty())
        req.title = gCaption;
    if (gHook)
        return gHook(req);

    QMessageBox box(iconOf(req.kind), req.title, req.text, req.buttons);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Return presses OK if there is one, else Yes. With neither, the default is left to Qt.
    if (req.buttons & QMessageBox::Ok)
        box.setDefaultButton(QMessageBox::Ok);
    else if (req.buttons & QMessageBox::Yes)
        box.setDefaultButton(QMessageBox::Yes);
    if (req.buttons & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    // A title wider than the box widens it to the title + 50 px.
    const int titleWidth = box.fontMetrics().horizontalAdvance(req.title) + 50;
    // The width is not meaningful before this first sizing. The second one below lets the box take
    // up a raised minimum width before its size is used for placing.
    box.adjustSize();
    if (titleWidth > box.width())
        box.setMinimumWidth(titleWidth);
    box.adjustSize();
    if (req.at) {
        // A point on no screen, for example on a monitor since unplugged, falls back to the
        // primary one.
        QScreen *screen = QGuiApplication::screenAt(*req.at);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            // 96 dpi gives 1.0. At 144 dpi the factor is 1.5, which makes the margins 30 and 45
            // px.
            const qreal scale = screen->logicalDotsPerInch() / 96.0;
            box.move(PlaceMessageBox(QRect(QPoint(), box.size()), *req.at, screen->availableGeometry(), scale)
                         .topLeft());
        }
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        box.move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, box.size(),
                                     screen->availableGeometry()).topLeft());
    }
    return box.exec();
}

int ShowMessage(const QString &text, TMsgKind kind, QMessageBox::StandardButtons buttons,
                const QString &title, std::optional<QPoint> at)
{
    return ShowMessage(TMessageRequest{title, text, kind, buttons, at});
}

void ShowError(const QString &text) { ShowMessage(text, TMsgKind::mkError); }
void ShowInfo(const QString &text) { ShowMessage(text, TMsgKind::mkInformation); }

int AskQuestion(const QString &text, bool withCancel, std::optional<QPoint> at)
{
    QMessageBox::StandardButtons b = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        b |= QMessageBox::Cancel;
    return ShowMessage(text, TMsgKind::mkConfirmation, b, QString(), at);
}
