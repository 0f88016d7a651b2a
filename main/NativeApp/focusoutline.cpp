/*
 * Paints the keyboard-focus ring as two strokes inside a rounded rectangle: 3-wide black first,
 * then 1-wide white on the same centre path, so white runs through the middle of the black.
 * Painter state is saved and restored so antialiasing and the pen do not leak to the caller.
 */
#include "NativeApp/focusoutline.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace {

// A border of `width` drawn entirely inside `rect`.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, double width, const QColor& colour) {
    // A pen is centred on its path, so insetting by half the width keeps the stroke inside rect.
    // The radius shrinks by the same amount to stay concentric; width 3 insets 1.5.
    const double half = width / 2;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, std::max(0.0, radius - half), std::max(0.0, radius - half));
}

}  // namespace

void paintFocusOutline(QPainter& painter, const QRectF& rect, double radius, bool focused) {
    if (!focused) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    strokeInside(painter, rect, radius, 3, Qt::black);
    strokeInside(painter, rect, radius, 1, Qt::white);
    painter.restore();
}
