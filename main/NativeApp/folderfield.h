#pragma once
// The folder bar's location field: plain single-line text on the palette's canvas colour in a
// rounded rectangle, a 1-point border in the palette's border colour, and the focus outline
// while it has keyboard focus.

#include <QLineEdit>

#include "Appearance/nativepalette.h"

class FolderField : public QLineEdit {
    Q_OBJECT
public:
    explicit FolderField(QWidget* parent = nullptr);

    void setColours(const NativePalette& palette);
    void setCornerRadius(double radius);
    void setControlHeight(int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    NativeRGB canvas_ = NativeRGB::white();
    NativeRGB border_ = NativeRGB::black();
    double radius_ = 7;
};
