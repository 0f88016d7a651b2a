#pragma once
// The keyboard-focus marker of the folder field and the Scan button: a 3-point black border
// inside a rounded rectangle and, over it, a 1-point white border in the same shape. The same
// black-and-white pairing marks the selected tile on the map, so it reads on any colour.

#include <QRectF>

class QPainter;

// Draws the outline inside `rect` with corner radius `radius`; does nothing when `focused` is
// false.
void paintFocusOutline(QPainter& painter, const QRectF& rect, double radius, bool focused);
