/*
 * Self-checks the map's accessibility tree on a real StorageMapView built over the model. They
 * walk the view's QAccessibleInterface children, match them to frame entries by label, and drive
 * their press and "Open folder" actions. The checks depend on their order. Selection and zoom are
 * tested on the finished snapshot. The view then returns to the top, its children are captured as
 * element values and ids, and a rescan starts so that busy children can be tested. After the scan
 * the captured children are tried against the newer snapshot. Each failed check raises
 * CheckFailure with its label and stops the run.
 */
#include "SelfTest/accessibilitychecks.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <vector>

#include "CoreModel/coremodel.h"
#include "SelfTest/checkfailure.h"
#include "SelfTest/corequery.h"
#include "SelfTest/frameentries.h"
#include "SelfTest/modelwait.h"
#include "StorageMap/mapentryaccessible.h"
#include "StorageMap/mapentryelement.h"
#include "StorageMap/storagemapview.h"

namespace {

const QString openFolderAction = QStringLiteral("Open folder");

QAccessibleInterface* mapInterface(StorageMapView& view) {
    QAccessibleInterface* map = QAccessible::queryAccessibleInterface(&view);
    // check raises CheckFailure when false, so callers use the returned interface without testing
    // it again.
    check(map != nullptr, "missing expected value");
    return map;
}

QAccessibleActionInterface* actionsOf(QAccessibleInterface* child) {
    QAccessibleActionInterface* actions = child->actionInterface();
    check(actions != nullptr, "missing expected value");
    return actions;
}

// True only when every child exists and passes predicate; a null child fails it, and a map with no
// children passes.
bool allChildren(StorageMapView& view, bool (*predicate)(QAccessibleInterface*)) {
    QAccessibleInterface* map = mapInterface(view);
    for (int i = 0; i < map->childCount(); ++i) {
        QAccessibleInterface* child = map->child(i);
        if (!child || !predicate(child)) {
            return false;
        }
    }
    return true;
}

QAccessibleInterface* childFor(StorageMapView& view, const CoreEntry& entry) {
    return accessibleChildFor(view, entry);
}

}  // namespace

QAccessibleInterface* accessibleChildFor(StorageMapView& view, const CoreEntry& entry) {
    QAccessibleInterface* map = mapInterface(view);
    // Children are asked afresh on each call. The first child with a matching label wins, so
    // entries that share a label resolve to the first of them.
    for (int i = 0; i < map->childCount(); ++i) {
        QAccessibleInterface* child = map->child(i);
        if (child && child->text(QAccessible::Name) == entry.label()) {
            return child;
        }
    }
    throw CheckFailure(QStringLiteral("missing expected value"));
}

