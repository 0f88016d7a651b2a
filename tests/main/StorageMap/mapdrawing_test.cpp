// Drawing and geometry on hand-made frames, painted into images: what lands on which pixel.
#include "StorageMap/mapdrawing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "StorageMap/mapgeometry.h"
#include "StorageMap/maplabels.h"

namespace {

// Builds an entry named name under /scan with the size text "1.0 KiB". The trail identifies the
// entry, and {0, 0} sits under {0} in the hit-testing test.
CoreEntry entry(QString name, QList<qint64> trail, bool folder = false) {
    return CoreEntry{std::move(trail),          name,   QStringLiteral("/scan/") + name,
                     QStringLiteral("1.0 KiB"), folder, true};
}

// Places an entry's tile at rect with a depth, 1 by default. Aggregate tiles are the ones hit
// testing, selection and highlighting pass over in the tests below.
CoreTile tile(QString name, QList<qint64> trail, QRectF rect, qint64 depth = 1, bool aggregate = false) {
    return CoreTile{entry(std::move(name), std::move(trail)),
                    rect.x(),
                    rect.y(),
                    rect.width(),
                    rect.height(),
                    depth,
                    aggregate};
}

// A frame at the /scan root whose entry list holds the entries of its non-aggregate tiles, in tile
// order.
CoreFrame frameWith(QList<CoreTile> tiles) {
    CoreFrame frame;
    frame.rootPath = QStringLiteral("/scan");
    frame.path = QStringLiteral("/scan");
    frame.size = QStringLiteral("9.0 KiB");
    frame.tiles = std::move(tiles);
    for (const CoreTile& t : frame.tiles) {
        if (!t.aggregate) {
            frame.entries.append(t.entry);
        }
    }
    return frame;
}

// The image is filled with this colour before painting, so pixels the drawing never touched can be
// told apart.
const QColor marker(255, 0, 255);

// Holds every drawing input with defaults, so each test sets only what it checks. fonts is
// computed from textSize when the canvas is made, so changing textSize afterwards does not change
// the fonts, and frame is held by reference, so it must outlive the canvas.
struct Canvas {
    const CoreFrame& frame;
    double gap = 1;
    double border = 0.75;
    double textSize = 17;
    NativePalette palette = NativePalette::make(NativeVisuals{}, false, false);
    MapLabelFonts fonts = MapLabelFonts::forTextSize(textSize);
    TileColouring colouring = TileColouring::depth;

    // Paints the whole image unless a dirty rectangle limits what is repainted, and always starts
    // from the marker fill.
    QImage paint(QSize size = QSize(400, 300), std::optional<QRectF> dirty = std::nullopt) const {
        QImage image(size, QImage::Format_RGB32);
        image.fill(marker);
        QPainter painter(&image);
        MapDrawing{frame, fonts, gap, border, palette, colouring}.paint(
            painter, QRectF(QPointF(), QSizeF(size)), dirty.value_or(QRectF(QPointF(), QSizeF(size))));
        return image;
    }
};

QColor at(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Whether any pixel inside `rect` differs from `colour`.
bool anyPixelOtherThan(const QImage& image, QRect rect, const QColor& colour) {
    // Clipping keeps every pixelColor call inside the image, and when the clipped rectangle is
    // empty the loops never run and the result is false.
    rect = rect.intersected(image.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixelColor(x, y) != colour) {
                return true;
            }
        }
    }
    return false;
}

TEST(MapGeometry, PaintedRectInsetsByHalfTheGap) {
    const CoreTile t = tile(QStringLiteral("a"), {0}, QRectF(10, 20, 100, 50));
    // Half the gap comes off each side: gap 1 moves the origin by 0.5 and makes each dimension 1
    // smaller, and gap 4 gives 10 + 2 = 12 and 100 − 4 = 96.
    EXPECT_EQ(paintedRect(t, 0), QRectF(10, 20, 100, 50));
    EXPECT_EQ(paintedRect(t, 1), QRectF(10.5, 20.5, 99, 49));
    EXPECT_EQ(paintedRect(t, 4), QRectF(12, 22, 96, 46));
}

