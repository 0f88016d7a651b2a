/*
 * Runs the entry-action checks against a CoreModel whose Trash executor is a SubstituteTrash, so
 * trashed items land in the run folder and its move count can be checked. EntryActionChecks builds
 * a fixture of folders, filled files and one link, then runs its steps in a fixed order on one
 * model, each relying on the files and scan the earlier ones left. Every Trash goes through
 * request, which asks as the menu does and needs a pending, presented confirmation, then confirm,
 * which waits until the model is idle. The optional native probe runs after the model is gone.
 */
#include "SelfTest/fileactionstest.h"

#include <sys/stat.h>

#include <QAccessibleActionInterface>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "CoreModel/coremodel.h"
#include "CoreSession/coresession.h"
#include "EntryActions/fileactionerror.h"
#include "EntryActions/freedesktoptrash.h"
#include "EntryActions/nativeactionalert.h"
#include "SelfTest/accessibilitychecks.h"
#include "SelfTest/checkfailure.h"
#include "SelfTest/console.h"
#include "SelfTest/fixturefiles.h"
#include "SelfTest/frameentries.h"
#include "SelfTest/modelwait.h"
#include "SelfTest/runfolder.h"
#include "SelfTest/substitutetrash.h"
#include "StorageMap/entrymenu.h"
#include "StorageMap/mapentryaccessible.h"
#include "StorageMap/storagemapview.h"

namespace {

// Every fixture file has this size, and payload(fill) rebuilds its expected bytes, so a readAll
// comparison shows a file kept its content; each file gets its own fill byte.
constexpr std::int64_t payloadSize = 4096;

QByteArray payload(unsigned char fill) {
    return QByteArray(payloadSize, char(fill));
}

// lstat does not follow a final link; a missing path throws, since the replaced-ancestor step
// needs a real inode to compare.
std::uint64_t inodeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        throw CheckFailure(QStringLiteral("fixture payload absent"));
    }
    return std::uint64_t(info.st_ino);
}

// Holds the fixture root, the spare path Old Folder is moved to, and references to the model and
// substitute Trash, which must outlive it.
class EntryActionChecks {
public:
    EntryActionChecks(const RunFolder& run, CoreModel& model, SubstituteTrash& trash)
        : root_(run.fixture()),
          movedFolder_(run.file(QStringLiteral("Old Folder (moved)"))),
          model_(model),
          trash_(trash) {}

    void buildFixture() {
        // Parents precede children here because makeFolder creates one level and fails on an
        // existing path.
        for (const char* folder : {"Old Folder", "Zoom", "Zoom/Inner", "Link target", "Menu folder"}) {
            FixtureFiles::makeFolder(path(folder));
        }
        const std::pair<const char*, unsigned char> files[] = {
            {"confirm.bin", 11},
            {"provider.bin", 12},
            {"replace.bin", 13},
            {"Old Folder/payload.bin", 14},
            {"stale.bin", 15},
            {"Zoom/Inner/target.bin", 16},
            {"Zoom/Inner/sibling.bin", 17},
            {"refresh.bin", 18},
            {"Link target/kept.bin", 19},
            {"Menu folder/menu.bin", 20},
        };
        for (const auto& [name, fill] : files) {
            FixtureFiles::writeFilled(path(name), payloadSize, fill);
        }
        // The relative target resolves inside the fixture; symbolicLink later checks that trashing
        // link leaves Link target and its file in place.
        FixtureFiles::makeSymlink(QStringLiteral("Link target"), path("link"));
    }

    // Order matters: trash_.moved() is cumulative (0 until zoomPreservingRefresh makes it 1, then
    // failedRefresh 2), and steps that navigate or change files rescan or return to the top before
    // the next one looks entries up.
    void run() {
        rescan();
        confirmation();
        providerFailure();
        replacement();
        replacedAncestor();
        staleRequests();
        zoomPreservingRefresh();
        failedRefresh();
        scanRoot();
        symbolicLink();
        menusAndAccessibility();
    }

private:
    QString path(const char* name) const { return root_ + QLatin1Char('/') + QString::fromUtf8(name); }

    // Each rescan gives a new snapshot revision, which staleRequests and the old-menu check rely
    // on to make earlier requests expire.
    void rescan() {
        model_.setPath(root_);
        model_.scan();
        wait(model_);
        check(model_.frame().rootPath == root_, "fixture folder absent");
    }

