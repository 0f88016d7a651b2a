#include "SelfTest/offscreenrenders.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QWindow>
#include <cmath>
#include <memory>

#include "Appearance/lookpalette.h"
#include "CoreModel/coremodel.h"
#include "NativeApp/actionalertpresenter.h"
#include "NativeApp/folderbar.h"
#include "NativeApp/nativecontent.h"
#include "NativeApp/scanbutton.h"
#include "SelfTest/checkfailure.h"
#include "SelfTest/console.h"
#include "SelfTest/frameentries.h"
#include "SelfTest/modelwait.h"
#include "Settings/settingswindow.h"
#include "StorageMap/entrymenu.h"
#include "StorageMap/storagemapview.h"
#include "WindowChrome/applicationlook.h"

namespace {

const QSize mapSize(900, 600);
const QSize resizedMapSize(700, 450);
const QSize shellSize(1150, 750);

class PreviewWriter {
public:
    explicit PreviewWriter(const QString& directory) : directory_(directory) {
        if (!QDir().mkpath(directory)) {
            throw CheckFailure(QStringLiteral("Could not create the render folder ") + directory);
        }
    }

    void save(const QImage& image, const char* name) const {
        const QString path = QDir(directory_).filePath(QString::fromLatin1(name));
        if (image.isNull() || !image.save(path, "PNG")) {
            throw CheckFailure(QStringLiteral("Could not write the preview ") + path);
        }
    }

private:
    QString directory_;
};

// Renders a widget that is never shown. The first grab delivers its pending resize events; the
// layout requests those post (scroll areas deciding on their scroll bars, for one) are handled
// before the picture that counts is taken.
QImage grabImage(QWidget& widget) {
    widget.ensurePolished();
    widget.grab();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool sameColour(QRgb pixel, const QColor& colour, int tolerance = 2) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// Every tile of the frame lies within `bounds`, one point of slack on each side.
bool tilesWithin(const CoreFrame& frame, QSizeF bounds) {
    const QRectF allowed = QRectF(QPointF(0, 0), bounds).adjusted(-1, -1, 1, 1);
    for (const CoreTile& tile : frame.tiles) {
        if (!allowed.contains(tile.rect())) {
            return false;
        }
    }
    return !frame.tiles.isEmpty();
}

void setLook(CoreModel& model, NativeAppearance appearance) {
    NativeVisuals visuals = model.visuals();
    visuals.appearance = appearance;
    model.setVisuals(visuals);
}

void checkMapPainting(StorageMapView& view, const QImage& image) {
    const QColor canvas = view.mapPalette().canvas.color();
    // Two points near the top-left corner, 16 points apart, fall in one tile and show its fill.
    const QPoint corner(2, 2);
    const QPoint inward(18, 2);
    const auto first = view.hit(corner);
    const auto second = view.hit(inward);
    const auto& tiles = view.mapPalette().tiles;
    check(first && second && first->entry.trail == second->entry.trail &&
              image.pixel(corner) == image.pixel(inward) &&
              sameColour(image.pixel(corner), tiles[std::size_t(first->depth) % tiles.size()].color()),
          "corner samples share one tile");

    // The map reaches every edge of the view: each corner shows a tile, not the canvas.
    const int right = image.width() - 3;
    const int bottom = image.height() - 3;
    bool edges = image.size() == view.size() && tilesWithin(view.frame(), view.size());
    for (const QPoint point : {QPoint(2, 2), QPoint(right, 2), QPoint(2, bottom), QPoint(right, bottom)}) {
        edges = edges && view.hit(point) && !sameColour(image.pixel(point), canvas, 0);
    }
    check(edges, "map is painted without viewport clipping or overlays");
}

void renderMap(CoreModel& model, const PreviewWriter& writer) {
    check(model.navigate(CoreNavigation::top), "missing expected value");
    StorageMapView view(&model);
    view.resize(mapSize);
    model.resizeMap(mapSize);
    view.synchronize();

    setLook(model, NativeAppearance::light);
    const QImage light = grabImage(view);
    check(view.frameVersion() == model.frameVersion() && view.size() == mapSize, "missing expected value");
    writer.save(light, "native-map-light.png");
    checkMapPainting(view, light);

    setLook(model, NativeAppearance::dark);
    const QImage dark = grabImage(view);
    writer.save(dark, "native-map-dark.png");
    checkMapPainting(view, dark);

    // A new size reaches the model through the view's own queued report; the new frame fits.
    view.resize(resizedMapSize);
    grabImage(view);
    waitUntil(
        [&] {
            return model.mapSize() == QSizeF(resizedMapSize) && view.frameVersion() == model.frameVersion();
        },
        QStringLiteral("map reflows inside its current viewport after resizing"), 2);
    check(tilesWithin(view.frame(), view.size()) && tilesWithin(model.frame(), resizedMapSize),
          "map reflows inside its current viewport after resizing");
}

QImage renderShell(CoreModel& model, QSize size, NativeAppearance appearance) {
    setLook(model, appearance);
    const auto content = NativeContent::makeOffscreen(model, size);
    const QImage image = grabImage(*content);
    check(image.size() == size, "missing expected value");

    // The accent fill of Scan is painted in a window that is not active (it was never shown).
    ScanButton* scan = content->folderBar()->scanButton();
    const QPoint inside = scan->mapTo(content.get(), QPoint(6, scan->height() / 2));
    check(scan->isVisibleTo(content.get()) && !content->isActiveWindow() &&
              sameColour(image.pixel(inside), content->colours().accent.color()),
          "Scan is visibly painted in the header in an inactive window");

    const QSize map = content->map()->size();
    check(!map.isEmpty() && model.mapSize() == QSizeF(map) && tilesWithin(model.frame(), map),
          "map reflows inside its current viewport after resizing");
    return image;
}

void renderSettings(CoreModel& model, const PreviewWriter& writer) {
    setLook(model, NativeAppearance::light);
    for (const char* tab : {"appearance", "layout", "about"}) {
        SettingsWindow window(&model, QString::fromLatin1(tab));
        const QImage image = grabImage(window);
        check(window.selectedTab() == QString::fromLatin1(tab) &&
                  image.size() == QSize(SettingsWindow::width, SettingsWindow::height),
              "missing expected value");
        writer.save(image, (std::string("native-settings-") + tab + ".png").c_str());
    }
}

// The Move to Trash confirmation for the selected entry and its entry menu, in the dark look of
// the whole application: both dark, their text readable on it.
void renderDarkPopups(CoreModel& model, const PreviewWriter& writer) {
    const CoreEntry selected = *model.frame().selection;
    const auto target = model.actionTarget(selected, model.snapshotRevision());
    check(target.hasValue(), "missing expected value");
    ApplicationLook look;
    look.apply(NativeVisuals{.appearance = NativeAppearance::dark});

    const auto alert = makeActionAlertBox(NativeActionAlert(NativeActionAlert::Trash{TrashRequest::make(
                                              *target, model.frame().rootPath, model.frame().path)}),
                                          nullptr);
    alert->layout()->activate();
    alert->adjustSize();
    const QImage alertImage = grabImage(*alert);
    const auto menu = buildEntryMenu(&model, selected);
    menu->adjustSize();
    const QImage menuImage = grabImage(*menu);
    for (const auto& [image, palette] :
         {std::pair{alertImage, alert->palette()}, std::pair{menuImage, menu->palette()}}) {
        const QColor background = palette.color(QPalette::Window);
        check(systemLooksDark(palette) && image.pixelColor(3, 3).lightness() < 128 &&
                  strongestContrastIn(image, background) >= 4.5 && weakestTextContrast(palette) >= 4.5,
              "alerts, menus and tooltips keep readable text");
    }
    writer.save(alertImage, "native-alert-dark.png");
    writer.save(menuImage, "native-menu-dark.png");
}

bool anyWindowShown() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            return true;
        }
    }
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->isVisible()) {
            return true;
        }
    }
    return false;
}

}  // namespace

