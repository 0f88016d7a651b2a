/*
 * Paints a push button entirely by hand: a rounded accent fill, then black or white text, then the
 * focus outline. Its size is fixed from sizeHint. The width is a constant and the height comes
 * from setControlHeight, so every size change goes through setFixedSize. The setters repaint, and
 * accent and height skip the work when the value is unchanged.
 */
#include "NativeApp/scanbutton.h"

#include <QPainter>

#include "Appearance/typescale.h"
#include "NativeApp/focusoutline.h"

ScanButton::ScanButton(QWidget* parent) : QPushButton(parent) {
    TypeScale::setFont(*this, 13, QFont::Medium);
    // Reached with Tab; a click leaves the focus (and its outline) where it was.
    setFocusPolicy(Qt::TabFocus);
    setAutoDefault(false);
    setDefault(false);
    setFlat(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Starts at 65 × 28.
    setFixedSize(sizeHint());
}

void ScanButton::setAccent(NativeRGB accent) {
    // An unchanged accent skips the repaint.
    if (accent == accent_) {
        return;
    }
    accent_ = accent;
    update();
}

void ScanButton::setCornerRadius(double radius) {
    radius_ = radius;
    update();
}

void ScanButton::setControlHeight(int height) {
    if (height == height_) {
        return;
    }
    height_ = height;
    // A fixed size does not follow sizeHint by itself, so it is set again here.
    setFixedSize(sizeHint());
}

NativeRGB ScanButton::textColour(NativeRGB accent) {
    const NativeRGB black = NativeRGB::black();
    const NativeRGB white = NativeRGB::white();
    // The >= makes a tie pick black.
    return accent.contrast(black) >= accent.contrast(white) ? black : white;
}

QSize ScanButton::sizeHint() const {
    return QSize(buttonWidth, height_);
}

void ScanButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF shape = QRectF(rect());
    // A disabled button keeps its colours but fades, like any other control.
    if (!isEnabled()) {
        // The opacity covers the fill, the pressed overlay and the text that follow.
        painter.setOpacity(0.45);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent_.color());
    painter.drawRoundedRect(shape, radius_, radius_);
    if (isDown()) {
        // While pressed, a translucent black layer (alpha 40 of 255) darkens the same shape.
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(shape, radius_, radius_);
    }
    painter.setPen(textColour(accent_).color());
    painter.setFont(font());
    painter.drawText(shape, Qt::AlignCenter, text());
    // Reset so the focus outline stays at full strength even on a disabled button.
    painter.setOpacity(1);
    paintFocusOutline(painter, shape, radius_, hasFocus());
}
