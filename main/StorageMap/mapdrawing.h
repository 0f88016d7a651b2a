#pragma once
// Paints one frame of the storage map: canvas, tiles by depth, kind or change colour, outlines inside each
// painted rectangle (never wider than a quarter of a tiny tile), labels (names cut with an
// ellipsis, sizes whole or not at all), search marks (an outline on matches, a corner on folders
// holding matches), the selection highlight, or the empty-state message. Uses only the
// painter it is given, so the view, grab() and the offscreen checks all draw the same picture.

#include <QRectF>
#include <QString>

#include "Appearance/nativepalette.h"
#include "CoreSession/corerecords.h"
#include "StorageMap/maplabels.h"

class QPainter;

// "Choose a folder to see what takes up space."
QString emptyMapMessage();

// The step of the map of change for an entry's change: new apart; grown or shrunk by the share
// of the larger size that changed (less than a tenth, less than a half, or more); unchanged
// (and no change known, as for aggregate tiles) in the middle.
ChangeShade changeShade(const Boxed<CoreChange>& change);

// What a tile's size label reads: while the frame carries changes, the change ("+3.2 GiB",
// "−512.0 MiB", "new", "no change"), else the size.
const QString& tileSizeText(const CoreEntry& entry);

struct MapDrawing {
    const CoreFrame& frame;
    const MapLabelFonts& fonts;
    double gap = 1;          // visible spacing between tiles
    double borderWidth = 1;  // outline width
    const NativePalette& palette;
    // By kind: files take their kind's fill, folders and aggregate tiles the folder fill. By
    // change: every tile its changeShade's fill.
    TileColouring colouring = TileColouring::depth;

    // Paints what intersects `dirty` inside `bounds` (the view's rectangle, origin top left).
    // Only tiles whose painted rectangle is at least 1 x 1 and meets `dirty` are drawn.
    void paint(QPainter& painter, const QRectF& bounds, const QRectF& dirty) const;
};
