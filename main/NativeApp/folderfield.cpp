/*
 * A frameless line edit that draws its own look. setColours stores the canvas and border colours
 * and makes the style's base transparent. paintEvent fills a rounded rectangle with the canvas,
 * lets QLineEdit draw the text over it, then strokes the border and the focus outline. Focus
 * changes trigger a repaint so the outline follows hasFocus().
 */
#include "NativeApp/folderfield.h"

#include <QPainter>

#include "Appearance/typescale.h"
#include "NativeApp/focusoutline.h"

FolderField::FolderField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    TypeScale::setFont(*this, 14);
    setTextMargins(8, 0, 8, 0);
    setPlaceholderText(QStringLiteral("Folder or volume"));
    setAccessibleName(QStringLiteral("Folder or volume"));
    setClearButtonEnabled(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(28);
}

void FolderField::setColours(const NativePalette& colours) {
    canvas_ = colours.canvas;
    border_ = colours.border;
    QPalette p = palette();
    // The field paints its own rounded fill; the style's rectangular one stays transparent.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, Qt::transparent);
        p.setColor(group, QPalette::Text, colours.text.color());
        QColor placeholder = colours.text.color();
        // The placeholder is the text colour at 55% opacity, set in all three colour groups.
        placeholder.setAlphaF(0.55);
        p.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    if (p != palette()) {
        setPalette(p);
    }
    update();
}

void FolderField::setCornerRadius(double radius) {
    radius_ = radius;
    update();
}

void FolderField::setControlHeight(int height) {
    // Only applied when the current height or the minimum differs from the requested height.
    if (height != this->height() || minimumHeight() != height) {
        setFixedHeight(height);
    }
}

void FolderField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(canvas_.color());
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF shape = QRectF(rect());
    painter.setPen(QPen(border_.color(), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel, and the radius with it, so the 1-pixel stroke lands on whole pixels
    // inside the fill's edge.
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius_ - 0.5, radius_ - 0.5);
    paintFocusOutline(painter, shape, radius_, hasFocus());
}

void FolderField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    update();
}

void FolderField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    update();
}
