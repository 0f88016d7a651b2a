#include "StorageMap/mapdrawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <array>

#include "StorageMap/mapgeometry.h"

QString emptyMapMessage() {
    return QStringLiteral("Choose a folder to see what takes up space.");
}

ChangeShade changeShade(const Boxed<CoreChange>& change) {
    if (!change) {
        return ChangeShade::same;
    }
    switch (change->status) {
        case CoreChange::Status::fresh:
            return ChangeShade::fresh;
        case CoreChange::Status::same:
        case CoreChange::Status::gone:
            return ChangeShade::same;
        case CoreChange::Status::grown:
        case CoreChange::Status::shrunk:
            break;
    }
    const std::uint64_t larger = std::max(change->then.value_or(0), change->now.value_or(0));
    const double moved = change->change < 0 ? -double(change->change) : double(change->change);
    const double share = larger == 0 ? 0 : moved / double(larger);
    const int step = share < 0.1 ? 0 : share < 0.5 ? 1 : 2;
    if (change->status == CoreChange::Status::grown) {
        return std::array{ChangeShade::grownLess, ChangeShade::grownMore, ChangeShade::grownMost}[step];
    }
    return std::array{ChangeShade::shrunkLess, ChangeShade::shrunkMore, ChangeShade::shrunkMost}[step];
}

const QString& tileSizeText(const CoreEntry& entry) {
    return entry.change && !entry.change->text.isEmpty() ? entry.change->text : entry.size;
}

namespace {

constexpr int labelFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

// Labels never wrap and never leave their rectangle: a text too wide ends in an ellipsis.
void drawLabel(QPainter& painter, const QFont& font, const QRectF& rect, const QString& text,
               int flags = labelFlags) {
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.drawText(rect, flags, metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

// The outline lies inside `rect` and takes at most a quarter of its smaller side from each
// edge, so a tile too small for the whole width still shows its depth colour in the middle.
void strokeInside(QPainter& painter, const QRectF& rect, double wanted, const QColor& colour) {
    const double width = std::min(wanted, std::min(rect.width(), rect.height()) / 4);
    if (width <= 0) {
        return;
    }
    const QRectF path = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(path);
}

void drawMatchCorner(QPainter& painter, const QRectF& rect, const QColor& colour) {
    const double side = std::min({10.0, rect.width() / 2, rect.height() / 2});
    if (side < 3) {
        return;
    }
    const QPointF corner = rect.topRight();
    const QPointF points[] = {corner, corner - QPointF(side, 0), corner + QPointF(0, side)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(points, 3);
    painter.setBrush(Qt::NoBrush);
}

void drawEmptyState(QPainter& painter, const QRectF& bounds, const QColor& text) {
    const QFont font = TypeScale::font(20);
    const double vertical = std::max(bounds.height() / 2 - 15, 30.0);
    const QRectF band = bounds.adjusted(30, vertical, -30, -vertical);
    painter.setPen(text);
    drawLabel(painter, font, band, emptyMapMessage(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
}

}  // namespace

void MapDrawing::paint(QPainter& painter, const QRectF& bounds, const QRectF& dirty) const {
    painter.save();
    painter.setClipRect(bounds, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(dirty, palette.canvas.color());

    if (frame.path.isEmpty()) {
        drawEmptyState(painter, bounds, palette.text.color());
        painter.restore();
        return;
    }

    const QColor text = palette.text.color();
    const QFontMetricsF sizeMetrics(fonts.size);
    const QColor border = palette.border.color();
    const auto colours = palette.tiles.size();
    const auto fillOf = [&](const CoreTile& tile) {
        if (colouring == TileColouring::change) {
            return palette.change(changeShade(tile.entry.change));
        }
        if (colouring == TileColouring::kind) {
            const int kind = tile.entry.folder || tile.aggregate ? -1 : coreKindIndex(tile.entry.kind);
            return kind < 0 ? palette.folder : palette.kinds[std::size_t(kind)];
        }
        // Depths are never negative (the layout counts nesting from zero).
        return palette.tiles[std::size_t(tile.depth) % colours];
    };
    for (const CoreTile& tile : frame.tiles) {
        const QRectF r = paintedRect(tile, gap);
        if (r.width() < 1 || r.height() < 1 || !r.intersects(dirty)) {
            continue;
        }
        painter.fillRect(r, fillOf(tile).color());
        strokeInside(painter, r, borderWidth, border);
        // Search marks use the label colour, whose contrast with every fill is guaranteed: a
        // thick outline on a match, a corner triangle on a folder holding matches.
        if (tile.entry.match) {
            strokeInside(painter, r, 3, text);
        } else if (tile.entry.containsMatch) {
            drawMatchCorner(painter, r, text);
        }

        const TileLabels labels = tileLabels(r, fonts.nameLine, fonts.sizeLine);
        if (labels == TileLabels::none) {
            continue;
        }
        painter.setPen(text);
        drawLabel(painter, fonts.name, nameLabelRect(r, fonts.nameLine), tile.entry.name);
        // A size is drawn whole or not at all: "976…" would read as another number. The tooltip
        // still gives it in full.
        const QRectF sizeRect = sizeLabelRect(r, fonts.nameLine, fonts.sizeLine);
        const QString& sizeText = tileSizeText(tile.entry);
        if (labels == TileLabels::nameAndSize &&
            sizeMetrics.horizontalAdvance(sizeText) <= sizeRect.width()) {
            painter.setFont(fonts.size);
            painter.drawText(sizeRect, labelFlags, sizeText);
        }
    }

    // Drawn after every tile so nothing covers it: a white line centred on a black band reads on
    // every tile colour.
    if (const auto selected = selectedTileIndex(frame)) {
        const QRectF s = paintedRect(frame.tiles[*selected], gap).adjusted(1.5, 1.5, -1.5, -1.5);
        if (s.width() > 3 && s.height() > 3) {
            painter.setBrush(Qt::NoBrush);
            QPen band(Qt::black, 3);
            band.setJoinStyle(Qt::MiterJoin);
            painter.setPen(band);
            painter.drawRect(s);
            QPen line(Qt::white, 1);
            line.setJoinStyle(Qt::MiterJoin);
            painter.setPen(line);
            painter.drawRect(s);
        }
    }
    painter.restore();
}