TEST(MapGeometry, HitTestingPrefersTheDeepestNonAggregateTile) {
    // A folder tile holding a nested file tile and an aggregate tile; a sibling beside it.
    CoreTile folder = tile(QStringLiteral("folder"), {0}, QRectF(0, 0, 200, 200), 1);
    folder.entry.folder = true;
    // The tile indices are 0 for the folder, 1 for the nested file, 2 for the aggregate and 3 for
    // the sibling.
    const CoreFrame frame =
        frameWith({folder, tile(QStringLiteral("nested"), {0, 0}, QRectF(0, 50, 100, 150), 2),
                   tile(QStringLiteral("3 smaller items"), {0}, QRectF(100, 50, 100, 150), 2, true),
                   tile(QStringLiteral("sibling"), {1}, QRectF(200, 0, 100, 200), 1)});
    struct Case {
        QPointF point;
        double gap;
        std::optional<qsizetype> expected;
    };
    // Worked for the gap case: with gap 1 the folder's painted rectangle ends at 199.5 and the
    // sibling's starts at 200.5, so 200.2 hits neither, while with gap 0 both share x = 200.
    const Case cases[] = {
        {{50, 10}, 1, 0},                 // the folder's header band
        {{50, 100}, 1, 1},                // the nested file wins over its folder
        {{150, 100}, 1, 0},               // the aggregate is never hit: its folder answers
        {{250, 100}, 1, 3},               // the sibling
        {{200.2, 100}, 1, std::nullopt},  // the gap between folder and sibling
        {{200.2, 100}, 0, 3},             // no gap: the shared edge belongs to the later tile
        {{199.9, 100}, 0, 0},
        {{350, 100}, 1, std::nullopt},  // outside every tile
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hitTileIndex(frame, c.gap, c.point), c.expected)
            << c.point.x() << "," << c.point.y() << " gap " << c.gap;
    }
}

TEST(MapGeometry, SelectedTileIsTheFirstNonAggregateTileWithTheTrail) {
    CoreFrame frame = frameWith({tile(QStringLiteral("agg"), {0}, QRectF(0, 0, 50, 50), 1, true),
                                 tile(QStringLiteral("a"), {0}, QRectF(50, 0, 50, 50)),
                                 tile(QStringLiteral("b"), {1}, QRectF(100, 0, 50, 50))});
    // Without a selection there is no selected tile.
    EXPECT_EQ(selectedTileIndex(frame), std::nullopt);
    frame.selection = frame.tiles[1].entry;
    // The aggregate at index 0 shares trail {0}, and selection skips it for the file at index 1,
    // while firstTileIndexFor takes the aggregate.
    EXPECT_EQ(selectedTileIndex(frame), 1);
    EXPECT_EQ(firstTileIndexFor(frame, {0}), 0) << "the menu anchor takes any first tile";
    // Trail {7} matches no tile, the case of an entry too small to have one.
    frame.selection = entry(QStringLiteral("zero"), {7});
    EXPECT_EQ(selectedTileIndex(frame), std::nullopt) << "a zero-size entry has no tile";
}

TEST(MapLabels, ThresholdsFollowTheLineHeights) {
    const double n = 20;
    const double s = 16;
    struct Case {
        double w;
        double h;
        TileLabels expected;
    };
    // With n = 20 and s = 16: a width below 45 shows nothing, a name needs a height of n + 10 =
    // 30, and a name with its size needs n + s + 12 = 48.
    const Case cases[] = {
        {44, 200, TileLabels::none},          {44.9, 200, TileLabels::none},
        {45, n + 9.9, TileLabels::none},      {45, n + 10, TileLabels::name},
        {45, n + s + 11.9, TileLabels::name}, {45, n + s + 12, TileLabels::nameAndSize},
        {300, 300, TileLabels::nameAndSize},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tileLabels(QRectF(3, 4, c.w, c.h), n, s), c.expected) << c.w << " x " << c.h;
    }
    // The name rectangle is inset 5 on each side and 4 from the top, giving (15, 24, 90, 20), and
    // the size rectangle starts n + 6 below the tile's top, at 20 + 20 + 6 = 46.
    EXPECT_EQ(nameLabelRect(QRectF(10, 20, 100, 80), n), QRectF(15, 24, 90, n));
    EXPECT_EQ(sizeLabelRect(QRectF(10, 20, 100, 80), n, s), QRectF(15, 20 + n + 6, 90, s));
}