void runAccessibilityChecks(CoreModel& model, CoreSession& core) {
    // The view is sized to the model's map and synchronized, so its accessible children match the
    // current frame before any query.
    StorageMapView view(&model);
    view.resize(model.mapSize().toSize());
    view.synchronize();
    const QString root = model.frame().rootPath;

    QAccessibleInterface* map = mapInterface(view);
    const CoreEntry empty = entryNamed(model.frame(), "Empty file");
    // Children must map one to one, in order, onto the frame's entries: the counts must be equal,
    // and child i must be a Button named with entry i's label.
    bool named = map->childCount() == model.frame().entries.size();
    // Set only when the zero-size "Empty file" entry is among the named children, so a map that
    // leaves out zero-size tiles fails.
    bool listsEmpty = false;
    for (int i = 0; named && i < map->childCount(); ++i) {
        QAccessibleInterface* child = map->child(i);
        named = child && child->role() == QAccessible::Button &&
                child->text(QAccessible::Name) == model.frame().entries[i].label();
        listsEmpty = listsEmpty || (named && child->text(QAccessible::Name) == empty.label());
    }
    check(named && listsEmpty, "native named accessibility children include zero-size entries");
    check(allChildren(view, [](QAccessibleInterface* child) { return !child->state().disabled; }),
          "current map entries are enabled for assistive tools");

    const CoreEntry archives = entryNamed(model.frame(), "Archives");
    // The press action must select through the model: the frame's selection trail is compared with
    // the entry's trail.
    actionsOf(childFor(view, archives))->doAction(QAccessibleActionInterface::pressAction());
    check(model.frame().selection && model.frame().selection->trail == archives.trail,
          "accessibility select action");
    // The frame the core answers must match the model's frame, selection included, so the press is
    // known to have reached the session and not only the model.
    const auto answered = coreFrame(core, model);
    check(answered && answered->selection && answered->selection->trail == archives.trail &&
              *answered == model.frame(),
          "accessibility press reaches the core");

    // Asked afresh after the selection rather than reusing the interface found before it.
    QAccessibleActionInterface* archiveActions = actionsOf(childFor(view, archives));
    check(archiveActions->actionNames().contains(openFolderAction), "accessibility folder action");
    archiveActions->doAction(openFolderAction);
    check(model.frame().path == archives.path, "accessibility folder action zooms");
    // Back to the top, so the children captured below belong to the root view that the rescan then
    // replaces.
    check(model.navigate(CoreNavigation::top), "missing expected value");

    // Children made for this snapshot, kept the way an assistive tool keeps them.
    std::vector<MapEntryElement> earlier;
    std::vector<QAccessible::Id> earlierIds;
    map = mapInterface(view);
    for (int i = 0; i < map->childCount(); ++i) {
        QAccessibleInterface* child = map->child(i);
        // Only MapEntryAccessible children are kept; their element values and ids stay in the
        // vectors after the interfaces go.
        if (auto* entry = dynamic_cast<MapEntryAccessible*>(child)) {
            earlier.push_back(entry->element());
            earlierIds.push_back(QAccessible::uniqueId(child));
        }
    }
    // With nothing captured, the superseded and inert checks below would pass without testing
    // anything.
    check(!earlier.empty(), "missing expected value");

    model.setPath(root);
    model.scan();
    // The scan must still be running here, or the busy checks below would test an idle map.
    check(model.running(), "missing expected value");
    // During the scan every child must be disabled and offer no "Open folder"; a child without an
    // action interface fails too.
    check(allChildren(view,
                      [](QAccessibleInterface* child) {
                          auto* actions = child->actionInterface();
                          return child->state().disabled && actions &&
                                 !actions->actionNames().contains(QStringLiteral("Open folder"));
                      }),
          "map entries are disabled during a scan");
    // A press while busy must leave the frame version unchanged and set no selection, and an
    // element captured earlier must refuse select as well.
    const std::uint64_t versionDuringScan = model.frameVersion();
    const CoreEntry projects = entryNamed(model.frame(), "Projects");
    actionsOf(childFor(view, projects))->doAction(QAccessibleActionInterface::pressAction());
    check(model.frameVersion() == versionDuringScan && !model.frame().selection &&
              !earlier.front().navigate(CoreNavigation::select),
          "busy accessibility entries cannot navigate");

    wait(model);
    // The snapshot revision must differ from the captured one; otherwise the old elements would
    // still belong to the current snapshot.
    check(model.snapshotRevision() != earlier.front().revision(), "missing expected value");
    bool superseded = true;
    for (std::size_t i = 0; i < earlier.size(); ++i) {
        superseded = superseded && !earlier[i].available();
        // The view releases replaced children; one an assistive tool can still reach is disabled.
        if (QAccessibleInterface* kept = QAccessible::accessibleInterface(earlierIds[i])) {
            superseded = superseded && (!kept->isValid() || kept->state().disabled);
        }
    }
    check(superseded, "superseded accessibility entries stay disabled");

    const std::uint64_t versionAfterScan = model.frameVersion();
    // Every old element must refuse select, open and each of its own actions, and none of the
    // attempts may change the frame version or start a trash request.
    bool inert = true;
    for (const MapEntryElement& element : earlier) {
        inert = inert && !element.navigate(CoreNavigation::select) && !element.navigate(CoreNavigation::open);
        for (const EntryAction action : element.actions()) {
            inert = inert && !element.perform(action);
        }
    }
    check(inert && model.frameVersion() == versionAfterScan && !model.trashFlow().pendingTrash() &&
              !model.trashFlow().trashPresented(),
          "old accessibility actions cannot target a replacement snapshot");
}
