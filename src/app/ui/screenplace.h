#pragma once
#include <QRect>

// Moves a window rectangle into an area: first off the right and bottom
// edges, then off the left and top ones, so a window larger than the area
// keeps its top-left corner visible.
QRect KeepInsideArea(QRect r, const QRect &area);

struct TWindowPlace;
class QWidget;

// Puts a window where the place says (maximised or minimised as stored).
void ApplyWindowPlace(QWidget *window, const TWindowPlace &place);
// The window's place now: its normal bounds and its state.
TWindowPlace CaptureWindowPlace(const QWidget *window);