    // Requests Move to Trash as the menu does; the confirmation must then be pending.
    TrashRequest request(const CoreEntry& entry, const char* label) {
        // The current revision is passed, so only the confirmation path is exercised;
        // staleRequests passes an older one.
        const bool asked = model_.perform(EntryAction::trash, entry, model_.snapshotRevision());
        check(asked && model_.trashFlow().pendingTrash() && model_.trashFlow().trashPresented(), label);
        return *model_.trashFlow().pendingTrash();
    }

    // waitUntilIdle returns once the model has finished the move and its refresh, so the checks
    // that follow see the outcome.
    void confirm(const TrashRequest& request) {
        model_.trashFlow().confirmTrash(request);
        waitUntilIdle(model_);
    }

    // Resets the error so the next step's actionError comparison starts empty.
    void clearError() { model_.trashFlow().setActionError(std::nullopt); }

    // The exact path must appear in the request, its explanation and the alert; a cancel followed
    // by confirming the old request must then change nothing.
    void confirmation() {
        const CoreEntry entry = entryNamed(model_.frame(), "confirm.bin");
        const TrashRequest pending = request(entry, "confirmation names exact path");
        const auto alert = model_.trashFlow().activeAlert();
        check(pending.target.entry.path == path("confirm.bin") &&
                  pending.explanation().contains(path("confirm.bin")) && alert && alert->isTrash() &&
                  alert->message().contains(path("confirm.bin")),
              "confirmation names exact path");

        const std::uint64_t revision = model_.snapshotRevision();
        model_.trashFlow().cancelTrash();
        model_.trashFlow().confirmTrash(pending);  // no longer pending: ignored
        check(!model_.trashFlow().pendingTrash() && !model_.trashFlow().trashPresented() && !model_.busy() &&
                  model_.snapshotRevision() == revision && trash_.moved() == 0 &&
                  FixtureFiles::readAll(path("confirm.bin")) == payload(11),
              "cancelled confirmation has no effect");
    }

    void providerFailure() {
        const CoreFrame before = model_.frame();
        const std::uint64_t revision = model_.snapshotRevision();
        // With the substitute refusing, the file, revision and whole frame must stay as they were
        // and the fixed message appear; move mode is restored before checking.
        trash_.setMode(SubstituteTrash::Mode::refuse);
        confirm(request(entryNamed(before, "provider.bin"), "provider failure retains data and map"));
        trash_.setMode(SubstituteTrash::Mode::move);
        check(FixtureFiles::readAll(path("provider.bin")) == payload(12) &&
                  model_.snapshotRevision() == revision && model_.frame() == before &&
                  model_.trashFlow().actionError() &&
                  model_.message() == QStringLiteral("Could not move to Trash · map retained"),
              "provider failure retains data and map");
        clearError();
    }

    // The new file, written beside the target and renamed over it, gives the path different bytes
    // (fill 99); confirming must refuse with the changed error for that path and keep those bytes.
    void replacement() {
        const std::uint64_t revision = model_.snapshotRevision();
        const TrashRequest pending =
            request(entryNamed(model_.frame(), "replace.bin"), "replacement after confirmation is refused");
        // Another file takes the name between the request and the confirmation.
        FixtureFiles::writeFilled(path("replace.new"), payloadSize, 99);
        FixtureFiles::moveItem(path("replace.new"), path("replace.bin"));
        confirm(pending);
        check(
            model_.trashFlow().actionError() == FileActionError::changed(path("replace.bin")).description() &&
                FixtureFiles::readAll(path("replace.bin")) == payload(99) &&
                model_.snapshotRevision() == revision && trash_.moved() == 0,
            "replacement after confirmation is refused");
        clearError();
    }

