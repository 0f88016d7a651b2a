/*
 * Converts design point sizes into pixel fonts scaled by the application font. It stores each
 * widget's design size and weight in dynamic properties, so refreshFonts() can rebuild the fonts
 * after the application font changes.
 */
#include "Appearance/typescale.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace TypeScale {

double applicationFontPixels() {
    const QFont font = QGuiApplication::font();
    // pixelSize() is -1 for a font set in points, so only pixel-sized fonts take this branch. For
    // example, a 10-point font at 96 dpi gives 10 × 96 / 72 ≈ 13.33 pixels.
    if (font.pixelSize() > 0) {
        return font.pixelSize();
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    return font.pointSizeF() * dpi / 72.0;
}

double pixels(double designPoints) {
    return designPoints * applicationFontPixels() / bodyPoints;
}

QFont font(double designPoints, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    // Rounded to whole pixels and kept at least 1, since a pixel size must be positive. With 13.33
    // application pixels, 17 points give 17.44 → 17, and 0 points give 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels(designPoints)))));
    font.setWeight(weight);
    return font;
}

double lineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    return std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
}

QFont body() {
    return font(13);
}
QFont headline() {
    return font(13, QFont::DemiBold);
}
QFont callout() {
    return font(12);
}
QFont caption() {
    return font(10);
}
QFont title2() {
    return font(17);
}

namespace {
constexpr const char* designPointsProperty = "plotmereDesignPoints";
constexpr const char* designWeightProperty = "plotmereDesignWeight";

void applyFont(QWidget& widget) {
    const QVariant points = widget.property(designPointsProperty);
    // A widget never passed to setFont() has no such property and keeps its font.
    if (!points.isValid()) {
        return;
    }
    const QFont wanted =
        font(points.toDouble(), QFont::Weight(widget.property(designWeightProperty).toInt()));
    // Setting the font only when it differs avoids a font change and relayout when nothing would
    // change.
    if (widget.font() != wanted) {
        widget.setFont(wanted);
    }
}
}  // namespace

void setFont(QWidget& widget, double designPoints, QFont::Weight weight) {
    widget.setProperty(designPointsProperty, designPoints);
    widget.setProperty(designWeightProperty, int(weight));
    applyFont(widget);
}

void refreshFonts(QWidget& root) {
    applyFont(root);
    // findChildren searches recursively, so every descendant is visited, not just the direct
    // children.
    for (QWidget* child : root.findChildren<QWidget*>()) {
        applyFont(*child);
    }
}

}  // namespace TypeScale

MapLabelFonts MapLabelFonts::forTextSize(double textSize) {
    MapLabelFonts fonts;
    fonts.name = TypeScale::font(textSize);
    // The size font is 3 points smaller with a floor of 12: 13 gives 12 and 18 gives 15.
    fonts.size = TypeScale::font(std::max(textSize - 3, 12.0));
    fonts.nameLine = TypeScale::lineHeight(fonts.name);
    fonts.sizeLine = TypeScale::lineHeight(fonts.size);
    return fonts;
}
