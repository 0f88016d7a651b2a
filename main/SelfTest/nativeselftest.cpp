/*
 * Runs the self-check. It checks the release documents, builds a fixture and a model with set text
 * size and gap preferences, then runs the appearance, scan and navigation, and accessibility
 * checks. After those come the file-action and folder-access tests, and optionally the offscreen
 * renders. Each step raises CheckFailure at its first failed check, so the pass line prints only
 * when all of them complete.
 */
#include "SelfTest/nativeselftest.h"

#include <QCoreApplication>
#include <algorithm>

#include "CoreModel/coremodel.h"
#include "CoreSession/coresession.h"
#include "Preferences/preferencestore.h"
#include "SelfTest/accessibilitychecks.h"
#include "SelfTest/appearancechecks.h"
#include "SelfTest/checkfailure.h"
#include "SelfTest/console.h"
#include "SelfTest/corequery.h"
#include "SelfTest/fileactionstest.h"
#include "SelfTest/folderaccesstest.h"
#include "SelfTest/frameentries.h"
#include "SelfTest/modelwait.h"
#include "SelfTest/offscreenrenders.h"
#include "SelfTest/releasedocumentcheck.h"
#include "SelfTest/runfolder.h"
#include "SelfTest/selftestfixture.h"

namespace {

// The self-check's model never reaches the desktop Trash: its executor refuses everything.
TrashExecutor refusingTrash() {
    // Every Trash request fails with the same description.
    return [](const TrashRequest&) -> ActionResult<QUrl> {
        return ActionFailure(QStringLiteral("The self-check does not move items to the Trash."));
    };
}

// Scans the fixture root, then drives select, open, up, top and next, then invalid requests and a
// scan of a missing folder. After each step it checks that the frame and its version change only
// when they should, and it finally sets the path back to root.
void checkScanAndNavigation(CoreModel& model, CoreSession& core, const QString& root) {
    model.setPath(root);
    model.scan();
    wait(model);

    const CoreFrame rootFrame = model.frame();
    QStringList names;
    for (const CoreEntry& entry : rootFrame.entries) {
        names << entry.name;
    }
    names.sort();
    check(rootFrame.rootPath == root && rootFrame.path == root &&
              names == QStringList({QStringLiteral("Archives"), QStringLiteral("Empty file"),
                                    QStringLiteral("Library"), QStringLiteral("Media"),
                                    QStringLiteral("Projects")}),
          "all root entries are decoded");

    // A zero-size entry gets no area on the map but stays listed and selectable.
    const CoreEntry empty = entryNamed(rootFrame, "Empty file");
    check(model.navigate(CoreNavigation::select, empty.trail) && model.frame().selection &&
              model.frame().selection->name == empty.name,
          "zero-size entries remain reachable");

    const CoreEntry projects = entryNamed(rootFrame, "Projects");
    check(model.navigate(CoreNavigation::open, projects.trail), "missing expected value");
    // The frame answered by the core directly must equal the one the model holds.
    const auto answered = coreFrame(core, model);
    check(model.frame().path == projects.path && !model.frame().tiles.isEmpty() &&
              model.frame().entries.size() == 3 && answered && *answered == model.frame(),
          "nested layout of a zoomed folder comes from the core");

    check(model.navigate(CoreNavigation::up) && model.frame().path == root && model.frame().selection &&
              model.frame().selection->trail == projects.trail,
          "up restores selection");

    check(model.navigate(CoreNavigation::top), "missing expected value");
    bool reached = false;
    // Bounded by the root entry count, so stepping ends even if the empty file is never selected.
    for (qsizetype step = 0; step < rootFrame.entries.size() && !reached; ++step) {
        model.navigate(CoreNavigation::next);
        reached = model.frame().selection && model.frame().selection->trail == empty.trail;
    }
    check(reached, "keyboard reaches zero-size entry");

    const CoreFrame before = model.frame();
    const std::uint64_t version = model.frameVersion();
    // Both requests must fail and leave frame and frameVersion untouched: the trail {99, 99} is
    // expected to reach no entry, and a file cannot be opened as a folder.
    const bool missingTrail = model.navigate(CoreNavigation::open, QList<qint64>{99, 99});
    const bool intoFile = model.navigate(CoreNavigation::open, empty.trail);
    check(!missingTrail && !intoFile && model.frame() == before && model.frameVersion() == version,
          "invalid navigation keeps snapshot");

    // Revision, frame and version taken before are compared after scanning a folder that does not
    // exist; that scan must keep all three and say in its message that the previous map was
    // retained.
    const std::uint64_t revision = model.snapshotRevision();
    model.setPath(root + QStringLiteral("/Missing"));
    model.scan();
    wait(model);
    check(model.frame() == before && model.frameVersion() == version &&
              model.snapshotRevision() == revision && model.frame().rootPath == root,
          "failed scan retains snapshot");
    check(model.message().contains(QStringLiteral("previous map retained")), "previous map retained");
    model.setPath(root);
}

}  // namespace

// The argument after "--render-dir"; none when the flag is missing or is the last argument, so
// {"--render-dir"} gives none.
std::optional<QString> NativeSelfTest::renderDirectory(const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--render-dir"));
    if (at < 0 || at + 1 >= arguments.size()) {
        return std::nullopt;
    }
    return arguments[at + 1];
}

void NativeSelfTest::run() {
    run(QCoreApplication::arguments());
}

void NativeSelfTest::run(const QStringList& arguments) {
    checkReleaseDocuments();

    const RunFolder run(QStringLiteral("plotmere-native-"));
    const QString root = run.fixture();
    buildSelfTestFixture(root);

    const auto preferences = run.preferences(QStringLiteral("selftest"));
    // Set before the model is constructed, so the check below shows that the model read them from
    // the store.
    preferences->setDouble(QString::fromLatin1(CoreModel::textSizeKey), 14);
    preferences->setDouble(QString::fromLatin1(CoreModel::gapKey), 3);
    auto session = makeCoreSession();
    // Kept before the move so that checks can query the core directly while the model owns it.
    CoreSession& core = *session;
    CoreModel model(std::move(session), preferences, refusingTrash());
    check(model.textSize() == 14 && model.gap() == 3, "original native font and spacing preferences survive");

    runAppearanceChecks(run);
    Console::err(QStringLiteral("Appearance/contrast checks passed."));

    checkScanAndNavigation(model, core, root);
    runAccessibilityChecks(model, core);

    // The real Trash is used only when "--test-native-trash" was passed.
    FileActionsTest::run(arguments.contains(QStringLiteral("--test-native-trash")));
    FolderAccessTest::run();

    if (const auto directory = renderDirectory(arguments)) {
        renderOffscreenPreviews(model, *directory);
    }

    Console::out(
        QStringLiteral("Native self-test passed: scan, ownership/decode, zoom/up, zero-size navigation, "
                       "failed replacement, native accessibility actions and optional offscreen rendering."));
}
