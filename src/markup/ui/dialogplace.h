#pragma once
// Where the small markup dialogs open: top-left corner at a screen point,
// then moved into the work area of that point's screen.
#include <QPoint>

class QWidget;

void PlaceDialogAt(QWidget *dialog, const QPoint &pos);
// The mouse position moved down by dy pixels, where most dialogs open.
QPoint MousePosBelow(int dy = 20);
