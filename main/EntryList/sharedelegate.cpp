/*
 * Paints the Share cell in two passes. First the style draws the background and selection with the
 * text removed. Then a fixed 60-pixel outlined track is filled in proportion to shareRole, with
 * the percentage right-aligned beside it. sizeHint reserves width for the track and the widest
 * percentage.
 */
#include "EntryList/sharedelegate.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "EntryList/entrytablemodel.h"

namespace {
constexpr int barWidth = 60;
constexpr int spacing = 6;
}  // namespace

void ShareDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // Clearing the text keeps the style from drawing the percentage a second time under the bar.
    item.text.clear();
    const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    const QRect cell = option.rect.adjusted(4, 0, -4, 0);
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QColor ink = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // A column too narrow for the bar and the percentage keeps the percentage whole.
    if (cell.width() < barWidth + spacing + option.fontMetrics.horizontalAdvance(text)) {
        painter->save();
        painter->setPen(ink);
        painter->drawText(cell, Qt::AlignRight | Qt::AlignVCenter, text);
        painter->restore();
        return;
    }
    // Clamped so no value draws outside the track.
    const double share = std::clamp(index.data(EntryTableModel::shareRole).toDouble(), 0.0, 1.0);
    const QRect track(cell.left(), cell.center().y() - 4, barWidth, 8);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(ink);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(track.adjusted(0, 0, -1, -1));
    // The fill covers the track's inside, its width less the two border pixels. A share of 0.5
    // fills round(0.5 × 58) = 29 pixels, and a share too small to round to one pixel draws no
    // fill.
    const int filled = int(std::round(share * (track.width() - 2)));
    if (filled > 0) {
        painter->fillRect(QRect(track.left() + 1, track.top() + 1, filled, track.height() - 2), ink);
    }
    const QRect textRect(track.right() + spacing, cell.top(), cell.right() - track.right() - spacing,
                         cell.height());
    painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, text);
    painter->restore();
}

QSize ShareDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(
        std::max(size.width(),
                 barWidth + spacing + option.fontMetrics.horizontalAdvance(QStringLiteral("100.0%")) + 8));
    return size;
}
