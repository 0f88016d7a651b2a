// The map view on a model and a scripted scan: synchronisation, drawing through grab(), resizing,
// pointer, hover and keys.
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QSignalSpy>

#include "StorageMap/mapgeometry.h"
#include "mapfixture.h"

namespace {

using plotmere::testing::MapFixture;

class StorageMapViewTest : public MapFixture {};

TEST_F(StorageMapViewTest, DrawsTheEmptyStateUntilAScanAndThenTheFrame) {
    EXPECT_TRUE(view->frame().path.isEmpty());
    const QImage empty = view->grab().toImage();
    const QColor canvas = view->mapPalette().canvas.color();
    EXPECT_EQ(empty.pixelColor(5, 5), canvas);
    EXPECT_EQ(empty.pixelColor(300, 100), canvas);

    scan();
    EXPECT_EQ(view->frame(), model->frame());
    EXPECT_EQ(view->frameRevision(), model->snapshotRevision());
    const QImage map = view->grab().toImage();
    // "Corner samples share one tile": a point 2 in from a corner and one 16 further in show
    // the same tile, painted right up to the edge.
    const QPoint corner(2, 2);
    const QPoint inward(18, 2);
    const auto a = hitTileIndex(view->frame(), view->gap(), corner);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a, hitTileIndex(view->frame(), view->gap(), inward));
    EXPECT_EQ(map.pixelColor(corner), map.pixelColor(inward));
    EXPECT_NE(map.pixelColor(corner), canvas);
    // Every tile lies inside the view.
    for (const CoreTile& tile : view->frame().tiles) {
        EXPECT_TRUE(QRectF(QPointF(), QSizeF(viewSize)).adjusted(-1, -1, 1, 1).contains(tile.rect()));
    }
}

// The map draws with the fonts the model laid the map out for, also after the application font
// changes: the header band above a folder's tiles is exactly the two label lines.
TEST_F(StorageMapViewTest, LabelFontsAndTheHeaderBandFollowTheApplicationFont) {
    scan();
    const QFont original = QApplication::font();
    EXPECT_EQ(view->labelFonts().name.pixelSize(), TypeScale::font(17).pixelSize());
    EXPECT_EQ(model->headerHeight(), view->labelFonts().headerHeight());

    const std::uint64_t version = model->frameVersion();
    QFont larger = original;
    larger.setPixelSize(20);
    QApplication::setFont(larger);
    EXPECT_EQ(view->labelFonts().name.pixelSize(), 26) << "17 points at a 20-pixel body";
    EXPECT_EQ(model->headerHeight(), view->labelFonts().headerHeight());
    EXPECT_EQ(model->frameVersion(), version + 1) << "laid out again for the new band";
    EXPECT_EQ(view->frameVersion(), model->frameVersion());

    QApplication::setFont(original);
    EXPECT_EQ(model->headerHeight(), view->labelFonts().headerHeight());
    EXPECT_EQ(view->labelFonts().name.pixelSize(), TypeScale::font(17).pixelSize());
}

TEST_F(StorageMapViewTest, SynchronisesOnlyWhatChanged) {
    scan();
    const std::uint64_t version = view->frameVersion();
    // A gap change reaches the view without a new frame: same rectangles, new spacing.
    const QList<CoreTile> tiles = view->frame().tiles;
    model->setGap(4);
    EXPECT_EQ(view->gap(), 4);
    EXPECT_EQ(view->frameVersion(), version);
    EXPECT_EQ(view->frame().tiles, tiles);

    NativeVisuals visuals = model->visuals();
    visuals.appearance = NativeAppearance::dark;
    visuals.border = NativeBorder::bold;
    model->setVisuals(visuals);
    EXPECT_EQ(view->visuals(), visuals);
    EXPECT_EQ(view->mapPalette(), NativePalette::make(visuals, true, false));

    view->setIncreasedContrast(true);
    EXPECT_EQ(view->mapPalette(), NativePalette::make(visuals, true, true));

    // A text size change arrives with the frame the model fetches for it.
    model->setTextSize(22);
    EXPECT_EQ(view->textSize(), 22);
    EXPECT_EQ(view->labelFonts().name, MapLabelFonts::forTextSize(22).name);
    EXPECT_EQ(view->frameVersion(), model->frameVersion());

    // Once the model is gone the view keeps drawing its copy.
    const CoreFrame last = view->frame();
    model.reset();
    EXPECT_EQ(view->model(), nullptr);
    EXPECT_EQ(view->frame(), last);
    view->resize(500, 300);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->grab().isNull());
}

TEST_F(StorageMapViewTest, SystemAppearanceFollowsTheApplicationPalette) {
    ASSERT_EQ(model->visuals().appearance, NativeAppearance::system);
    const QPalette original = QApplication::palette();
    QPalette darkPalette = original;
    darkPalette.setColor(QPalette::Window, QColor(30, 30, 30));
    QApplication::setPalette(darkPalette);
    EXPECT_TRUE(view->dark());
    QCoreApplication::sendPostedEvents();  // the palette change reaches every widget
    EXPECT_EQ(view->mapPalette(), NativePalette::make(model->visuals(), true, false));
    QPalette lightPalette = original;
    lightPalette.setColor(QPalette::Window, QColor(236, 236, 236));
    QApplication::setPalette(lightPalette);
    EXPECT_FALSE(view->dark());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view->mapPalette(), NativePalette::make(model->visuals(), false, false));
    QApplication::setPalette(original);
}

