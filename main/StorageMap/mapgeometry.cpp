#include "StorageMap/mapgeometry.h"

QRectF paintedRect(const CoreTile& tile, double gap) {
    const double inset = gap / 2;
    return tile.rect().adjusted(inset, inset, -inset, -inset);
}

namespace {

// QRectF::contains treats the right and bottom edges as inside; half-open bounds keep two
// touching tiles (gap 0) from both claiming the shared edge, the later one winning as on top.
bool containsPoint(const QRectF& rect, QPointF point) {
    return rect.width() > 0 && rect.height() > 0 && point.x() >= rect.left() && point.x() < rect.right() &&
           point.y() >= rect.top() && point.y() < rect.bottom();
}

}  // namespace

std::optional<qsizetype> hitTileIndex(const CoreFrame& frame, double gap, QPointF point) {
    for (qsizetype i = frame.tiles.size() - 1; i >= 0; --i) {
        const CoreTile& tile = frame.tiles[i];
        if (!tile.aggregate && containsPoint(paintedRect(tile, gap), point)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<qsizetype> selectedTileIndex(const CoreFrame& frame) {
    if (!frame.selection) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < frame.tiles.size(); ++i) {
        const CoreTile& tile = frame.tiles[i];
        if (!tile.aggregate && tile.entry.trail == frame.selection->trail) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<qsizetype> firstTileIndexFor(const CoreFrame& frame, const QList<qint64>& trail) {
    for (qsizetype i = 0; i < frame.tiles.size(); ++i) {
        if (frame.tiles[i].entry.trail == trail) {
            return i;
        }
    }
    return std::nullopt;
}
