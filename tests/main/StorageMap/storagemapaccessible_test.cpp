// What assistive tools see and can do, through Qt's in-process accessibility interfaces.
#include "StorageMap/storagemapaccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>

#include "StorageMap/mapentryaccessible.h"
#include "StorageMap/mapentryelement.h"
#include "mapfixture.h"

namespace {

using plotmere::testing::MapFixture;

// Tests run on the fixture's scanned tree, and the helpers find children by entry label rather
// than by index.
class StorageMapAccessibleTest : public MapFixture {
protected:
    // Asks Qt for the view's interface afresh on each call, so the tests query it again after a
    // frame changes.
    QAccessibleInterface* map() const { return QAccessible::queryAccessibleInterface(view.get()); }

    // Walks the map's children and returns the first whose accessible name equals the label of the
    // entry with that name in the view's current frame.
    QAccessibleInterface* childNamed(const QString& name) const {
        QAccessibleInterface* group = map();
        for (int i = 0; i < group->childCount(); ++i) {
            QAccessibleInterface* child = group->child(i);
            if (child && child->text(QAccessible::Name) == entry(name).label()) {
                return child;
            }
        }
        // A missing name records a failure and returns null instead of stopping the test, so
        // callers that use the child assert on it first.
        ADD_FAILURE() << "no child for " << name.toStdString();
        return nullptr;
    }

