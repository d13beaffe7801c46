/*
 * Moves a dialog to a screen point, pulled back into the available area of that point's screen, or
 * of the primary screen if the point is on none. It also derives a dialog's minimum width from its
 * title and gives a point below the mouse.
 */
#include "markup/ui/dialogplace.h"

#include "app/ui/screenplace.h"

#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void PlaceDialogAt(QWidget *dialog, const QPoint &pos)
{
    dialog->adjustSize();
    QScreen *screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QRect r(pos, dialog->frameGeometry().size().expandedTo(dialog->sizeHint()));
    if (screen)
        r = KeepInsideArea(r, screen->availableGeometry());
    dialog->move(r.topLeft());
}

void FitWidthToTitle(QWidget *dialog)
{
    QString title = dialog->windowTitle();
    const QString app = QGuiApplication::applicationDisplayName();
    if (!app.isEmpty())
        title += QStringLiteral(" \u2014 ") + app;
    // Title bars often use a bold font; leave room for their icon and buttons.
    QFont bold = dialog->font();
    bold.setBold(true);
    // A title 200 pixels wide gives 200 * 11 / 10 + 120 = 340; the cap of 640 keeps a long title
    // from forcing a wider dialog.
    const int width = QFontMetrics(bold).horizontalAdvance(title) * 11 / 10 + 120;
    dialog->setMinimumWidth(qMin(width, 640));
}

QPoint MousePosBelow(int dy)
{
    return QCursor::pos() + QPoint(0, dy);
}
