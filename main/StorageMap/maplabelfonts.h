#pragma once
// The two fonts of the tile labels and their line heights. The size font is never smaller than
// 12 points, and the two line heights plus 12 make the folder header band the core leaves free,
// so a folder's labels sit exactly above its nested tiles.

#include <QFont>
#include <QRectF>

struct MapLabelFonts {
    QFont name;           // the application font at the text size
    QFont size;           // the same family, regular weight, at max(textSize - 3, 12)
    double nameLine = 0;  // ceil(ascent + descent + leading) of `name`
    double sizeLine = 0;  // the same for `size`

    static MapLabelFonts forTextSize(double textSize);
};

// ceil(ascent + descent + leading) of the font on the screen.
double labelLineHeight(const QFont& font);

// Which labels a tile's painted rectangle has room for.
enum class TileLabels { none, name, nameAndSize };

inline constexpr double minimumLabelWidth = 45;

// none below 45 wide or nameLine + 10 high; the name from there; name and size from
// nameLine + sizeLine + 12 high.
TileLabels tileLabels(const QRectF& painted, double nameLine, double sizeLine);
// Where the name and the size text go inside a painted rectangle.
QRectF nameLabelRect(const QRectF& painted, double nameLine);
QRectF sizeLabelRect(const QRectF& painted, double nameLine, double sizeLine);