    // Uses the child's action interface directly; the children tested here are buttons with
    // actions.
    static QStringList actionsOf(QAccessibleInterface* child) {
        return child->actionInterface()->actionNames();
    }
};

// Checks the map's role, name and help text, then, after a scan, one button per listed entry whose
// label, help, parent, index and rectangle match the frame and its tiles.
TEST_F(StorageMapAccessibleTest, TheMapIsAGroupWithOneButtonPerListedEntry) {
    QAccessibleInterface* group = map();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Storage map"));
    EXPECT_TRUE(
        group->text(QAccessible::Help).endsWith(QStringLiteral("Ctrl-Delete requests Move to Trash.")));
    EXPECT_TRUE(group->text(QAccessible::Help)
                    .startsWith(QStringLiteral("Arrow keys select entries, including zero size")));
    // Before any scan the frame lists nothing, so the group has no children.
    EXPECT_EQ(group->childCount(), 0) << "nothing scanned yet";

    scan();
    const QList<CoreEntry> entries = view->frame().entries.toList();
    ASSERT_EQ(group->childCount(), entries.size());
    // The child count comes from the frame's entry list alone; no child interface exists until
    // child(i) asks for it below.
    EXPECT_EQ(view->createdAccessibleEntries(), 0) << "children are made only when asked for";
    for (int i = 0; i < entries.size(); ++i) {
        QAccessibleInterface* child = group->child(i);
        ASSERT_NE(child, nullptr);
        SCOPED_TRACE(entries[i].name.toStdString());
        EXPECT_EQ(child->role(), QAccessible::Button);
        EXPECT_EQ(child->text(QAccessible::Name), entries[i].label());
        EXPECT_EQ(child->text(QAccessible::Help),
                  entries[i].folder ? QStringLiteral("Press to select. Open folder to zoom.")
                                    : QStringLiteral("Press to select."));
        // Description repeats Help so AT-SPI readers, which show the description, get the same
        // hint.
        EXPECT_EQ(child->text(QAccessible::Description), child->text(QAccessible::Help))
            << "what AT-SPI readers show";
        EXPECT_FALSE(child->state().disabled);
        EXPECT_FALSE(child->state().selected);
        EXPECT_TRUE(child->text(QAccessible::Value).isEmpty());
        EXPECT_EQ(child->parent(), group);
        EXPECT_EQ(group->indexOfChild(child), i);
        // Asking again for the same index returns the same child, as long as the frame does not
        // change.
        EXPECT_EQ(group->child(i), child) << "the same child while the frame stays";
    }
    // The zero-size entry is listed without a rectangle; the others have their tile's.
    EXPECT_TRUE(childNamed(QStringLiteral("Empty file"))->rect().isNull());
    // A child's rect is in global coordinates: the tile's painted rectangle, widened to whole
    // pixels by toAlignedRect and shifted by the view's global origin.
    const QRect notes = childNamed(QStringLiteral("notes.txt"))->rect();
    EXPECT_EQ(notes, view->paintedRect(*tileOf(QStringLiteral("notes.txt")))
                         .toAlignedRect()
                         .translated(view->mapToGlobal(QPoint(0, 0))));
    // Hit testing also takes global coordinates, so the centre of that rectangle maps back to the
    // notes.txt child.
    const QPoint inside = notes.center();
    EXPECT_EQ(group->childAt(inside.x(), inside.y()), childNamed(QStringLiteral("notes.txt")));
    // A nested tile answers as the listed folder that holds it.
    const auto nested = view->frame().tiles;
    // big.bin lies inside Projects, the listed entry, so a point at its tile's centre is answered
    // with the Projects child.
    for (const CoreTile& tile : nested) {
        if (tile.entry.name == QStringLiteral("big.bin")) {
            const QPoint at = view->mapToGlobal(tile.rect().center().toPoint());
            EXPECT_EQ(group->childAt(at.x(), at.y()), childNamed(QStringLiteral("Projects")));
        }
    }
}

// While comparing, each entry's name keeps its label first and adds its change since the
// baseline, and the map colours tiles by change until the comparison stops.
TEST_F(StorageMapAccessibleTest, WhileComparingEachEntryNamesItsChangeSinceTheBaseline) {
    scan();
    const QList<CoreEntry> plain = view->frame().entries.toList();
    // The baseline time the fake comparison reports, in seconds since the epoch; it comes back
    // formatted in the expected names below.
    const std::int64_t when = QDateTime(QDate(2026, 12, 13), QTime(9, 14)).toSecsSinceEpoch();
    const ComparisonSummary summary{1, 2, 1, QStringLiteral("+1 B"), 1, 0, 0};
    // Tells the fake whether a comparison is active: it is set only after compareWith and cleared
    // by the stop hook, so the comparison query returns nothing until then.
    bool inForce = false;
    // The fake accepts the start and reports each job as a succeeded comparison, so a single poll
    // is enough for the model to start comparing.
    session.onCompareStart = [](const QByteArray&) { return true; };
    session.onCompareStop = [&] { inForce = false; };
    session.onJob = [] {
        return CoreDecoded<CoreJob>(CoreJob{CoreJob::Kind::compare, false, CoreJob::Outcome::succeeded, {}});
    };
    session.onComparison = [&] {
        return CoreDecoded<std::optional<CoreComparison>>(
            inForce ? std::optional<CoreComparison>(
                          CoreComparison{model->snapshotRevision(),
                                         {QStringLiteral("/h/1.json.zst"), root(), when, {}},
                                         summary,
                                         summary})
                    : std::nullopt);
    };
    // Wraps the scripted frame source: frames requested with the change option get every entry
    // marked grown with one delta text, the text the names must carry.
    auto frames = session.onFrame;
    session.onFrame = [frames](const FrameRequest& request) {
        auto answer = frames(request);
        // A failed answer, or a frame requested without change data, passes through untouched.
        if (!answer || !(request.options & FrameOption::change)) {
            return answer;
        }
        CoreFrame frame = std::move(answer).value();
        QList<CoreEntry> entries = frame.entries.toList();
        for (CoreEntry& e : entries) {
            e.change = CoreChange{CoreChange::Status::grown, 1, 2, 1, QStringLiteral("+3.2 GiB")};
        }
        frame.entries = entries;
        return CoreDecoded<CoreFrame>(std::move(frame));
    };
    model->compareWith("/h/1.json.zst");
    // Set between compareWith and poll, so the comparison shows up from the poll on.
    inForce = true;
    model->poll();
    ASSERT_TRUE(model->comparing());
    // Delivers the queued events to the view before its colouring is checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view->tileColouring(), TileColouring::change);

    QAccessibleInterface* group = map();
    ASSERT_EQ(group->childCount(), plain.size());
    // Each name is the plain label, then a middle dot, the change text, and "since" with the
    // baseline's formatted date and time.
    for (int i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(group->child(i)->text(QAccessible::Name),
                  plain[i].label() + QStringLiteral(" · +3.2 GiB since 13 Dec 2026, 09:14"));
    }

    // Stopping clears inForce through the onCompareStop hook, after which names go back to plain
    // labels and tiles to depth colouring.
    model->stopComparing();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view->tileColouring(), TileColouring::depth);
    for (int i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(group->child(i)->text(QAccessible::Name), plain[i].label());
    }
}