// Labels drawn (or not) for tiles right at the thresholds, checked on the pixels: text pixels in
// the name and size rectangles, nothing but fill elsewhere inside the tile.
TEST(MapDrawingPixels, LabelsAppearExactlyAtTheThresholds) {
    // The real fonts for text size 17 supply the line heights, so the thresholds tested are the
    // ones drawing actually uses.
    const MapLabelFonts fonts = MapLabelFonts::forTextSize(17);
    const double n = fonts.nameLine;
    const double s = fonts.sizeLine;
    struct Case {
        double w;
        double h;
        bool name;
        bool size;
    };
    const Case cases[] = {
        {44, n + s + 20, false, false}, {45, n + 9, false, false},    {45, n + 10, true, false},
        {45, n + s + 11, true, false},  {45, n + s + 12, true, true}, {120, n + s + 30, true, true},
    };
    for (const Case& c : cases) {
        // Gap 0 keeps the painted rectangle equal to the tile; a short size fits every width.
        CoreFrame frame = frameWith({tile(QStringLiteral("WWWWWWWW"), {0}, QRectF(20, 20, c.w, c.h), 0)});
        frame.tiles[0].entry.size = QStringLiteral("1 B");
        Canvas canvas{frame};
        canvas.gap = 0;
        const QImage image = canvas.paint();
        const QColor fill = canvas.palette.tiles[0].color();
        const QRectF painted(20, 20, c.w, c.h);
        // Inside the outline only: a label rectangle may reach past a low tile.
        const QRect interior = painted.adjusted(2, 2, -2, -2).toRect();
        // Each label area is clipped to the interior, so a label rectangle that runs past a low
        // tile only counts where it overlaps the tile.
        const QRect nameArea = nameLabelRect(painted, n).toRect().intersected(interior);
        const QRect sizeArea = sizeLabelRect(painted, n, s).toRect().intersected(interior);
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(anyPixelOtherThan(image, nameArea, fill), c.name);
        EXPECT_EQ(anyPixelOtherThan(image, sizeArea, fill), c.size);
        EXPECT_FALSE(
            anyPixelOtherThan(image, QRect(interior.left(), int(20 + n + s + 12), interior.width(), 0), fill))
            << "nothing drawn below the label band";
    }
}

// A size is a number: drawn whole or not at all, never "976…"; and so is a change, which takes
// the size's place while comparing (the tooltip gives both in full).
TEST(MapDrawingPixels, SizesAndChangesAreDrawnWholeOrNotAtAll) {
    const MapLabelFonts fonts = MapLabelFonts::forTextSize(17);
    for (const bool change : {false, true}) {
        const QString size = change ? QStringLiteral("−976.6 MiB") : QStringLiteral("976.6 MiB");
        const double sizeWidth = QFontMetricsF(fonts.size).horizontalAdvance(size);
        const double height = fonts.nameLine + fonts.sizeLine + 20;
        // The widths sit around the fit rule fits = width − 10 ≥ sizeWidth: sizeWidth + 10 fits,
        // one point less does not, and 45 is the narrowest labelled width.
        for (const double width : {sizeWidth + 10, sizeWidth + 9, 45.0}) {
            CoreFrame frame = frameWith({tile(QStringLiteral("n"), {0}, QRectF(0, 0, width, height), 0)});
            if (change) {
                // The size text is set to "1 B" so that any long text on the size line can only
                // come from the change.
                frame.tiles[0].entry.size = QStringLiteral("1 B");
                frame.tiles[0].entry.change =
                    CoreChange{CoreChange::Status::shrunk, 1024000001, 1, -1024000000, size};
            } else {
                frame.tiles[0].entry.size = size;
            }
            Canvas canvas{frame};
            canvas.gap = 0;
            const QImage image = canvas.paint();
            const QRectF painted(0, 0, width, height);
            const QRect sizeArea = sizeLabelRect(painted, fonts.nameLine, fonts.sizeLine)
                                       .toRect()
                                       .intersected(QRect(2, 2, int(width) - 4, 300));
            const bool fits = width - 10 >= sizeWidth;
            EXPECT_EQ(anyPixelOtherThan(image, sizeArea, canvas.palette.tiles[0].color()), fits) << width;
            // The name rectangle loses its last two columns, which keeps the check off the right
            // outline.
            EXPECT_TRUE(anyPixelOtherThan(
                image, nameLabelRect(painted, fonts.nameLine).toRect().adjusted(0, 0, -2, 0),
                canvas.palette.tiles[0].color()))
                << "the name alone stays";
            // entry.label() still holds the full text for the tooltip, even when the tile drops
            // it.
            EXPECT_TRUE(frame.tiles[0].entry.label().contains(size)) << "the tooltip has it in full";
        }
    }
}

