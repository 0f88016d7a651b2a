#pragma once
// Text sizes. The design gives sizes in points of a desktop whose point is one logical pixel and
// whose body text is 13 points; Qt turns a point into 96/72 pixels on Linux, so a design size is
// converted here, once for the whole application: `p` points are drawn at
// p × (application font pixel height / 13) pixels. Text then follows the desktop's font setting
// and keeps the design's proportions (17 is about 17 pixels with a 10-point application font).
// Geometry (window sizes, paddings, outline widths) is in logical pixels and not converted.

#include <QFont>

class QWidget;

namespace TypeScale {

// The body text size of the design, in its points.
inline constexpr double bodyPoints = 13;

// The application font's height in pixels: its pixel size, or its point size at the primary
// screen's logical dots per inch (96 without a screen).
double applicationFontPixels();
// A design size in pixels: points × applicationFontPixels() / 13.
double pixels(double designPoints);
// The application font (same family) at a design size, in whole pixels, with `weight`.
QFont font(double designPoints, QFont::Weight weight = QFont::Normal);
// ceil(ascent + descent + leading) of a font (Qt's descent is positive).
double lineHeight(const QFont& font);

// The design's text styles.
QFont body();      // 13 points
QFont headline();  // 13 points, semibold
QFont callout();   // 12 points
QFont caption();   // 10 points
QFont title2();    // 17 points

// Gives `widget` the application font at a design size and remembers the size, so that
// refreshFonts() can convert it again after the application font changed.
void setFont(QWidget& widget, double designPoints, QFont::Weight weight = QFont::Normal);
// Converts again every design size set with setFont() on `root` and its descendants.
void refreshFonts(QWidget& root);

}  // namespace TypeScale

// The two fonts of the map's tile labels and the band they need at the top of a folder tile.
// The model lays the map out with this band and the map draws the labels in it, so both take
// them from here: the name font at the text size, the size font at max(textSize - 3, 12), both
// through the type scale.
struct MapLabelFonts {
    QFont name;
    QFont size;  // the same family, regular weight (Qt 6.4 has no tabular-digit switch)
    double nameLine = 0;
    double sizeLine = 0;

    static MapLabelFonts forTextSize(double textSize);
    // The folder header band: both line heights plus 12.
    double headerHeight() const { return nameLine + sizeLine + 12; }
};
