#pragma once
// Draws the Share column: an outlined bar filled as far as the entry's share of the folder, in
// the row's text colour (so it reads on the selection too), with the percentage beside it.

#include <QStyledItemDelegate>

class ShareDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
