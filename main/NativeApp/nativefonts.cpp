/*
 * Builds text styles from the application font: design points are rounded to a pixel size, never
 * below 1, and a weight is set.
 */
#include "nativefonts.h"

#include <QApplication>
#include <cmath>

namespace NativeFonts {

QFont system(double points, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
    font.setWeight(weight);
    return font;
}

QFont headline() {
    return system(13, QFont::DemiBold);
}
QFont callout() {
    return system(12);
}
QFont caption() {
    return system(10);
}

}  // namespace NativeFonts
