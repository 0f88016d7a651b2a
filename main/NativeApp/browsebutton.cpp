/*
 * Paints the Browse button itself: the style's bevel, then the icon and the text at positions the
 * button computes, then the focus frame. sizeHint, iconRect and textRect all use the same content
 * width: icon width, plus iconGap, plus the text's advance.
 */
#include "NativeApp/browsebutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

BrowseButton::BrowseButton(QWidget* parent) : QPushButton(QStringLiteral("Browse…"), parent) {
    setAutoDefault(false);
}

QSize BrowseButton::sizeHint() const {
    // Example: a 16-pixel icon and 50-pixel text give content 16 + 6 + 50 = 72, so the hint is 2 ×
    // 10 + 72 = 92 wide.
    const int content = iconSize().width() + iconGap + fontMetrics().horizontalAdvance(text());
    return QSize(2 * sidePadding + content, QPushButton::sizeHint().height());
}

QRect BrowseButton::iconRect() const {
    const QSize icon = iconSize();
    const int content = icon.width() + iconGap + fontMetrics().horizontalAdvance(text());
    // Icon and text are centred as a group; the max keeps the icon at least sidePadding from the
    // left when the button is narrower than its content.
    const int left = std::max(sidePadding, (width() - content) / 2);
    return QRect(QPoint(left, (height() - icon.height()) / 2), icon);
}

QRect BrowseButton::textRect() const {
    const int left = iconRect().right() + 1 + iconGap;
    // The text runs up to sidePadding from the right edge; clamping at 0 avoids a negative width,
    // and the paint step elides text that does not fit.
    return QRect(left, 0, std::max(0, width() - sidePadding - left), height());
}

void BrowseButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    painter.drawPixmap(iconRect().topLeft(), icon().pixmap(iconSize(), devicePixelRatio(), mode));
    const QRect label = textRect();
    painter.drawItemText(label, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                         fontMetrics().elidedText(text(), Qt::ElideRight, label.width()),
                         QPalette::ButtonText);
    // The focus frame comes from the style's focus rectangle for push buttons, and is drawn only
    // while the button has focus.
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