// Pressing a child selects its entry. The selection is reported as the Value text, as the selected
// state, and as the focused child once the map has keyboard focus.
TEST_F(StorageMapAccessibleTest, PressSelectsAndTheSelectionIsReportedTwice) {
    scan();
    QAccessibleInterface* child = childNamed(QStringLiteral("Empty file"));
    ASSERT_TRUE(child);
    // Press comes first, then the entry actions; this file's list has no Open folder.
    EXPECT_EQ(actionsOf(child),
              (QStringList{QAccessibleActionInterface::pressAction(), QStringLiteral("Show in File Manager"),
                           QStringLiteral("Copy Path"), QStringLiteral("Move to Trash…")}));
    // Kept to show that the press replaces this child with a new one.
    const QAccessible::Id before = QAccessible::uniqueId(child);
    child->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(selectedName(), QStringLiteral("Empty file"));

    // The new frame brings new children; the selected one says so as value and as state.
    QAccessibleInterface* selected = childNamed(QStringLiteral("Empty file"));
    // Selecting produces a new frame, and with it new children with new ids.
    EXPECT_NE(QAccessible::uniqueId(selected), before);
    EXPECT_EQ(selected->text(QAccessible::Value), QStringLiteral("Selected"));
    EXPECT_TRUE(selected->state().selected);
    EXPECT_FALSE(childNamed(QStringLiteral("notes.txt"))->state().selected);
    // The replaced child is released only once the event loop runs, after which its old id no
    // longer resolves.
    QCoreApplication::processEvents();
    EXPECT_EQ(QAccessible::accessibleInterface(before), nullptr) << "the replaced child is released";

    // With keyboard focus on the map, the selected entry is the focused child.
    EXPECT_EQ(map()->focusChild(), nullptr);
    // Activating the window and delivering queued events gives the offscreen view real keyboard
    // focus, which key presses and focusChild depend on.
    QApplication::setActiveWindow(view.get());
    view->setFocus();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(view->hasFocus()) << "the offscreen window takes focus";
    // Left moves to the previous entry: starting from Empty file it selects notes.txt, which then
    // becomes the focused child.
    QTest::keyClick(view.get(), Qt::Key_Left);
    QAccessibleInterface* focused = map()->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, childNamed(QStringLiteral("notes.txt")));
    EXPECT_TRUE(focused->state().focused);
    EXPECT_FALSE(childNamed(QStringLiteral("Projects"))->state().focused);
}

