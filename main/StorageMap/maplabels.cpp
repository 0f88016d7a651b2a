#include "StorageMap/maplabels.h"

TileLabels tileLabels(const QRectF& painted, double nameLine, double sizeLine) {
    if (painted.width() < minimumLabelWidth || painted.height() < nameLine + 10) {
        return TileLabels::none;
    }
    // With nameLine 20 and sizeLine 16, heights from 30 up to just under 48 show only the name.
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
