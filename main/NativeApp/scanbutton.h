#pragma once
// The folder bar's Scan / Cancel button: filled with the palette's accent colour in a rounded
// rectangle, its text black or white (whichever reads better on the accent). The fill is its
// only decoration, painted the same in active and inactive windows.

#include <QPushButton>

#include "Appearance/nativergb.h"

class ScanButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int buttonWidth = 65;

    explicit ScanButton(QWidget* parent = nullptr);

    void setAccent(NativeRGB accent);
    NativeRGB accent() const { return accent_; }
    void setCornerRadius(double radius);
    // The density's height of the field and the button.
    void setControlHeight(int height);

    // Black or white, whichever has the higher contrast with `accent`; black on a tie.
    static NativeRGB textColour(NativeRGB accent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NativeRGB accent_;
    double radius_ = 7;
    int height_ = 28;
};
