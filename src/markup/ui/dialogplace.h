#pragma once
// Where the small markup dialogs open: top-left corner at a screen point,
// then moved into the work area of that point's screen.
#include "app/ui/dialogbuttons.h"

#include <QPoint>

class QWidget;

void PlaceDialogAt(QWidget *dialog, const QPoint &pos);
// Widens a dialog so its title (with the program's name the window system
// adds) is not cut off; call after the title is set.
void FitWidthToTitle(QWidget *dialog);
// The mouse position moved down by dy pixels, where most dialogs open.
QPoint MousePosBelow(int dy = 20);
