#pragma once
// Paints one frame of the storage map: canvas, tiles by depth or kind colour, outlines inside each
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

struct MapDrawing {
    const CoreFrame& frame;
    const MapLabelFonts& fonts;
    double gap = 1;          // visible spacing between tiles
    double borderWidth = 1;  // outline width
    const NativePalette& palette;
    // By kind: files take their kind's fill, folders and aggregate tiles the folder fill.
    TileColouring colouring = TileColouring::depth;

    // Paints what intersects `dirty` inside `bounds` (the view's rectangle, origin top left).
    // Only tiles whose painted rectangle is at least 1 x 1 and meets `dirty` are drawn.
    void paint(QPainter& painter, const QRectF& bounds, const QRectF& dirty) const;
};