TEST_F(StorageMapViewTest, SelectionHighlightIsDrawnOnTheSelectedTile) {
    scan();
    ASSERT_TRUE(model->navigate(CoreNavigation::select, entry(QStringLiteral("notes.txt")).trail));
    ASSERT_EQ(selectedName(), QStringLiteral("notes.txt"));
    const auto tile = tileOf(QStringLiteral("notes.txt"));
    ASSERT_TRUE(tile);
    const QImage image = view->grab().toImage();
    const QRectF s = view->paintedRect(*tile).adjusted(1.5, 1.5, -1.5, -1.5);
    // The white line runs along the highlight's path: the pixel under its centre line is white
    // or nearly so, whatever fractional offset the layout gave the tile.
    const QColor onLine = image.pixelColor(QPointF(s.center().x(), s.top()).toPoint());
    EXPECT_GT(onLine.lightness(), 120);
    const QColor band = image.pixelColor(QPointF(s.center().x(), s.top() + 1.2).toPoint());
    EXPECT_LT(band.lightness(), 140);
}

TEST_F(StorageMapViewTest, ResizesAreCoalescedIntoOneLayout) {
    scan();
    QSignalSpy frames(model.get(), &CoreModel::frameChanged);
    view->resize(700, 420);
    view->resize(710, 430);
    view->resize(720, 440);
    EXPECT_EQ(frames.count(), 0) << "reported from the event loop, not from the resize";
    QCoreApplication::sendPostedEvents();  // the view's one size report
    ASSERT_EQ(model->mapSize(), QSizeF(720, 440));
    EXPECT_EQ(frames.count(), 1);
    EXPECT_EQ(view->frameVersion(), model->frameVersion());
    for (const CoreTile& tile : view->frame().tiles) {
        EXPECT_TRUE(QRectF(0, 0, 720, 440).adjusted(-1, -1, 1, 1).contains(tile.rect()));
    }
    // The same size again asks for nothing.
    view->resize(720, 440);
    QCoreApplication::processEvents();
    EXPECT_EQ(frames.count(), 1);
}

TEST_F(StorageMapViewTest, ClicksSelectAndDoubleClicksZoomFolders) {
    scan();
    // A click selects, the view stays.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, pointOn(QStringLiteral("notes.txt")));
    EXPECT_EQ(selectedName(), QStringLiteral("notes.txt"));
    EXPECT_EQ(view->frame().path, root());
    // A double click on a file only selects.
    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, pointOn(QStringLiteral("notes.txt")));
    EXPECT_EQ(view->frame().path, root());
    EXPECT_EQ(selectedName(), QStringLiteral("notes.txt"));
    // A click in the gap between tiles changes nothing: with a gap of 4, the whole pixel at a
    // tile's edge lies in the gap.
    model->setGap(4);
    const std::uint64_t version = model->frameVersion();
    const auto notes = tileOf(QStringLiteral("notes.txt"));
    ASSERT_TRUE(notes);
    const QPoint gapPoint = QPointF(notes->x, notes->rect().center().y()).toPoint();
    ASSERT_FALSE(view->hit(QPointF(gapPoint)));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, gapPoint);
    EXPECT_EQ(model->frameVersion(), version);
    EXPECT_EQ(selectedName(), QStringLiteral("notes.txt"));
    // A double click on a folder zooms into it.
    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, pointOn(QStringLiteral("Projects")));
    EXPECT_EQ(view->frame().path, path("Projects"));
    EXPECT_FALSE(view->frame().selection);
}

