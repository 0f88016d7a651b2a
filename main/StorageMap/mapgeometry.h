#pragma once
// Where the tiles of a frame are painted and which tile lies under a point. Drawing, hit testing,
// the accessibility rectangles and the offscreen checks all use these, so what the user sees is
// exactly what answers a click.

#include <QPointF>
#include <QRectF>
#include <optional>

#include "CoreSession/corerecords.h"

// The part of a tile that is painted: its rectangle inset by gap / 2 on every side. A gap larger
// than the tile gives an empty (or negative) rectangle, which draws and hits nothing.
QRectF paintedRect(const CoreTile& tile, double gap);

// The deepest entry under `point`: the last tile in drawing order that is not an aggregate and
// whose painted rectangle contains the point. Nothing in the gaps between tiles.
std::optional<qsizetype> hitTileIndex(const CoreFrame& frame, double gap, QPointF point);

// The tile that carries the selection highlight: the first tile that is not an aggregate and
// whose trail equals the selection's. Nothing without a selection or when the selected entry has
// no tile (a zero-size entry, say).
std::optional<qsizetype> selectedTileIndex(const CoreFrame& frame);

// The first tile (aggregates included) whose entry has `trail`.
std::optional<qsizetype> firstTileIndexFor(const CoreFrame& frame, const QList<qint64>& trail);
