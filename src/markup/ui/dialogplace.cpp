#include "markup/ui/dialogplace.h"

#include "app/ui/screenplace.h"

#include <QCursor>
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

QPoint MousePosBelow(int dy)
{
    return QCursor::pos() + QPoint(0, dy);
}