TEST(MapDrawingPixels, LongNamesStayInsideTheirTile) {
    // The long name is cut to its 80-point tile, so the 40-point neighbour, too narrow for labels,
    // shows nothing but its own fill inside its outline.
    const CoreFrame frame =
        frameWith({tile(QStringLiteral("An exceptionally long file name that never fits.bin"), {0},
                        QRectF(0, 0, 80, 100), 0),
                   tile(QStringLiteral("right"), {1}, QRectF(80, 0, 40, 100), 1)});
    Canvas canvas{frame};
    canvas.gap = 0;
    const QImage image = canvas.paint();
    // The neighbour is too narrow for labels, so it shows only its fill inside its outline.
    EXPECT_FALSE(anyPixelOtherThan(image, QRect(82, 2, 36, 96), canvas.palette.tiles[1].color()));
    // The name was drawn, cut short, in its own tile.
    EXPECT_TRUE(anyPixelOtherThan(image, QRect(5, 5, 70, 20), canvas.palette.tiles[0].color()));
}

// The highlight is a white line centred on a black band, drawn 1.5 points inside the painted
// rectangle: with integral tiles the pixels read black, white, black, then the tile.
TEST(MapDrawingPixels, SelectionIsBlackThenWhiteInsideThePaintedRect) {
    for (const double gap : {0.0, 2.0}) {
        CoreFrame frame = frameWith({tile(QStringLiteral("a"), {0}, QRectF(10, 10, 100, 80), 2),
                                     tile(QStringLiteral("b"), {1}, QRectF(110, 10, 100, 80), 3)});
        frame.selection = frame.tiles[1].entry;
        Canvas canvas{frame};
        canvas.gap = gap;
        const QImage image = canvas.paint();
        // Worked for gap 2: the painted rectangle starts at 110 + 1 = 111, so columns 111, 112 and
        // 113 read black, white, black, and 114 shows the depth-3 fill.
        const int left = 110 + int(gap / 2);  // first painted column of the selected tile
        const int middle = 10 + 75;           // below the labels
        SCOPED_TRACE(testing::Message() << "gap " << gap);
        EXPECT_EQ(at(image, left, middle), QColor(Qt::black));
        EXPECT_EQ(at(image, left + 1, middle), QColor(Qt::white));
        EXPECT_EQ(at(image, left + 2, middle), QColor(Qt::black));
        EXPECT_EQ(at(image, left + 3, middle), canvas.palette.tiles[3].color());
        // On the right the white line sits 2 columns inside the painted edge, at 210 − 1 − 2 = 207
        // for gap 2.
        EXPECT_EQ(at(image, 210 - int(gap / 2) - 2, middle), QColor(Qt::white)) << "right edge";
        // The unselected tile keeps its own colour and outline.
        EXPECT_EQ(at(image, 60, middle), canvas.palette.tiles[2].color());
        // The unselected tile's column just inside its edge is never white.
        EXPECT_NE(at(image, 10 + int(gap / 2) + 1, middle), QColor(Qt::white));
    }
}

