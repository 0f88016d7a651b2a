#pragma once
// The storage map: draws the model's current frame and turns clicks, keys, the entry menu and
// assistive-tool requests into model requests. The view decides nothing about navigation; every
// change comes back from the core as a new frame.
//
// Synchronisation: the view keeps its own copy of the frame and of the appearance inputs and
// refreshes them from the model when its frame version, gap or appearance record changed (or a
// different model is set), so status-line updates cost nothing here. It never edits a frame.
//
// Size: every size change is reported to the model through one queued call; a live resize asks
// the core for a single layout at the size current when the call runs.
//
// Accessibility: the view is a group "Storage map" with one button per listed entry (zero-size
// entries included), created only when an assistive tool asks and replaced as a whole with each
// new frame. Each child is tied to the snapshot revision of its frame and goes inert when that
// snapshot is superseded or while the model is busy.
//
// Main thread only. The model is held weakly: once it is gone the view keeps drawing its last
// frame and every request does nothing.

#include <QAccessible>
#include <QHash>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "Appearance/nativepalette.h"
#include "Appearance/nativevisuals.h"
#include "CoreModel/coremodel.h"
#include "CoreSession/corerecords.h"
#include "StorageMap/maplabels.h"

class QAccessibleInterface;
class QMenu;

class StorageMapView : public QWidget {
    Q_OBJECT

public:
    // A version no model reaches, so the first synchronisation always applies.
    static constexpr std::uint64_t noFrameVersion = std::numeric_limits<std::uint64_t>::max();

    // Follows `model` (may be null) at once. Installs the map's accessibility support the first
    // time a view is made.
    explicit StorageMapView(CoreModel* model = nullptr, QWidget* parent = nullptr);
    ~StorageMapView() override;

    CoreModel* model() const { return model_; }
    // Follows another model (or none) and synchronises with it.
    void setModel(CoreModel* model);

    // The system's high-contrast setting, an input of the palette (off unless the platform
    // reports it; Qt 6.4 has no query for it).
    bool increasedContrast() const { return strongBorders_; }
    void setIncreasedContrast(bool increased);

    // --- what is drawn ---
    const CoreFrame& frame() const { return frame_; }
    std::uint64_t frameVersion() const { return frameVersion_; }
    // The model's snapshot revision when the current frame was copied.
    std::uint64_t frameRevision() const { return frameRevision_; }
    double textSize() const { return textSize_; }
    double gap() const { return gap_; }
    const NativeVisuals& visuals() const { return visuals_; }
    TileColouring tileColouring() const { return colouring_; }
    const NativePalette& mapPalette() const { return palette_; }
    const MapLabelFonts& labelFonts() const { return fonts_; }
    // Whether the map uses the dark look: from the appearance record, and for `system` from the
    // application palette's window colour.
    bool dark() const;
    // The tile's rectangle inset by gap / 2: what is painted for it and what a click hits.
    QRectF paintedRect(const CoreTile& tile) const;
    // The deepest non-aggregate tile under a point in view coordinates.
    std::optional<CoreTile> hit(QPointF point) const;

    // --- requests ---
    // Builds the context menu for an entry without showing it (items, order and enabling as
    // the entry menu defines them); choosing an item runs its command through the model.
    std::unique_ptr<QMenu> entryMenu(const CoreEntry& entry);
    // Pops up the selection's menu at its tile's centre, or at (15, 15) when the selection has
    // no tile. False (nothing shown) without a model, while busy, or without a selection.
    bool showSelectedMenu();

    // --- accessibility (used by the map's accessibility interface) ---
    int accessibleEntryCount() const;
    // The child for entry `index`, created and registered on first use; null out of range.
    // Stays the same object until the next frame replaces the list.
    QAccessibleInterface* accessibleEntry(int index);
    // The index of a child made by this view for the current frame, else -1.
    int indexOfAccessibleEntry(const QAccessibleInterface* child) const;
    // The selected entry's child while the map has keyboard focus, else null.
    QAccessibleInterface* focusedAccessibleEntry();
    // How many children exist for the current frame (they are made only when asked for).
    int createdAccessibleEntries() const;
    // The index in the frame's entries of the entry with `trail`, else -1.
    int entryIndexForTrail(const QList<qint64>& trail) const;
    // The first tile of the frame with that entry trail.
    std::optional<qsizetype> tileIndexForTrail(const QList<qint64>& trail) const;

public Q_SLOTS:
    // Copies the model's frame, gap, text size and appearance record unless nothing relevant
    // changed since the last copy; recomputes the palette and repaints.
    void synchronize();

Q_SIGNALS:
    // An entry menu was just popped up at `anchor` (view coordinates). The menu deletes itself
    // when closed.
    void entryMenuShown(QMenu* menu, QPoint anchor);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updatePalette();
    void refreshLook();        // after a platform look change: new palette, repaint if it differs
    void refreshLabelFonts();  // after an application font change
    void queueLayout();
    void click(QPointF point, int clickCount);
    // Selects the entry under `point` and pops up its menu; false when nothing is hit, there is
    // no model or it is busy.
    bool showMenuAt(QPointF point);
    void popUpEntryMenu(const CoreEntry& entry, QPoint anchor);
    void runEntryAction(QAction* action);
    // Retires every child made for the previous frame.
    void rebuildAccessibility();
    void releaseAccessibleEntries();

    QPointer<CoreModel> model_;
    std::uint64_t frameVersion_ = noFrameVersion;
    CoreFrame frame_;
    std::uint64_t frameRevision_ = 0;
    double textSize_ = CoreModel::defaultTextSize;
    double gap_ = CoreModel::defaultGap;
    bool strongBorders_ = false;
    NativeVisuals visuals_;
    TileColouring colouring_ = TileColouring::depth;
    NativePalette palette_ = NativePalette::make(NativeVisuals{}, false, false);
    MapLabelFonts fonts_ = MapLabelFonts::forTextSize(CoreModel::defaultTextSize);
    QSize lastSize_;
    bool layoutQueued_ = false;
    const CoreModel* syncedModel_ = nullptr;                          // identity only, never dereferenced
    std::vector<QAccessible::Id> accessibleIds_;                      // 0 = not created yet
    std::optional<QHash<QList<qint64>, qsizetype>> accessibleTiles_;  // trail -> non-aggregate tile
};