void renderOffscreenPreviews(CoreModel& model, const QString& directory) {
    const PreviewWriter writer(directory);
    const NativeVisuals original = model.visuals();
    const double originalGap = model.gap();
    // The previews show the default spacing of one point between items.
    model.setGap(CoreModel::defaultGap);

    renderMap(model, writer);

    // The window content with one entry selected, so the footer shows it.
    check(model.navigate(CoreNavigation::select, entryNamed(model.frame(), "Projects").trail),
          "missing expected value");
    writer.save(renderShell(model, shellSize, NativeAppearance::light), "native-shell-light.png");
    writer.save(renderShell(model, shellSize, NativeAppearance::dark), "native-shell-dark.png");
    writer.save(renderShell(model, QSize(NativeContent::minimumWidth, NativeContent::minimumHeight),
                            NativeAppearance::light),
                "native-shell-minimum.png");

    // Finding what takes the space: the list beside the map, a search with its results and
    // tiles coloured by file type with their legend.
    const bool listShown = model.listShown();
    const TileColouring colouring = model.tileColouring();
    model.setListShown(true);
    model.setTileColouring(TileColouring::kind);
    model.setSearchPattern(QStringLiteral("o"));
    writer.save(renderShell(model, shellSize, NativeAppearance::light), "native-find-light.png");
    writer.save(renderShell(model, shellSize, NativeAppearance::dark), "native-find-dark.png");
    writer.save(renderShell(model, QSize(NativeContent::minimumWidth, NativeContent::minimumHeight),
                            NativeAppearance::light),
                "native-find-minimum.png");
    model.setSearchPattern(QString());
    model.setTileColouring(colouring);
    model.setListShown(listShown);

    renderSettings(model, writer);
    renderDarkPopups(model, writer);
    model.setVisuals(original);
    model.setGap(originalGap);

    check(!anyWindowShown(), "rendering never opens a window");
    Console::out(QStringLiteral("Offscreen native map previews saved to ") + directory);
}
