#include "StorageMap/storagemapview.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "StorageMap/entrymenu.h"
#include "StorageMap/mapdrawing.h"
#include "StorageMap/mapentryaccessible.h"
#include "StorageMap/mapgeometry.h"
#include "StorageMap/mapkeycommand.h"
#include "StorageMap/storagemapaccessible.h"

StorageMapView::StorageMapView(CoreModel* model, QWidget* parent) : QWidget(parent) {
    installStorageMapAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Storage map"));
    updatePalette();
    setModel(model);
}

StorageMapView::~StorageMapView() {
    releaseAccessibleEntries();
}

void StorageMapView::setModel(CoreModel* model) {
    if (model_ == model && syncedModel_ == model) {
        return;
    }
    if (model_) {
        disconnect(model_, nullptr, this, nullptr);
    }
    model_ = model;
    syncedModel_ = nullptr;
    if (model_) {
        connect(model_, &CoreModel::frameChanged, this, &StorageMapView::synchronize);
        connect(model_, &CoreModel::gapChanged, this, &StorageMapView::synchronize);
        connect(model_, &CoreModel::visualsChanged, this, &StorageMapView::synchronize);
        connect(model_, &CoreModel::textSizeChanged, this, &StorageMapView::synchronize);
        // The application font changed under the model's header band: the labels follow.
        connect(model_, &CoreModel::headerHeightChanged, this, &StorageMapView::refreshLabelFonts);
        lastSize_ = QSize();
        queueLayout();
    }
    synchronize();
}

void StorageMapView::setIncreasedContrast(bool increased) {
    if (strongBorders_ == increased) {
        return;
    }
    strongBorders_ = increased;
    updatePalette();
    update();
}

// --- synchronisation and appearance ---

void StorageMapView::synchronize() {
    CoreModel* model = model_;
    if (!model) {
        return;
    }
    const bool sameModel = syncedModel_ == model;
    const bool sameFrame = sameModel && frameVersion_ == model->frameVersion();
    if (sameFrame && gap_ == model->gap() && visuals_ == model->visuals() && textSize_ == model->textSize() &&
        colouring_ == model->mapColouring()) {
        return;
    }
    syncedModel_ = model;
    if (!sameFrame) {
        frameVersion_ = model->frameVersion();
        frame_ = model->frame();
        frameRevision_ = model->snapshotRevision();
    }
    if (textSize_ != model->textSize()) {
        textSize_ = model->textSize();
        fonts_ = MapLabelFonts::forTextSize(textSize_);
    }
    gap_ = model->gap();
    visuals_ = model->visuals();
    colouring_ = model->mapColouring();
    updatePalette();
    if (!sameFrame) {
        rebuildAccessibility();
    }
    update();
}

bool StorageMapView::dark() const {
    return looksDarkNow(visuals_.appearance);
}

void StorageMapView::updatePalette() {
    palette_ = NativePalette::make(visuals_, dark(), strongBorders_, colouring_);
}

void StorageMapView::refreshLook() {
    const NativePalette before = palette_;
    updatePalette();
    if (palette_ != before) {
        update();
    }
}

void StorageMapView::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
            refreshLook();
            break;
        case QEvent::FontChange:
        case QEvent::ApplicationFontChange:
            refreshLabelFonts();
            break;
        default:
            break;
    }
    QWidget::changeEvent(event);
}

void StorageMapView::refreshLabelFonts() {
    fonts_ = MapLabelFonts::forTextSize(textSize_);
    update();
}

// --- drawing ---

QRectF StorageMapView::paintedRect(const CoreTile& tile) const {
    return ::paintedRect(tile, gap_);
}

std::optional<CoreTile> StorageMapView::hit(QPointF point) const {
    if (const auto index = hitTileIndex(frame_, gap_, point)) {
        return frame_.tiles[*index];
    }
    return std::nullopt;
}

void StorageMapView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const MapDrawing drawing{frame_, fonts_, gap_, rawValue(visuals_.border), palette_, colouring_};
    drawing.paint(painter, QRectF(rect()), QRectF(event->rect()));
    painter.end();
    if (hasFocus()) {
        // The focus frame surrounds the whole map, as the map is one control.
        QStylePainter focusPainter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = palette_.canvas.color();
        focusPainter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
}

void StorageMapView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void StorageMapView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// --- size ---

void StorageMapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    queueLayout();
}

void StorageMapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A view shown again (or in another window) reports its size anew; the model ignores an
    // unchanged one.
    lastSize_ = QSize();
    queueLayout();
}

