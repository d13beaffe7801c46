/*
 * Fits rectangles into a screen area and moves a window's place to and from its stored form.
 */
#include "app/ui/screenplace.h"

#include "app/core/windowplace.h"

#include <QWidget>


QRect KeepInsideArea(QRect r, const QRect &area)
{
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    // Left and top come last so that they win. With an area from 0 to 99, a 150 wide rectangle is
    // first moved to -50 by its right edge and then back to 0.
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

void ApplyWindowPlace(QWidget *window, const TWindowPlace &place)
{
    // pos() is the frame's corner, as the stored values are.
    window->move(place.Bounds.topLeft());
    window->resize(place.Bounds.size());
    if (place.State == 2)
        window->setWindowState(Qt::WindowMaximized);
    else if (place.State == 1)
        window->setWindowState(Qt::WindowMinimized);
}

TWindowPlace CaptureWindowPlace(const QWidget *window)
{
    TWindowPlace place;
    place.State = window->isMaximized() ? 2 : (window->isMinimized() ? 1 : 0);
    place.Bounds = QRect(window->pos(), window->size());
    return place;
}
