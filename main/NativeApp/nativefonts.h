#pragma once
// The text styles of the main window. Sizes are given in the design's points, where a point is
// one device-independent pixel; they are turned into pixel sizes of the application font so
// the window keeps its proportions whatever the screen's dots per inch.

#include <QFont>

namespace NativeFonts {

// The application font at `points` design points with the given weight.
QFont system(double points, QFont::Weight weight = QFont::Normal);
// Titles of small groups: 13 points, semibold.
QFont headline();
// Secondary text such as the footer: 12 points.
QFont callout();
// The smallest text, status and hints: 10 points.
QFont caption();

}  // namespace NativeFonts
