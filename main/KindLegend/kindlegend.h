#pragma once
// The legend under the map while tiles are coloured by kind: a swatch, the kind's name and its
// share of the viewed folder for every kind the folder holds, largest first ("Video 62.0% ·
// 12.3 GiB"), then what the folders themselves take, wrapped over as many lines as the width needs.
// While comparing it is the legend of the map of change instead: the shrunk steps, unchanged, the
// grown steps and new. Hidden otherwise. Screen readers read it as one text.
//
// An entry is shown whole or not at all. When the entries need more lines than the height
// budget allows (a small window), the legend is one line of the entries that fit and a
// "+N more" button that opens the whole legend as a menu.

#include <QStringList>
#include <QWidget>

#include "Appearance/nativepalette.h"
#include "CoreSession/corerecords.h"

class QToolButton;

class KindLegend : public QWidget {
    Q_OBJECT
public:
    explicit KindLegend(QWidget* parent = nullptr);

    // The entries shown, in order: "Images 45.0% · 1.2 GiB".
    QStringList texts() const;
    // Shows `legend` (the frame's) when `shown`, in the map's colours.
    void present(const std::optional<CoreLegend>& legend, bool shown, const NativePalette& palette);
    // Shows the legend of the map of change in `palette` (made for colouring by change).
    void presentChanges(const NativePalette& palette);

    // The tallest the legend may be; more entries than fit go behind the "+N more" button.
    void setHeightBudget(int pixels);
    // The entries shown on the legend itself (the rest are behind the button).
    int shownCount() const;
    // The "+N more" button, hidden while every entry is shown.
    QToolButton* moreButton() const { return more_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item {
        QList<NativeRGB> fills;  // one swatch each
        QString text;
    };
    struct Layout {
        QList<QRect> swatches;  // of the entries shown, in order
        QList<QRect> labels;
        QRect more;  // the button's place; empty while every entry is shown
        int height = 0;
    };
    void showItems(const QList<Item>& items, const NativePalette& palette, const QString& description);
    // Lays the items out in `width`: wrapped over the lines the budget allows, or else one
    // line of those that fit whole and the button.
    Layout layOut(int width) const;
    void placeMoreButton();
    void showWholeLegend();

    QList<Item> items_;
    NativePalette palette_;
    int heightBudget_ = QWIDGETSIZE_MAX;
    QToolButton* more_;
};