void StorageMapView::queueLayout() {
    if (!model_ || size() == lastSize_) {
        return;
    }
    lastSize_ = size();
    if (layoutQueued_) {
        return;
    }
    layoutQueued_ = true;
    // One call per burst of size changes: it asks for the size current when it runs, so a live
    // resize costs one layout per turn of the event loop. The view as context drops the call
    // if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            layoutQueued_ = false;
            // Only a real size is reported: a view inside a window not shown yet still has its
            // default size, which would cost a layout nobody sees. A view that is a window of its
            // own (drawn offscreen) has the size it was given. Showing reports the size anew.
            if (model_ && (isVisible() || isWindow())) {
                model_->resizeMap(QSizeF(size()));
            }
        },
        Qt::QueuedConnection);
}

// --- pointer ---

void StorageMapView::click(QPointF point, int clickCount) {
    const auto tile = hit(point);
    if (!tile || !model_) {
        return;
    }
    const bool open = clickCount > 1 && tile->entry.folder;
    model_->navigate(open ? CoreNavigation::open : CoreNavigation::select, tile->entry.trail);
}

void StorageMapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier)) {
        showMenuAt(event->position());
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        // The right button arrives as a context-menu event.
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    click(event->position(), 1);
    event->accept();
}

void StorageMapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        event->accept();  // the first press already opened the menu
        return;
    }
    setFocus(Qt::MouseFocusReason);
    click(event->position(), 2);
    event->accept();
}

void StorageMapView::mouseMoveEvent(QMouseEvent* event) {
    const auto tile = hit(event->position());
    const QString tip = tile ? tile->entry.label(frame_.changeSince) : QString();
    if (tip != toolTip()) {
        setToolTip(tip);
    }
    QWidget::mouseMoveEvent(event);
}

bool StorageMapView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(event);
            const auto tile = hit(help->pos());
            if (!tile) {
                QToolTip::hideText();
                event->ignore();
                return true;
            }
            // Tied to the tile's rectangle, so the tip goes away when the pointer leaves the tile.
            QToolTip::showText(help->globalPos(), tile->entry.label(frame_.changeSince), this,
                               paintedRect(*tile).toAlignedRect());
            return true;
        }
        case QEvent::ShortcutOverride: {
            // The map's keys win over window shortcuts while the map has focus.
            auto* key = static_cast<QKeyEvent*>(event);
            if (mapKeyCommand(key->key(), key->modifiers()).kind != MapKeyCommand::Kind::unhandled) {
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::ParentChange:
            lastSize_ = QSize();
            queueLayout();
            break;
        case QEvent::ApplicationPaletteChange:
        case QEvent::ThemeChange:
            // The look of `system` follows the application palette, which a widget is not always
            // told about through changeEvent.
            refreshLook();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

// --- menus ---

std::unique_ptr<QMenu> StorageMapView::entryMenu(const CoreEntry& entry) {
    auto menu = buildEntryMenu(model_, entry, this);
    connect(menu.get(), &QMenu::triggered, this, &StorageMapView::runEntryAction);
    return menu;
}

void StorageMapView::popUpEntryMenu(const CoreEntry& entry, QPoint anchor) {
    // Owned by this view as its Qt parent and deleted when closed.
    QMenu* menu = entryMenu(entry).release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(anchor));
    Q_EMIT entryMenuShown(menu, anchor);
}

void StorageMapView::runEntryAction(QAction* action) {
    if (action) {
        runEntryMenuCommand(model_, *action);
    }
}

bool StorageMapView::showMenuAt(QPointF point) {
    setFocus(Qt::MouseFocusReason);
    const auto tile = hit(point);
    if (!tile || !model_ || model_->busy()) {
        return false;
    }
    // The entry under the pointer becomes the selection before its menu appears.
    model_->navigate(CoreNavigation::select, tile->entry.trail);
    if (!model_) {
        return false;
    }
    popUpEntryMenu(tile->entry, point.toPoint());
    return true;
}

bool StorageMapView::showSelectedMenu() {
    if (!model_ || model_->busy() || !model_->frame().selection) {
        return false;
    }
    const CoreEntry selection = *model_->frame().selection;
    QPoint anchor(15, 15);
    if (const auto tile = tileIndexForTrail(selection.trail)) {
        anchor = frame_.tiles[*tile].rect().center().toPoint();
    }
    popUpEntryMenu(selection, anchor);
    return true;
}

void StorageMapView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Keyboard) {
        showSelectedMenu();
    } else {
        showMenuAt(QPointF(event->pos()));
    }
    event->accept();
}

// --- keyboard ---

void StorageMapView::keyPressEvent(QKeyEvent* event) {
    const MapKeyCommand command = mapKeyCommand(event->key(), event->modifiers());
    switch (command.kind) {
        case MapKeyCommand::Kind::unhandled:
            QWidget::keyPressEvent(event);
            return;
        case MapKeyCommand::Kind::requestTrash:
            // Only asks for the confirmation; never moves anything by itself.
            if (model_ && model_->frame().selection) {
                const CoreEntry selection = *model_->frame().selection;
                model_->perform(EntryAction::trash, selection, model_->snapshotRevision());
            }
            break;
        case MapKeyCommand::Kind::showMenu:
            showSelectedMenu();
            break;
        case MapKeyCommand::Kind::navigate:
            if (model_) {
                model_->navigate(command.navigation);
            }
            break;
    }
    event->accept();
}