TEST_F(StorageMapViewTest, HoverShowsTheEntryLabel) {
    scan();
    const QPoint over = pointOn(QStringLiteral("notes.txt"));
    QMouseEvent move(QEvent::MouseMove, QPointF(over), QPointF(view->mapToGlobal(over)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &move);
    EXPECT_EQ(view->toolTip(), entry(QStringLiteral("notes.txt")).label());
    const QPoint outside(viewSize.width() + 5, 5);
    QMouseEvent away(QEvent::MouseMove, QPointF(outside), QPointF(view->mapToGlobal(outside)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &away);
    EXPECT_TRUE(view->toolTip().isEmpty());
}

TEST_F(StorageMapViewTest, KeysWalkEveryEntryIncludingZeroSize) {
    scan();
    const QList<CoreEntry> entries = view->frame().entries.toList();
    ASSERT_EQ(entries.size(), 3);
    ASSERT_EQ(entries.last().name, QStringLiteral("Empty file"));
    // Right from no selection selects the first entry, then walks to the last (zero-size) one
    // and stays there.
    for (const CoreEntry& expected : entries) {
        QTest::keyClick(view.get(), Qt::Key_Right);
        EXPECT_EQ(selectedName(), expected.name);
    }
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(selectedName(), QStringLiteral("Empty file")) << "no wrap-around";
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(selectedName(), entries[1].name);
    QTest::keyClick(view.get(), Qt::Key_Left);
    QTest::keyClick(view.get(), Qt::Key_Left);
    EXPECT_EQ(selectedName(), entries[0].name) << "stops at the first";

    // Return opens the selected folder; Backspace goes up and selects the folder left.
    ASSERT_EQ(entries[0].name, QStringLiteral("Projects"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(view->frame().path, path("Projects"));
    QTest::keyClick(view.get(), Qt::Key_Right);
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(selectedName(), QStringLiteral("sub"));
    QTest::keyClick(view.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(view->frame().path, path("Projects/sub"));
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    EXPECT_EQ(view->frame().path, path("Projects"));
    EXPECT_EQ(selectedName(), QStringLiteral("sub")) << "up restores the selection";
    // Home returns to the full scan from any depth; Delete at the root changes nothing.
    QTest::keyClick(view.get(), Qt::Key_Return);
    QTest::keyClick(view.get(), Qt::Key_Home);
    EXPECT_EQ(view->frame().path, root());
    EXPECT_FALSE(view->frame().selection);
    const std::uint64_t version = model->frameVersion();
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(model->frameVersion(), version);
    // Return on a selected file does nothing visible.
    QTest::keyClick(view.get(), Qt::Key_Right);
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(selectedName(), QStringLiteral("notes.txt"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(view->frame().path, root());
}

TEST_F(StorageMapViewTest, CtrlDeleteOnlyRequestsTheTrashConfirmation) {
    scan();
    // Without a selection nothing happens at all.
    QTest::keyClick(view.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_FALSE(model->trashFlow().pendingTrash());
    EXPECT_FALSE(model->trashFlow().actionError());
    EXPECT_EQ(view->frame().path, root());

    ASSERT_TRUE(model->navigate(CoreNavigation::select, entry(QStringLiteral("notes.txt")).trail));
    QTest::keyClick(view.get(), Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_TRUE(model->trashFlow().pendingTrash())
        << (model->trashFlow().actionError() ? model->trashFlow().actionError()->toStdString() : "");
    EXPECT_EQ(model->trashFlow().pendingTrash()->target.entry.path, path("notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(path("notes.txt"))) << "nothing moves before confirmation";
    EXPECT_EQ(view->frame().path, root()) << "not taken as Backspace (up)";
}

TEST_F(StorageMapViewTest, RightClickSelectsThenShowsTheMenuAndMissesShowNone) {
    scan();
    QList<QPointer<QMenu>> shown;
    QObject::connect(view.get(), &StorageMapView::entryMenuShown,
                     [&](QMenu* menu, QPoint) { shown.append(menu); });
    const QPoint over = pointOn(QStringLiteral("notes.txt"));
    QContextMenuEvent click(QContextMenuEvent::Mouse, over, view->mapToGlobal(over));
    QApplication::sendEvent(view.get(), &click);
    EXPECT_EQ(selectedName(), QStringLiteral("notes.txt")) << "selected before the menu";
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->title(), QStringLiteral("notes.txt"));
    shown[0]->close();

    // Control-click does the same.
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::ControlModifier, pointOn(QStringLiteral("Projects")));
    EXPECT_EQ(selectedName(), QStringLiteral("Projects"));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1]->title(), QStringLiteral("Projects"));
    shown[1]->close();

    // Outside every tile: no menu, no change.
    const QPoint outside(viewSize.width() + 5, 5);
    QContextMenuEvent miss(QContextMenuEvent::Mouse, outside, view->mapToGlobal(outside));
    QApplication::sendEvent(view.get(), &miss);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(selectedName(), QStringLiteral("Projects"));
}

TEST_F(StorageMapViewTest, SelectedMenuAnchorsAtTheTileOrTheCornerForZeroSize) {
    QList<QPoint> anchors;
    QObject::connect(view.get(), &StorageMapView::entryMenuShown, [&](QMenu* menu, QPoint anchor) {
        anchors.append(anchor);
        menu->close();
    });
    EXPECT_FALSE(view->showSelectedMenu()) << "nothing scanned, nothing selected";
    scan();
    EXPECT_FALSE(view->showSelectedMenu()) << "no selection";

    ASSERT_TRUE(model->navigate(CoreNavigation::select, entry(QStringLiteral("notes.txt")).trail));
    QTest::keyClick(view.get(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(anchors.size(), 1);
    EXPECT_EQ(anchors[0], tileOf(QStringLiteral("notes.txt"))->rect().center().toPoint());

    ASSERT_TRUE(model->navigate(CoreNavigation::select, entry(QStringLiteral("Empty file")).trail));
    QTest::keyClick(view.get(), Qt::Key_Menu);
    ASSERT_EQ(anchors.size(), 2);
    EXPECT_EQ(anchors[1], QPoint(15, 15));

    // While a scan runs no menu is shown.
    model->scan();
    ASSERT_TRUE(model->busy());
    EXPECT_FALSE(view->showSelectedMenu());
    core.finish(*model);
    ASSERT_FALSE(model->running());
}

}  // namespace
