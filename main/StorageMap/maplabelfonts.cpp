#include "maplabelfonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

double labelLineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    // Qt's descent is positive, so the whole line is ascent + descent + leading.
    return std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
}

MapLabelFonts MapLabelFonts::forTextSize(double textSize) {
    MapLabelFonts fonts;
    fonts.name = QGuiApplication::font();
    fonts.name.setPointSizeF(textSize);
    // Qt 6.4 offers no switch for tabular digits, so the size label keeps the family and only
    // pins the weight.
    fonts.size = QGuiApplication::font();
    fonts.size.setPointSizeF(std::max(textSize - 3, 12.0));
    fonts.size.setWeight(QFont::Normal);
    fonts.nameLine = labelLineHeight(fonts.name);
    fonts.sizeLine = labelLineHeight(fonts.size);
    return fonts;
}

TileLabels tileLabels(const QRectF& painted, double nameLine, double sizeLine) {
    if (painted.width() < minimumLabelWidth || painted.height() < nameLine + 10) {
        return TileLabels::none;
    }
    if (painted.height() < nameLine + sizeLine + 12) {
        return TileLabels::name;
    }
    return TileLabels::nameAndSize;
}

QRectF nameLabelRect(const QRectF& painted, double nameLine) {
    return QRectF(painted.left() + 5, painted.top() + 4, painted.width() - 10, nameLine);
}

QRectF sizeLabelRect(const QRectF& painted, double nameLine, double sizeLine) {
    return QRectF(painted.left() + 5, painted.top() + nameLine + 6, painted.width() - 10, sizeLine);
}