// --- accessibility ---

std::optional<qsizetype> StorageMapView::tileIndexForTrail(const QList<qint64>& trail) const {
    return firstTileIndexFor(frame_, trail);
}

int StorageMapView::entryIndexForTrail(const QList<qint64>& trail) const {
    return int(frame_.entries.indexOfTrail(trail));
}

int StorageMapView::createdAccessibleEntries() const {
    return int(std::count_if(accessibleIds_.begin(), accessibleIds_.end(),
                             [](QAccessible::Id id) { return id != 0; }));
}

int StorageMapView::accessibleEntryCount() const {
    return int(frame_.entries.size());
}

QAccessibleInterface* StorageMapView::accessibleEntry(int index) {
    if (index < 0 || index >= frame_.entries.size()) {
        return nullptr;
    }
    accessibleIds_.resize(std::size_t(frame_.entries.size()), 0);
    QAccessible::Id& id = accessibleIds_[std::size_t(index)];
    if (id != 0) {
        if (QAccessibleInterface* existing = QAccessible::accessibleInterface(id)) {
            return existing;
        }
    }
    const CoreEntry entry = frame_.entries[index];
    if (!accessibleTiles_) {
        // One pass per frame, so a tool walking thousands of children costs one lookup each.
        accessibleTiles_.emplace();
        for (qsizetype i = 0; i < frame_.tiles.size(); ++i) {
            if (!frame_.tiles[i].aggregate) {
                accessibleTiles_->insert(frame_.tiles[i].entry.trail, i);  // a trail has one such tile
            }
        }
    }
    const auto found = accessibleTiles_->constFind(entry.trail);
    const std::optional<qsizetype> tile =
        found == accessibleTiles_->cend() ? std::nullopt : std::optional<qsizetype>(found.value());
    const bool selected = frame_.selection && frame_.selection->trail == entry.trail;
    // The revision is the one the frame was copied under, not whatever the model holds when a
    // tool first asks, so a child can only ever act on the snapshot it was listed in.
    auto* child =
        new MapEntryAccessible(this, index, MapEntryElement(model_, entry, frameRevision_), tile, selected);
    id = QAccessible::registerAccessibleInterface(child);  // the cache owns it from here
    return child;
}

int StorageMapView::indexOfAccessibleEntry(const QAccessibleInterface* child) const {
    const auto* entry = dynamic_cast<const MapEntryAccessible*>(child);
    if (!entry || entry->retired() || entry->index() < 0 ||
        std::size_t(entry->index()) >= accessibleIds_.size()) {
        return -1;
    }
    const QAccessible::Id id = accessibleIds_[std::size_t(entry->index())];
    return id != 0 && QAccessible::accessibleInterface(id) == child ? entry->index() : -1;
}

void StorageMapView::releaseAccessibleEntries() {
    std::vector<QAccessible::Id> retired;
    for (const QAccessible::Id id : accessibleIds_) {
        if (id == 0) {
            continue;
        }
        if (auto* child = dynamic_cast<MapEntryAccessible*>(QAccessible::accessibleInterface(id))) {
            child->retire();
            retired.push_back(id);
        }
    }
    accessibleIds_.clear();
    accessibleTiles_.reset();
    if (retired.empty()) {
        return;
    }
    // A retired child may be the one whose action replaced the frame and still be on the stack;
    // it is released once control is back in the event loop.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QTimer::singleShot(0, app, [retired] {
            for (const QAccessible::Id id : retired) {
                QAccessible::deleteAccessibleInterface(id);
            }
        });
    } else {
        for (const QAccessible::Id id : retired) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
}

void StorageMapView::rebuildAccessibility() {
    releaseAccessibleEntries();
    if (!QAccessible::isActive()) {
        return;
    }
    // Every new frame replaces the list, also when no child of the old one was ever asked for:
    // a reader that only read the count must learn that it no longer holds. A new first child
    // says so as "children changed" of the map. A reorder of the whole map would say it too,
    // but Qt 6.4's AT-SPI bridge sends it in a form readers drop, after making every child.
    if (QAccessibleInterface* first = accessibleEntry(0)) {
        QAccessibleEvent created(first, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
    } else {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
    // Keys move the selection, not the widget focus: a screen reader follows the selected entry
    // as the focused one, so it reads each entry as the arrows reach it.
    if (hasFocus() && frame_.selection) {
        if (QAccessibleInterface* selected = accessibleEntry(entryIndexForTrail(frame_.selection->trail))) {
            QAccessibleEvent focus(selected, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

QAccessibleInterface* StorageMapView::focusedAccessibleEntry() {
    if (!hasFocus() || !frame_.selection) {
        return nullptr;
    }
    return accessibleEntry(entryIndexForTrail(frame_.selection->trail));
}