// Open folder zooms the view into Projects. The trash action only stages a request awaiting
// confirmation and leaves the file on disk, and the map's show-menu action needs a selection.
TEST_F(StorageMapAccessibleTest, FolderActionZoomsAndTrashActionAsksForConfirmation) {
    scan();
    QAccessibleInterface* projects = childNamed(QStringLiteral("Projects"));
    // Only the first two action names are checked for a folder.
    EXPECT_EQ(actionsOf(projects).mid(0, 2),
              (QStringList{QAccessibleActionInterface::pressAction(), QStringLiteral("Open folder")}));
    projects->actionInterface()->doAction(QStringLiteral("Open folder"));
    EXPECT_EQ(view->frame().path, path("Projects"));

    // After the zoom, big.bin is a listed entry of its own, so it has a child named for it.
    QAccessibleInterface* big = childNamed(QStringLiteral("big.bin"));
    big->actionInterface()->doAction(QStringLiteral("Move to Trash…"));
    // On failure, the message prints the trash flow's action error if there is one.
    ASSERT_TRUE(model->trashFlow().pendingTrash())
        << (model->trashFlow().actionError() ? model->trashFlow().actionError()->toStdString() : "");
    EXPECT_EQ(model->trashFlow().pendingTrash()->target.entry.path, path("Projects/big.bin"));
    EXPECT_TRUE(QFileInfo::exists(path("Projects/big.bin")));
    // Cancelled so that no pending trash carries into the menu checks.
    model->trashFlow().cancelTrash();

    // The map's own show-menu action opens the selection's menu.
    EXPECT_TRUE(
        map()->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    // Counts menus through the view's signal and closes each at once, so none stays open.
    int menus = 0;
    QObject::connect(view.get(), &StorageMapView::entryMenuShown, [&](QMenu* menu, QPoint) {
        ++menus;
        menu->close();
    });
    map()->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    // With nothing selected, show-menu opens no menu.
    EXPECT_EQ(menus, 0) << "no selection yet";
    // Pressing sub selects it, which gives show-menu a selection whose menu it then opens.
    childNamed(QStringLiteral("sub"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    map()->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_EQ(menus, 1);
}

// While a scan runs, children are disabled, list only press, and ignore every action, even one a
// tool names directly.
TEST_F(StorageMapAccessibleTest, ChildrenAreDisabledAndInertDuringAScan) {
    scan();
    QAccessibleInterface* notes = childNamed(QStringLiteral("notes.txt"));
    // Kept to show that no action produced a new frame during the scan.
    const std::uint64_t version = model->frameVersion();
    model->scan();
    ASSERT_TRUE(model->busy());
    EXPECT_TRUE(notes->state().disabled);
    EXPECT_EQ(actionsOf(notes), QStringList{QAccessibleActionInterface::pressAction()})
        << "no custom actions";
    notes->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Hidden, but a tool can still name it: nothing happens, not even an alert.
    notes->actionInterface()->doAction(QStringLiteral("Move to Trash…"));
    notes->actionInterface()->doAction(QStringLiteral("Copy Path"));
    // Reaches past the interface to the element it wraps, whose perform returns false while the
    // model is busy.
    EXPECT_FALSE(dynamic_cast<MapEntryAccessible*>(notes)->element().perform(EntryAction::copyPath));
    // An unchanged frame version means the press selected nothing; no pending trash and no error
    // mean the trash action was dropped silently.
    EXPECT_EQ(model->frameVersion(), version);
    EXPECT_FALSE(model->trashFlow().pendingTrash());
    EXPECT_FALSE(model->trashFlow().actionError())
        << model->trashFlow().actionError().value_or(QString()).toStdString();
    // Finishing the scripted scan leaves the model idle for teardown.
    core.finish(*model);
    ASSERT_FALSE(model->running());
}

// An element carries the snapshot revision it was made for. Once a later scan raises the revision,
// it refuses every request, even though an entry with that name still exists.
TEST_F(StorageMapAccessibleTest, ElementsOfASupersededSnapshotStayInert) {
    scan();
    auto* notes = dynamic_cast<MapEntryAccessible*>(childNamed(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes);
    const QAccessible::Id id = QAccessible::uniqueId(notes);
    // A copy of the element, kept after its interface is replaced.
    const MapEntryElement element = notes->element();
    EXPECT_TRUE(element.available());
    // The fixture's first scan gives revision 1.
    EXPECT_EQ(element.revision(), 1u);

    scan();  // a new snapshot of the same tree: the same entries at the same trails
    ASSERT_EQ(model->snapshotRevision(), 2u);
    QAccessibleInterface* held = QAccessible::accessibleInterface(id);
    // The old id may already be unregistered; if it still resolves, the interface must report
    // itself invalid.
    EXPECT_TRUE(held == nullptr || !held->isValid()) << "the old child is gone or invalid";

    // Whatever a tool still holds cannot reach the new snapshot, although the entry exists.
    EXPECT_FALSE(element.available());
    EXPECT_FALSE(element.navigate(CoreNavigation::select));
    EXPECT_FALSE(element.perform(EntryAction::trash));
    EXPECT_FALSE(element.perform(EntryAction::copyPath));
    EXPECT_FALSE(model->trashFlow().pendingTrash());
    EXPECT_FALSE(view->frame().selection);

    // An element made without a model is disabled for good.
    const MapEntryElement orphan(nullptr, entry(QStringLiteral("notes.txt")), model->snapshotRevision());
    EXPECT_FALSE(orphan.available());
    EXPECT_FALSE(orphan.navigate(CoreNavigation::select));
    EXPECT_FALSE(orphan.perform(EntryAction::copyPath));

    // The current children work.
    QAccessibleInterface* current = childNamed(QStringLiteral("notes.txt"));
    EXPECT_FALSE(current->state().disabled);
    // The new child, made for revision 2, is enabled, and pressing it selects notes.txt.
    current->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(selectedName(), QStringLiteral("notes.txt"));
}

// The press replaces the frame from inside doAction. The retired child stays a live object that is
// invalid and disabled, has an empty rectangle and has no index in the map.
TEST_F(StorageMapAccessibleTest, ARetiredChildSurvivesTheActionThatReplacedIt) {
    scan();
    // Pressing replaces the frame while the press is still running; the child must stay a valid
    // object until control returns to the event loop.
    QAccessibleInterface* child = childNamed(QStringLiteral("notes.txt"));
    child->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(child->isValid());
    EXPECT_TRUE(child->state().disabled);
    EXPECT_EQ(child->rect(), QRect());
    // -1 is the index for a child the map no longer lists.
    EXPECT_EQ(map()->indexOfChild(child), -1);
}

}  // namespace