// Three selections that must draw no highlight: an aggregate tile, an entry with no tile, and a
// tile only 6 points wide. Columns 10 to 19 cover the whole tiny tile and the start of the others.
TEST(MapDrawingPixels, NoHighlightForAggregatesMissingTilesOrTinyTiles) {
    struct Case {
        const char* what;
        CoreFrame frame;
    };
    CoreFrame aggregate = frameWith({tile(QStringLiteral("agg"), {0}, QRectF(10, 10, 100, 80), 1, true)});
    aggregate.selection = aggregate.tiles[0].entry;
    CoreFrame zeroSize = frameWith({tile(QStringLiteral("a"), {0}, QRectF(10, 10, 100, 80), 1)});
    zeroSize.selection = entry(QStringLiteral("zero"), {1});
    CoreFrame tiny = frameWith({tile(QStringLiteral("a"), {0}, QRectF(10, 10, 6, 80), 1)});
    tiny.selection = tiny.tiles[0].entry;
    const Case cases[] = {{"aggregate", aggregate}, {"zero-size", zeroSize}, {"tiny", tiny}};
    for (const Case& c : cases) {
        Canvas canvas{c.frame};
        canvas.gap = 0;
        const QImage image = canvas.paint();
        SCOPED_TRACE(c.what);
        for (int x = 10; x < 20; ++x) {
            EXPECT_NE(at(image, x, 50), QColor(Qt::white)) << x;
            EXPECT_NE(at(image, x, 50), QColor(Qt::black)) << x;
        }
    }
}

TEST(MapDrawingPixels, TilesTakeTheirDepthColourWithTheOutlineInside) {
    const CoreFrame frame = frameWith({tile(QStringLiteral("a"), {0}, QRectF(0, 0, 40, 40), 0),
                                       tile(QStringLiteral("b"), {1}, QRectF(40, 0, 40, 40), 5),
                                       tile(QStringLiteral("c"), {2}, QRectF(80, 0, 40, 40), 7)});
    Canvas canvas{frame};
    canvas.gap = 0;
    canvas.border = 2;  // a whole pixel each side keeps the samples exact
    const QImage image = canvas.paint();
    // Depths 0 and 5 take tiles[0] and tiles[5].
    EXPECT_EQ(at(image, 20, 20), canvas.palette.tiles[0].color());
    EXPECT_EQ(at(image, 60, 20), canvas.palette.tiles[5].color());
    EXPECT_EQ(at(image, 100, 20), canvas.palette.tiles[1].color()) << "depth 7 wraps to colour 1";
    // With a 2-point outline drawn inside each tile, columns 0–1 and 38–39 of tile a and 40–41 of
    // tile b are outline, and column 2 is already fill.
    for (const int x : {0, 1, 38, 39, 40, 41}) {
        EXPECT_EQ(at(image, x, 20), canvas.palette.border.color()) << x;
    }
    EXPECT_EQ(at(image, 2, 20), canvas.palette.tiles[0].color());
    // Point (200, 200) lies outside every tile, so it shows the canvas colour.
    EXPECT_EQ(at(image, 200, 200), canvas.palette.canvas.color());
}

TEST(MapDrawingPixels, ByKindFilesTakeTheirKindAndFoldersAndAggregatesTheNeutralFill) {
    CoreFrame frame =
        frameWith({tile(QStringLiteral("a.png"), {0}, QRectF(0, 0, 40, 40), 0),
                   tile(QStringLiteral("b.c"), {1}, QRectF(40, 0, 40, 40), 0),
                   tile(QStringLiteral("sub"), {2}, QRectF(80, 0, 40, 40), 0),
                   tile(QStringLiteral("2 smaller items"), {}, QRectF(120, 0, 40, 40), 0, true)});
    frame.tiles[0].entry.kind = QStringLiteral("images");
    frame.tiles[1].entry.kind = QStringLiteral("code");
    frame.tiles[2].entry.folder = true;
    Canvas canvas{frame};
    canvas.gap = 0;
    canvas.border = 2;
    canvas.colouring = TileColouring::kind;
    // The palette has to be built for kind colouring as well, since the canvas default was made
    // for depth.
    canvas.palette = NativePalette::make(NativeVisuals{}, false, false, TileColouring::kind);
    const QImage image = canvas.paint();
    // An images file takes kinds[0] and a code file kinds[5], while the folder and the aggregate
    // both take the folder's neutral fill.
    EXPECT_EQ(at(image, 20, 30), canvas.palette.kinds[0].color());
    EXPECT_EQ(at(image, 60, 30), canvas.palette.kinds[5].color());
    EXPECT_EQ(at(image, 100, 30), canvas.palette.folder.color());
    EXPECT_EQ(at(image, 140, 30), canvas.palette.folder.color());
}

