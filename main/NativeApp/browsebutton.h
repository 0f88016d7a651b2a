#pragma once
// The folder bar's "Browse…" button: the style's button with its icon and text laid out by
// the button itself, with room between the icon and the text and between the text and the
// button's edges, which the style's own push button label leaves tight at small sizes.

#include <QPushButton>

class BrowseButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int sidePadding = 10;  // between the edges and the icon or text
    static constexpr int iconGap = 6;       // between the icon and the text

    explicit BrowseButton(QWidget* parent = nullptr);

    // Where the icon and the text are drawn for the current size, font and icon size.
    QRect iconRect() const;
    QRect textRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
