/*
 * Provides the storage map's accessibility interface. Once the factory is installed, Qt builds one
 * interface per StorageMapView. The interface answers child count, child lookup, hit testing and
 * focus by asking the view, which creates entry children only when they are requested. Help and
 * Description share the key help, and an added show-menu action opens the selected entry's menu.
 */
#include "StorageMap/storagemapaccessible.h"

#include "StorageMap/storagemapview.h"

StorageMapAccessible::StorageMapAccessible(StorageMapView* view)
    : QAccessibleWidget(view, QAccessible::Grouping, QStringLiteral("Storage map")) {}

QString StorageMapAccessible::helpText() {
    return QStringLiteral(
        "Arrow keys select entries, including zero size entries. Return opens a folder. Backspace goes "
        "up. Shift-F10 opens the selected entry menu. Ctrl-Delete requests Move to Trash.");
}

StorageMapView* StorageMapAccessible::view() const {
    // The cast holds because the constructor only accepts a StorageMapView, so widget() is always
    // one.
    return static_cast<StorageMapView*>(widget());
}

QString StorageMapAccessible::text(QAccessible::Text type) const {
    switch (type) {
        case QAccessible::Name:
            return QStringLiteral("Storage map");
        // AT-SPI readers present the description rather than the help text, so both carry it.
        case QAccessible::Help:
        case QAccessible::Description:
            return helpText();
        default:
            return QAccessibleWidget::text(type);
    }
}

int StorageMapAccessible::childCount() const {
    return view()->accessibleEntryCount();
}

QAccessibleInterface* StorageMapAccessible::child(int index) const {
    return view()->accessibleEntry(index);
}

int StorageMapAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return view()->indexOfAccessibleEntry(child);
}

QAccessibleInterface* StorageMapAccessible::childAt(int x, int y) const {
    StorageMapView* map = view();
    // childAt receives screen coordinates, and mapFromGlobal turns them into the view coordinates
    // that hit expects.
    const auto tile = map->hit(QPointF(map->mapFromGlobal(QPoint(x, y))));
    if (!tile) {
        return nullptr;
    }
    // Nested tiles belong to entries further down; the child that answers is the listed entry
    // that contains them.
    QList<qint64> trail = tile->entry.trail;
    if (!map->frame().entries.isEmpty()) {
        // Every listed entry is taken to have the first entry's trail length; with a listed depth
        // of 2, a hit trail {3, 7, 9} is cut to {3, 7}.
        const qsizetype depth = qsizetype(map->frame().entries.view(0).trail().size());
        if (trail.size() > depth) {
            trail.resize(depth);
        }
    }
    // A trail that is not listed gives -1, which accessibleEntry turns into null.
    return map->accessibleEntry(map->entryIndexForTrail(trail));
}

QAccessibleInterface* StorageMapAccessible::focusChild() const {
    if (QAccessibleInterface* selected = view()->focusedAccessibleEntry()) {
        return selected;
    }
    return QAccessibleWidget::focusChild();
}

QStringList StorageMapAccessible::actionNames() const {
    QStringList names = QAccessibleWidget::actionNames();
    names.append(showMenuAction());
    return names;
}

void StorageMapAccessible::doAction(const QString& name) {
    if (name == showMenuAction()) {
        // A false result (no model, busy or no selection) is dropped, so the action then does
        // nothing.
        view()->showSelectedMenu();
        return;
    }
    QAccessibleWidget::doAction(name);
}

namespace {

QAccessibleInterface* storageMapFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("StorageMapView")) {
        if (auto* view = qobject_cast<StorageMapView*>(object)) {
            return new StorageMapAccessible(view);
        }
    }
    return nullptr;
}

}  // namespace

void installStorageMapAccessibility() {
    // The function-local static runs the lambda once, so repeated calls register the factory a
    // single time.
    static const bool installed = [] {
        QAccessible::installFactory(storageMapFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