// The scale's step follows the share of the larger size that changed; new stands apart, and
// what has no change (an aggregate tile) is drawn as unchanged.
TEST(MapOfChange, ShadeByStatusAndShare) {
    using S = CoreChange::Status;
    // Builds a change whose delta is now minus then, with a missing then counted as 0.
    const auto change = [](S status, std::optional<std::uint64_t> then, std::uint64_t now) {
        return std::optional<CoreChange>(CoreChange{
            status, then, now, std::int64_t(now) - std::int64_t(then.value_or(0)), QStringLiteral("x")});
    };
    // Worked shares of the larger size: 100→109 is 9 of 109, under 10%, so less; 90→100 is 10 of
    // 100 and 51→100 is 49 of 100, so more; 50→100 and anything larger is most, and shrinking
    // follows the same steps.
    const struct {
        std::optional<CoreChange> change;
        ChangeShade shade;
    } cases[] = {
        {std::nullopt, ChangeShade::same},
        {change(S::same, 10, 10), ChangeShade::same},
        {change(S::fresh, std::nullopt, 10), ChangeShade::fresh},
        {change(S::grown, 100, 109), ChangeShade::grownLess},
        {change(S::grown, 90, 100), ChangeShade::grownMore},
        {change(S::grown, 51, 100), ChangeShade::grownMore},
        {change(S::grown, 50, 100), ChangeShade::grownMost},
        {change(S::grown, 0, 100), ChangeShade::grownMost},
        {change(S::shrunk, 100, 91), ChangeShade::shrunkLess},
        {change(S::shrunk, 100, 90), ChangeShade::shrunkMore},
        {change(S::shrunk, 100, 0), ChangeShade::shrunkMost},
    };
    for (const auto& c : cases) {
        // The failure message prints then and now, using 0 where there is no change.
        EXPECT_EQ(changeShade(c.change), c.shade)
            << (c.change ? c.change->then.value_or(0) : 0) << " " << (c.change ? *c.change->now : 0);
    }
}

TEST(MapDrawingPixels, ByChangeTilesTakeTheirStepAndLabelsReadTheChange) {
    CoreFrame frame =
        frameWith({tile(QStringLiteral("grown"), {0}, QRectF(0, 0, 200, 100), 0),
                   tile(QStringLiteral("new"), {1}, QRectF(200, 0, 200, 100), 0),
                   tile(QStringLiteral("2 smaller items"), {}, QRectF(0, 100, 400, 100), 0, true)});
    // 100→1000 changes 900 of 1000, the most step, while the new tile takes fresh and the
    // aggregate, which has no change, the same shade.
    frame.tiles[0].entry.change =
        CoreChange{CoreChange::Status::grown, 100, 1000, 900, QStringLiteral("+900 B")};
    frame.tiles[1].entry.change = CoreChange{CoreChange::Status::fresh, {}, 10, 10, QStringLiteral("new")};
    Canvas canvas{frame};
    canvas.gap = 0;
    canvas.colouring = TileColouring::change;
    canvas.palette = NativePalette::make(NativeVisuals{}, false, false, TileColouring::change);
    const QImage image = canvas.paint();
    // Samples are taken near each tile's bottom-right corner, away from its labels.
    EXPECT_EQ(at(image, 190, 90), canvas.palette.change(ChangeShade::grownMost).color());
    EXPECT_EQ(at(image, 390, 90), canvas.palette.change(ChangeShade::fresh).color());
    EXPECT_EQ(at(image, 390, 190), canvas.palette.change(ChangeShade::same).color());
    // tileSizeText gives the change text when there is one and the size text otherwise.
    EXPECT_EQ(tileSizeText(frame.tiles[0].entry), QStringLiteral("+900 B"));
    EXPECT_EQ(tileSizeText(frame.tiles[2].entry), QStringLiteral("1.0 KiB"));

    // The change is what the size line shows: the size itself is not drawn.
    const QRectF sizeRect =
        sizeLabelRect(QRectF(0, 0, 200, 100), canvas.fonts.nameLine, canvas.fonts.sizeLine);
    // Only the grown tile's change is removed, so any difference on its size line proves that the
    // line draws the change in place of the size.
    CoreFrame plain = frame;
    plain.tiles[0].entry.change.reset();
    Canvas plainCanvas{plain};
    plainCanvas.gap = 0;
    plainCanvas.colouring = TileColouring::change;
    plainCanvas.palette = canvas.palette;
    const QImage without = plainCanvas.paint();
    EXPECT_NE(image.copy(sizeRect.toAlignedRect()), without.copy(sizeRect.toAlignedRect()));
}