    // Opens Old Folder, requests its leaf, then swaps the folder for a new one holding the same
    // file, so the refusal must name Old Folder rather than the leaf; the final rescan gives later
    // steps a fresh root scan.
    void replacedAncestor() {
        const CoreEntry folder = entryNamed(model_.frame(), "Old Folder");
        check(model_.navigate(CoreNavigation::open, folder.trail), "missing expected value");
        const TrashRequest pending = request(entryNamed(model_.frame(), "payload.bin"),
                                             "replaced ancestor blocks even the same leaf inode");
        // The folder is replaced by a new one holding the very same file (same inode).
        const std::uint64_t inode = inodeOf(path("Old Folder/payload.bin"));
        // rename keeps the inode, so the payload moved back is the very same file, as the inode
        // check after it confirms.
        FixtureFiles::moveItem(path("Old Folder"), movedFolder_);
        FixtureFiles::makeFolder(path("Old Folder"));
        FixtureFiles::moveItem(movedFolder_ + QStringLiteral("/payload.bin"), path("Old Folder/payload.bin"));
        check(inodeOf(path("Old Folder/payload.bin")) == inode, "fixture payload absent");
        confirm(pending);
        check(
            model_.trashFlow().actionError() == FileActionError::changed(path("Old Folder")).description() &&
                FixtureFiles::readAll(path("Old Folder/payload.bin")) == payload(14) && trash_.moved() == 0,
            "replaced ancestor blocks even the same leaf inode");
        clearError();
        rescan();
    }

    // An entry from an older revision is refused at request time with the expired error, and a
    // confirmation made before a rescan is withdrawn, so confirming it later moves nothing.
    void staleRequests() {
        const CoreEntry stale = entryNamed(model_.frame(), "stale.bin");
        const std::uint64_t earlier = model_.snapshotRevision();
        rescan();
        check(model_.snapshotRevision() != earlier, "missing expected value");
        check(!model_.perform(EntryAction::trash, stale, earlier) && !model_.trashFlow().pendingTrash() &&
                  model_.trashFlow().actionError() == FileActionError::expired().description(),
              "stale scan cannot request Trash");
        clearError();

        const TrashRequest pending =
            request(entryNamed(model_.frame(), "stale.bin"), "stale confirmation cannot operate");
        rescan();  // a newer snapshot withdraws the confirmation
        model_.trashFlow().confirmTrash(pending);
        waitUntilIdle(model_);
        check(!model_.trashFlow().pendingTrash() && !model_.trashFlow().trashPresented() &&
                  trash_.moved() == 0 && FixtureFiles::readAll(path("stale.bin")) == payload(15),
              "stale confirmation cannot operate");
        clearError();
    }

    // Opens Zoom then Inner and trashes target.bin; from revision r the refresh must give exactly
    // r + 1, keep the fixture as root and show Zoom/Inner again, with sibling.bin listed and
    // target.bin gone.
    void zoomPreservingRefresh() {
        const std::uint64_t revision = model_.snapshotRevision();
        check(model_.navigate(CoreNavigation::open, entryNamed(model_.frame(), "Zoom").trail),
              "missing expected value");
        check(model_.navigate(CoreNavigation::open, entryNamed(model_.frame(), "Inner").trail),
              "missing expected value");
        confirm(request(entryNamed(model_.frame(), "target.bin"),
                        "refresh uses original root and restores zoom by path"));
        check(!FixtureFiles::exists(path("Zoom/Inner/target.bin")) && trash_.moved() == 1 &&
                  model_.snapshotRevision() == revision + 1 && model_.frame().rootPath == root_ &&
                  model_.frame().path == path("Zoom/Inner") &&
                  !findEntry(model_.frame(), QStringLiteral("target.bin")) &&
                  findEntry(model_.frame(), QStringLiteral("sibling.bin")) &&
                  model_.message().startsWith(QStringLiteral("Moved to Trash · ")),
              "refresh uses original root and restores zoom by path");
        check(model_.navigate(CoreNavigation::top), "missing expected value");
    }

    // The substitute moves the file and then hides the fixture root, so the refresh fails; the
    // message must report both outcomes and the revision stay unchanged.
    void failedRefresh() {
        const std::uint64_t revision = model_.snapshotRevision();
        const QString hidden = root_ + QStringLiteral(" (hidden)");
        trash_.setMode(SubstituteTrash::Mode::moveThenHideRoot);
        confirm(request(entryNamed(model_.frame(), "refresh.bin"),
                        "successful Trash plus failed refresh reports both outcomes"));
        trash_.setMode(SubstituteTrash::Mode::move);
        const bool hiddenAway = FixtureFiles::exists(hidden);
        // The root is put back before the check and the rescan, which both need the fixture at its
        // path.
        if (hiddenAway) {
            FixtureFiles::moveItem(hidden, root_);
        }
        check(hiddenAway && trash_.moved() == 2 &&
                  model_.message().contains(QStringLiteral("Moved to Trash")) &&
                  model_.message().contains(QStringLiteral("previous map retained")) &&
                  model_.snapshotRevision() == revision && !FixtureFiles::exists(path("refresh.bin")),
              "successful Trash plus failed refresh reports both outcomes");
        rescan();
    }

