#pragma once
// Which labels a tile's painted rectangle has room for, and where they go. The fonts and their
// line heights come from the type scale (MapLabelFonts), the same ones the model lays out with.

#include <QRectF>

#include "Appearance/typescale.h"

enum class TileLabels { none, name, nameAndSize };

inline constexpr double minimumLabelWidth = 45;

// none below 45 wide or nameLine + 10 high; the name from there; name and size from
// nameLine + sizeLine + 12 high.
TileLabels tileLabels(const QRectF& painted, double nameLine, double sizeLine);
// Where the name and the size text go inside a painted rectangle.
QRectF nameLabelRect(const QRectF& painted, double nameLine);
QRectF sizeLabelRect(const QRectF& painted, double nameLine, double sizeLine);