TEST(MapDrawingPixels, SearchMarksMatchesWithAThickOutlineAndFoldersWithACorner) {
    CoreFrame frame = frameWith({tile(QStringLiteral("hit.iso"), {0}, QRectF(0, 0, 60, 60), 1),
                                 tile(QStringLiteral("holder"), {1}, QRectF(60, 0, 60, 60), 1),
                                 tile(QStringLiteral("plain"), {2}, QRectF(120, 0, 60, 60), 1)});
    frame.tiles[0].entry.match = true;
    frame.tiles[1].entry.containsMatch = true;
    Canvas canvas{frame};
    canvas.gap = 0;
    canvas.border = 0.75;
    const QImage image = canvas.paint();
    // A match gets a thick outline in the text colour, here at columns 1 and 2, while a folder
    // holding a match gets only a corner mark near its top right at (118, 1), and the plain tile
    // gets neither.
    const QColor text = canvas.palette.text.color();
    EXPECT_EQ(at(image, 1, 40), text) << "the match's outline";
    EXPECT_EQ(at(image, 2, 40), text);
    EXPECT_EQ(at(image, 30, 55), canvas.palette.tiles[1].color()) << "its inside keeps its fill";
    EXPECT_EQ(at(image, 118, 1), text) << "the holder's corner";
    EXPECT_EQ(at(image, 62, 40), canvas.palette.tiles[1].color()) << "and no outline";
    EXPECT_NE(at(image, 178, 1), text) << "no mark on the rest";
    EXPECT_NE(at(image, 121, 40), text);
}

// A tile too narrow for the whole outline keeps its depth colour in the middle instead of
// turning into the outline colour.
TEST(MapDrawingPixels, TinyTilesKeepTheirDepthColour) {
    struct Case {
        double width;
        double border;
    };
    // In each pair the outline is as wide as the tile or wider, so no column of the tile may show
    // the outline colour.
    for (const Case c : {Case{2, 2}, Case{2, 1.25}, Case{1.5, 1.25}, Case{1, 0.75}}) {
        const CoreFrame frame = frameWith({tile(QStringLiteral("t"), {0}, QRectF(10, 0, c.width, 60), 0)});
        Canvas canvas{frame};
        canvas.gap = 0;
        canvas.border = c.border;
        const QImage image = canvas.paint();
        SCOPED_TRACE(testing::Message() << c.width << " wide, outline " << c.border);
        for (int x = 10; x < 10 + int(std::ceil(c.width)); ++x) {
            EXPECT_NE(at(image, x, 30), canvas.palette.border.color()) << x;
        }
    }
    // Four points at a 2-point outline: a one-point outline each side, the fill between.
    const CoreFrame frame = frameWith({tile(QStringLiteral("t"), {0}, QRectF(10, 0, 4, 60), 0)});
    Canvas canvas{frame};
    canvas.gap = 0;
    canvas.border = 2;
    const QImage image = canvas.paint();
    EXPECT_EQ(at(image, 10, 30), canvas.palette.border.color());
    EXPECT_EQ(at(image, 11, 30), canvas.palette.tiles[0].color());
    EXPECT_EQ(at(image, 12, 30), canvas.palette.tiles[0].color());
    EXPECT_EQ(at(image, 13, 30), canvas.palette.border.color());
}