    // The root entry is built by hand from its name, path and the frame's size; if actionTarget
    // refuses it, that error stands as the refusal, but the check requires a target whose canTrash
    // is false and a requestTrash refusal with the unavailable error.
    void scanRoot() {
        const CoreFrame& frame = model_.frame();
        const CoreEntry root{{}, QFileInfo(root_).fileName(), root_, frame.size, true, true};
        const auto target = model_.actionTarget(root, model_.snapshotRevision());
        const auto refusal = target ? model_.trashFlow().requestTrash(target.value(), frame.path)
                                    : std::optional<ActionFailure>(target.error());
        check(target && !target->canTrash() && refusal &&
                  refusal->description() == FileActionError::unavailable().description() &&
                  !model_.trashFlow().pendingTrash() && QFileInfo(root_).isDir(),
              "scan root cannot be trashed");
    }

    // The explanation must say only the link moves; afterwards the link is gone while Link target
    // and its file keep their bytes.
    void symbolicLink() {
        const TrashRequest pending =
            request(entryNamed(model_.frame(), "link"), "trashing link preserves its destination");
        check(pending.explanation().contains(QStringLiteral("Only the link will move")),
              "trashing link preserves its destination");
        confirm(pending);
        check(!FixtureFiles::exists(path("link")) && QFileInfo(path("Link target")).isDir() &&
                  FixtureFiles::readAll(path("Link target/kept.bin")) == payload(19) &&
                  !model_.trashFlow().actionError(),
              "trashing link preserves its destination");
    }

    // The view is sized to the model's map and synchronized so entries get menus and accessible
    // children.
    void menusAndAccessibility() {
        StorageMapView view(&model_);
        view.resize(model_.mapSize().toSize());
        view.synchronize();
        const CoreEntry folder = entryNamed(model_.frame(), "Menu folder");

        const auto menu = view.entryMenu(folder);
        const QList<QAction*> items = menu->actions();
        const QStringList expected{label(EntryAction::openFolder), label(EntryAction::showInFinder),
                                   label(EntryAction::copyPath), QString(), label(EntryAction::trash)};
        // small stays true only while each item matches in separator status and text; an empty
        // expected label stands for the separator, and a count mismatch skips the loop.
        bool small = items.size() == expected.size();
        for (qsizetype i = 0; small && i < items.size(); ++i) {
            small = items[i]->isSeparator() == expected[i].isEmpty() && items[i]->text() == expected[i];
        }
        check(small, "native menu stays small");
        // The exact-match check above guarantees five items, the last being Trash; running it must
        // open a confirmation while the folder stays on disk.
        QAction* trashItem = items.last();
        const auto command = entryMenuCommand(*trashItem);
        check(trashItem->isEnabled() && command && command->action == EntryAction::trash,
              "menu Trash item absent");
        runEntryMenuCommand(&model_, *trashItem);
        check(model_.trashFlow().pendingTrash() && model_.trashFlow().trashPresented() &&
                  model_.trashFlow().pendingTrash()->target.entry.path == folder.path &&
                  QFileInfo(folder.path).isDir(),
              "native menu dispatch asks for confirmation");
        model_.trashFlow().cancelTrash();

        QAccessibleActionInterface* actions = accessibleChildFor(view, folder)->actionInterface();
        check(actions && actions->actionNames().contains(label(EntryAction::trash)),
              "named accessibility Trash action absent");
        actions->doAction(label(EntryAction::trash));
        check(model_.trashFlow().pendingTrash() && model_.trashFlow().trashPresented() &&
                  model_.trashFlow().pendingTrash()->target.entry.path == folder.path &&
                  QFileInfo(folder.path).isDir(),
              "accessibility Trash asks for confirmation");
        model_.trashFlow().cancelTrash();

        // A menu and an accessibility element made for this snapshot, used after a newer one.
        const auto oldMenu = view.entryMenu(folder);
        auto* child = dynamic_cast<MapEntryAccessible*>(accessibleChildFor(view, folder));
        check(child != nullptr, "missing expected value");
        const MapEntryElement oldElement = child->element();
        rescan();
        const bool menuActed = runEntryMenuCommand(&model_, *oldMenu->actions().last());
        check(!menuActed && !model_.trashFlow().pendingTrash() &&
                  model_.trashFlow().actionError() == FileActionError::expired().description() &&
                  QFileInfo(folder.path).isDir(),
              "old native menu cannot act on a fresh scan");
        clearError();
        check(!oldElement.perform(EntryAction::trash) && !model_.trashFlow().pendingTrash() &&
                  !model_.trashFlow().trashPresented() && QFileInfo(folder.path).isDir(),
              "stale accessibility Trash action is inert");
    }

