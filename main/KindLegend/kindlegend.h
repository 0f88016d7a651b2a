#pragma once
// The legend under the map while tiles are coloured by kind: a swatch, the kind's name and its
// share of the viewed folder for every kind the folder holds, largest first ("Video 62.0% ·
// 12.3 GiB"), then what the folders themselves take, wrapped over as many lines as the width needs.
// While comparing it is the legend of the map of change instead: the shrunk steps, unchanged, the
// grown steps and new. Hidden otherwise. Screen readers read it as one text.

#include <QStringList>
#include <QWidget>

#include "Appearance/nativepalette.h"
#include "CoreSession/corerecords.h"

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Item {
        QList<NativeRGB> fills;  // one swatch each
        QString text;
    };
    void showItems(const QList<Item>& items, const NativePalette& palette, const QString& description);
    // Lays the items out in `width`; the rectangles of their swatches and texts.
    int layOut(int width, QList<QRect>* swatches, QList<QRect>* labels) const;

    QList<Item> items_;
    NativePalette palette_;
};