TEST(MapDrawingPixels, GapShowsCanvasBetweenTilesWithoutMovingThem) {
    const CoreFrame frame = frameWith({tile(QStringLiteral("a"), {0}, QRectF(0, 0, 50, 50), 0),
                                       tile(QStringLiteral("b"), {1}, QRectF(50, 0, 50, 50), 1)});
    Canvas canvas{frame};
    // Gap 4 takes 2 points off each tile at their shared edge x = 50, so columns 49 and 50 show
    // canvas while the tile centre keeps its fill.
    canvas.gap = 4;
    const QImage wide = canvas.paint();
    EXPECT_EQ(at(wide, 49, 25), canvas.palette.canvas.color());
    EXPECT_EQ(at(wide, 50, 25), canvas.palette.canvas.color());
    EXPECT_EQ(at(wide, 25, 25), canvas.palette.tiles[0].color());
    // With no gap the two tiles meet, and the same columns show tile pixels.
    canvas.gap = 0;
    const QImage touching = canvas.paint();
    EXPECT_NE(at(touching, 49, 25), canvas.palette.canvas.color());
    EXPECT_NE(at(touching, 50, 25), canvas.palette.canvas.color());
}

TEST(MapDrawingPixels, OnlyTheDirtyRectangleIsRepainted) {
    const CoreFrame frame = frameWith({tile(QStringLiteral("left"), {0}, QRectF(0, 0, 100, 100), 0),
                                       tile(QStringLiteral("right"), {1}, QRectF(200, 0, 100, 100), 1)});
    Canvas canvas{frame};
    // The dirty rectangle covers x 0 to 150, so the left tile and the canvas between 100 and 150
    // are painted, and everything right of 150 keeps the marker.
    const QImage image = canvas.paint(QSize(400, 300), QRectF(0, 0, 150, 300));
    EXPECT_EQ(at(image, 50, 90), canvas.palette.tiles[0].color());
    EXPECT_EQ(at(image, 140, 250), canvas.palette.canvas.color());
    EXPECT_EQ(at(image, 250, 50), marker) << "a tile outside the dirty rectangle is not painted";
    EXPECT_EQ(at(image, 350, 250), marker) << "nor is the canvas outside it";
}

TEST(MapDrawingPixels, EmptyFrameShowsOnlyCanvasAndTheMessage) {
    const CoreFrame frame = CoreFrame::empty();
    Canvas canvas{frame};
    const QImage image = canvas.paint(QSize(600, 300));
    const QColor background = canvas.palette.canvas.color();
    // The message sits in the 30-point band centred vertically, starting 30 points in.
    const QRect band(30, 150 - 15, 540, 30);
    EXPECT_TRUE(anyPixelOtherThan(image, band, background)) << "the message is drawn";
    // Above y 110, below y 190, and in the 29 columns left of the band, only canvas shows.
    EXPECT_FALSE(anyPixelOtherThan(image, QRect(0, 0, 600, 110), background));
    EXPECT_FALSE(anyPixelOtherThan(image, QRect(0, 190, 600, 110), background));
    EXPECT_FALSE(anyPixelOtherThan(image, QRect(0, 0, 29, 300), background));
    EXPECT_EQ(emptyMapMessage(), QStringLiteral("Choose a folder to see what takes up space."));

    // Tiles of an empty path are never drawn.
    CoreFrame pathless = frameWith({tile(QStringLiteral("a"), {0}, QRectF(0, 0, 100, 100), 0)});
    // Clearing the path is enough to keep the tile from being drawn, even though the frame still
    // holds it.
    pathless.path.clear();
    Canvas other{pathless};
    EXPECT_EQ(at(other.paint(QSize(600, 300)), 50, 50), background);
}

}  // namespace