    QString root_;
    QString movedFolder_;
    CoreModel& model_;
    SubstituteTrash& trash_;
};

// Moves a probe folder through the desktop Trash and back: the item from files/ to where it
// was, and its .trashinfo removed, so the Trash is left as it was found.
void nativeTrashProbe(const RunFolder& run) {
    const QString label = QStringLiteral("native Trash provider and restoration preserve payload");
    const QString probe = run.file(QStringLiteral("Native Trash Probe"));
    FixtureFiles::makeFolder(probe);
    FixtureFiles::writeFilled(probe + QStringLiteral("/payload.bin"), payloadSize, 42);

    const auto moved = FreedesktopTrash::forCurrentUser().moveToTrash(probe);
    if (!moved) {
        throw CheckFailure(label + QStringLiteral(": ") + moved.error().description());
    }
    const QString inTrash = moved.value();
    // The .trashinfo path comes from the returned path: its folder's parent, then info/, the item
    // name and .trashinfo; T/files/Native Trash Probe gives T/info/Native Trash Probe.trashinfo.
    const QString trashInfo = QFileInfo(QFileInfo(inTrash).absolutePath()).absolutePath() +
                              QStringLiteral("/info/") + QFileInfo(inTrash).fileName() +
                              QStringLiteral(".trashinfo");
    // Taken before restoring, since restoring removes both Trash items.
    const bool trashed =
        !FixtureFiles::exists(probe) && FixtureFiles::exists(inTrash) && FixtureFiles::exists(trashInfo);
    // Restores only when the item reached the Trash and the probe path is free, so the rename
    // overwrites nothing.
    if (FixtureFiles::exists(inTrash) && !FixtureFiles::exists(probe)) {
        FixtureFiles::moveItem(inTrash, probe);
        QFile::remove(trashInfo);
    }
    check(trashed && !FixtureFiles::exists(inTrash) && !FixtureFiles::exists(trashInfo) &&
              FixtureFiles::readAll(probe + QStringLiteral("/payload.bin")) == payload(42),
          label);
    check(QDir(probe).removeRecursively(), label);
    Console::out(
        QStringLiteral("Native Trash provider passed on a temporary fixture; fixture restored and removed."));
}

}  // namespace

// The model lives in an inner block so it is destroyed before the native probe; the substitute
// Trash, declared first, outlives the model that was given its executor.
void FileActionsTest::run(bool nativeTrash) {
    const RunFolder run(QStringLiteral("plotmere-actions-"));
    // The third argument matches the hidden path failedRefresh looks for.
    SubstituteTrash trash(run.file(QStringLiteral("Substitute Trash")), run.fixture(),
                          run.fixture() + QStringLiteral(" (hidden)"));
    {
        CoreModel model(makeCoreSession(), run.preferences(QStringLiteral("actions")), trash.executor());
        EntryActionChecks checks(run, model, trash);
        checks.buildFixture();
        checks.run();
    }
    if (nativeTrash) {
        nativeTrashProbe(run);
    }
    Console::out(
        QStringLiteral("Native entry actions passed: confirmation/cancellation, stale scans, "
                       "replacement/ancestor guards, failure preservation, symlink and zoom-preserving "
                       "refresh."));
}
