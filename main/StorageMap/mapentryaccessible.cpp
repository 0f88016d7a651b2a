/*
 * Answers accessibility queries for one map tile from its own copy of a MapEntryElement and the
 * view it was made for. Every query goes through live(), so once the interface is retired or the
 * view is destroyed it reports itself invalid and disabled. It then has no window, parent or
 * rectangle, and it ignores actions. Actions are matched by name: the press action selects, and
 * any other name is compared with MapEntryElement::actionName for each of the element's entry
 * actions, which the element then performs.
 */
#include "StorageMap/mapentryaccessible.h"

#include <QWindow>

#include "StorageMap/mapkeycommand.h"
#include "StorageMap/storagemapview.h"

MapEntryAccessible::MapEntryAccessible(StorageMapView* view, int index, MapEntryElement element,
                                       std::optional<qsizetype> tileIndex, bool selected)
    : view_(view), index_(index), element_(std::move(element)), tileIndex_(tileIndex), selected_(selected) {}

QString MapEntryAccessible::pressHelp(bool folder) {
    return folder ? QStringLiteral("Press to select. Open folder to zoom.")
                  : QStringLiteral("Press to select.");
}

bool MapEntryAccessible::isValid() const {
    return live();
}

QWindow* MapEntryAccessible::window() const {
    if (!live()) {
        return nullptr;
    }
    return view_->window()->windowHandle();
}

QAccessibleInterface* MapEntryAccessible::parent() const {
    return live() ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
}

QString MapEntryAccessible::text(QAccessible::Text type) const {
    switch (type) {
        case QAccessible::Name:
            // While comparing, the change follows the entry's own label: "… · +3.2 GiB since …".
            return element_.entry().label(live() ? view_->frame().changeSince : QString());
        case QAccessible::Value:
            return selected_ ? QStringLiteral("Selected") : QString();
        // AT-SPI readers present the description rather than the help text, so both carry it.
        case QAccessible::Help:
        case QAccessible::Description:
            return pressHelp(element_.entry().folder);
        default:
            return {};
    }
}

QRect MapEntryAccessible::rect() const {
    // The stored tile index is checked against the current frame's tile count, because that count
    // can change; an entry with no tile has an empty rectangle.
    if (!live() || !tileIndex_ || *tileIndex_ >= view_->frame().tiles.size()) {
        return {};
    }
    const QRectF painted = view_->paintedRect(view_->frame().tiles[*tileIndex_]);
    // The painted rectangle is in view coordinates; shifting it by the view's global origin turns
    // a tile at (10,20) in a view placed at (100,200) on screen into (110,220).
    return painted.toAlignedRect().translated(view_->mapToGlobal(QPoint(0, 0)));
}

QAccessible::State MapEntryAccessible::state() const {
    QAccessible::State state;
    state.selectable = true;
    state.selected = selected_;
    state.focusable = true;
    // Focus is reported only for the selected entry, and only while the view itself has focus.
    state.focused = selected_ && live() && view_->hasFocus();
    state.disabled = !live() || !element_.available();
    state.invalid = !live();
    return state;
}

void* MapEntryAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface) {
        return static_cast<QAccessibleActionInterface*>(this);
    }
    return nullptr;
}

QStringList MapEntryAccessible::actionNames() const {
    QStringList names{pressAction()};
    // The press action stays listed when unavailable; the element then refuses it when navigate is
    // called.
    if (!live() || !element_.available()) {
        return names;
    }
    for (const EntryAction action : element_.actions()) {
        names.append(MapEntryElement::actionName(action));
    }
    return names;
}

QString MapEntryAccessible::localizedActionName(const QString& name) const {
    if (name == pressAction()) {
        // Only the standard press name goes to Qt for localization; entry action names are
        // returned unchanged.
        return QAccessibleActionInterface::localizedActionName(name);
    }
    return name;
}

QString MapEntryAccessible::localizedActionDescription(const QString& name) const {
    if (name == pressAction()) {
        return QStringLiteral("Select this entry");
    }
    return name;
}

void MapEntryAccessible::doAction(const QString& name) {
    if (!live()) {
        return;
    }
    // The request can replace the frame and with it this interface's place in the list; work on
    // a copy so nothing here is touched afterwards.
    const MapEntryElement element = element_;
    if (name == pressAction()) {
        element.navigate(CoreNavigation::select);
        return;
    }
    for (const EntryAction action : element.actions()) {
        if (name == MapEntryElement::actionName(action)) {
            element.perform(action);
            return;
        }
    }
}
