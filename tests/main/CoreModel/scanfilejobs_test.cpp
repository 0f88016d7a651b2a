// Scan files through the model on a scripted session: opening and exporting are followed like a
// scan (progress with a count, the outcome, cancel), an opened file's source reaches the status
// line and the model, a failed open keeps the map, and the entry actions of an opened scan keep
// their checks against the disk.
#include <gtest/gtest.h>
#include <temp_tree.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "CoreModel/coremodel.h"
#include "CoreSession/fakecoresession.h"
#include "Preferences/preferencestore.h"
#include "scriptedscan.h"

namespace {

using CallKind = FakeCoreSession::CallKind;
using plotmere::testing::ScriptedScan;
using plotmere::testing::TempTree;

// The snapshot source the fake session reports once server.json has loaded. Tests compare
// model->source() with it, and build the expected status line from its timestampText().
const SnapshotSource serverFile{SnapshotSource::Kind::file, QStringLiteral("/home/ann/server.json"),
                                std::uint64_t(1765612800), QStringLiteral("ncdu 1.18"),
                                QStringLiteral("/srv")};

// The session's status and snapshot-source answers come from this fixture's own status and source
// fields. A test scripts the core by assigning those fields and then calling model->poll().
class ScanFileJobs : public ::testing::Test {
protected:
    void SetUp() override {
        // The model takes ownership of the session. A raw pointer is kept before the move so tests
        // can still script it and read its recorded calls.
        auto owned = std::make_unique<FakeCoreSession>();
        session = owned.get();
        // The lambdas read status and source when they are called, not at SetUp. Each later
        // assignment is therefore what the next poll sees.
        session->onStatus = [this] { return CoreDecoded<CoreStatus>(status); };
        session->onSnapshotSource = [this] { return CoreDecoded<std::optional<SnapshotSource>>(source); };
        // Gives the model a frame rooted at /srv to fetch after a new snapshot; its root matches
        // serverFile's root path.
        session->setFrame(CoreFrame{
            QStringLiteral("/srv"), QStringLiteral("/srv"), QStringLiteral("2.0 GB"), false, {}, {}, {}});
        // Preferences live in a file inside a temporary directory, so each test starts from its
        // own empty settings.
        model = std::make_unique<CoreModel>(
            std::move(owned), PreferenceStore::file(prefsDir.filePath(QStringLiteral("prefs.ini"))));
    }

    // Opens server.json and lets it load.
    void openServerFile() {
        // The request reaches the session at once. The status and source below only matter to the
        // poll that follows.
        model->openScanFile("/home/ann/server.json");
        // Moving the revision one past the current one marks a new snapshot, and running false
        // ends the job. Tests that open once from the initial status then expect
        // snapshotRevision() to be 1.
        status = {false, status.revision + 1, 1200,
                  QStringLiteral("Opened server.json · 1,200 entries · 0.10s")};
        // Set before the poll so the model reads the file's source in the same poll that sees the
        // new revision.
        source = serverFile;
        model->poll();
    }

    // Declared first, so it is destroyed last, after the model that was given a file inside it.
    QTemporaryDir prefsDir;
    // Not owning; the model holds the session.
    FakeCoreSession* session = nullptr;
    // What the fake session returns on its next status query.
    CoreStatus status;
    // Empty until a test opens a file; returned as the snapshot source.
    std::optional<SnapshotSource> source;
    std::unique_ptr<CoreModel> model;
};

TEST_F(ScanFileJobs, openingIsFollowedLikeAScanAndTheStatusLineSaysWhenTheFileWasWritten) {
    // Counts sourceChanged signals, to show that a new source is announced once.
    QSignalSpy sources(model.get(), &CoreModel::sourceChanged);
    model->openScanFile("/home/ann/server.json");
    // The open reaches the session at once, without waiting for a poll.
    ASSERT_EQ(session->callsOf(CallKind::openFile).size(), 1u);
    EXPECT_EQ(session->callsOf(CallKind::openFile).front().path, QByteArray("/home/ann/server.json"));
    EXPECT_TRUE(model->running());
    EXPECT_TRUE(model->busy());
    EXPECT_TRUE(model->following());

    // While the job runs, the model appends the entry count with digit grouping to the core's
    // message: 12345 becomes "12,345 entries".
    status = {true, 0, 12345, QStringLiteral("Opening server.json…")};
    model->poll();
    EXPECT_EQ(model->message(), QStringLiteral("Opening server.json… 12,345 entries"));
    // A running job yields no frame request; frames are fetched only once a snapshot is finished.
    EXPECT_TRUE(session->callsOf(CallKind::frame).empty());

    // Cancel goes to the session for an open job just as for a folder scan.
    model->cancel();
    EXPECT_EQ(session->callsOf(CallKind::cancel).size(), 1u) << "cancel reaches the worker's job";

    // Revision 1 with running false finishes the job. Because the source is a file, the status
    // line gains " · scan of " followed by the source's timestamp text.
    status = {false, 1, 12345, QStringLiteral("Opened server.json · 12,345 entries · 0.40s")};
    source = serverFile;
    model->poll();
    EXPECT_FALSE(model->running());
    EXPECT_FALSE(model->following());
    EXPECT_EQ(model->snapshotRevision(), 1u);
    EXPECT_EQ(model->frame().rootPath, QStringLiteral("/srv"));
    EXPECT_EQ(model->source(), serverFile);
    EXPECT_EQ(sources.count(), 1);
    EXPECT_EQ(model->message(), QStringLiteral("Opened server.json · 12,345 entries · 0.40s · scan of ") +
                                    serverFile.timestampText());
    EXPECT_EQ(serverFile.shortName(), QStringLiteral("server.json"));
    EXPECT_FALSE(serverFile.timestampText().isEmpty());
}

// A failed open after a successful one: the revision stays where the first open left it, so the
// map, its frame and its source all stay.
TEST_F(ScanFileJobs, aFailedOpenKeepsTheMapAndItsSource) {
    openServerFile();
    // Frame requests so far. The failed open's poll must add none.
    const std::size_t frames = session->callsOf(CallKind::frame).size();
    QSignalSpy sources(model.get(), &CoreModel::sourceChanged);
    model->openScanFile("/tmp/broken.json");
    const QString failure = QStringLiteral(
        "Cannot open '/tmp/broken.json': line 1, byte 9: a folder is not an array · previous map retained");
    // Revision 1 is unchanged from the first open, so the model sees no new snapshot. A map exists
    // here, so the core's "previous map retained" is shown as it came.
    status = {false, 1, 3, failure};
    model->poll();
    EXPECT_FALSE(model->running());
    EXPECT_EQ(model->message(), failure);
    EXPECT_EQ(model->snapshotRevision(), 1u);
    EXPECT_EQ(session->callsOf(CallKind::frame).size(), frames) << "no new frame without a new snapshot";
    EXPECT_EQ(model->source(), serverFile);
    EXPECT_EQ(sources.count(), 0);
}

TEST_F(ScanFileJobs, exportWritesTheMapWithProgressAndNeverChangesIt) {
    // Before any map, export is dropped before it reaches the session.
    model->exportScan("/tmp/early.json");
    EXPECT_TRUE(session->callsOf(CallKind::exportSnapshot).empty()) << "nothing to export before a map";

    openServerFile();
    // The zstd flag follows the path: it is set only for the name ending in .zst.
    const struct {
        const char* path;
        bool zstd;
    } cases[] = {{"/tmp/out.json", false}, {"/tmp/out.json.zst", true}};
    for (const auto& wanted : cases) {
        SCOPED_TRACE(wanted.path);
        // Clears the recorded calls so each round's counts cover only that round.
        session->forgetCalls();
        model->exportScan(wanted.path);
        const auto exports = session->callsOf(CallKind::exportSnapshot);
        ASSERT_EQ(exports.size(), 1u);
        EXPECT_EQ(exports.front().path, QByteArray(wanted.path));
        EXPECT_EQ(exports.front().zstd, wanted.zstd);
        EXPECT_TRUE(model->busy());
        // An open requested while the export is busy is refused before it reaches the session.
        model->openScanFile("/tmp/other.json");
        EXPECT_TRUE(session->callsOf(CallKind::openFile).empty()) << "one job at a time";

        // The revision stays at 1 through the export, so neither poll sees a new snapshot.
        status = {true, 1, 600, QStringLiteral("Exporting…")};
        model->poll();
        EXPECT_EQ(model->message(), QStringLiteral("Exporting… 600 entries"));
        status = {false, 1, 1200, QStringLiteral("Exported out.json · 1,200 entries · 0.05s")};
        model->poll();
        EXPECT_FALSE(model->busy());
        EXPECT_EQ(model->message(), status.message);
        EXPECT_TRUE(session->callsOf(CallKind::frame).empty()) << "an export makes no new frame";
    }
    EXPECT_EQ(model->snapshotRevision(), 1u);
}

TEST_F(ScanFileJobs, aRefusedJobSaysSoAndLeavesTheModelIdle) {
    // The session refuses the open. The model stays idle and shows its own fixed message, since no
    // job will report a status.
    session->onOpenFile = [](const QByteArray&) { return false; };
    model->openScanFile("/tmp/a.json");
    EXPECT_FALSE(model->running());
    EXPECT_FALSE(model->following());
    EXPECT_EQ(model->message(), QStringLiteral("Could not open the scan file."));
}

// The location names the map's source: the scan file once it opened, again after a scan of
// another folder was cancelled, and Scan opens that file again rather than a folder no longer
// shown. Typing makes it a folder again.
TEST_F(ScanFileJobs, theLocationNamesTheMapsSourceAndScanReadsWhatItNames) {
    // The location starts as a folder; after the open it names the file instead.
    model->setPath(QStringLiteral("/home/ann"));
    openServerFile();
    EXPECT_EQ(model->path(), QStringLiteral("/home/ann/server.json"));
    EXPECT_EQ(model->locationKind(), CoreModel::LocationKind::scanFile);

    session->forgetCalls();
    // With a scan-file location, Scan asks the session to open that file again, not to start a
    // folder scan.
    model->scan();
    ASSERT_EQ(session->callsOf(CallKind::openFile).size(), 1u) << "Scan opens the file named again";
    EXPECT_TRUE(session->callsOf(CallKind::start).empty());
    EXPECT_EQ(session->callsOf(CallKind::openFile).front().path, QByteArray("/home/ann/server.json"));
    // An unchanged revision with a cancelled message: no new snapshot, so the file stays the map's
    // source.
    status = {false, status.revision, 0, QStringLiteral("Cancelled · previous map retained")};
    model->poll();

    // Typing a path turns the location back into a folder.
    model->setPath(QStringLiteral("/elsewhere"));
    EXPECT_EQ(model->locationKind(), CoreModel::LocationKind::folder);
    model->scan();
    ASSERT_EQ(session->callsOf(CallKind::start).size(), 1u);
    EXPECT_EQ(session->callsOf(CallKind::start).front().path, QByteArray("/elsewhere"));
    // This folder scan is cancelled without a new snapshot. The location returns to the file whose
    // map is still shown.
    status = {false, status.revision, 10, QStringLiteral("Cancelled · previous map retained")};
    model->poll();
    EXPECT_EQ(model->path(), QStringLiteral("/home/ann/server.json")) << "the map is still the file's";
    EXPECT_EQ(model->locationKind(), CoreModel::LocationKind::scanFile);
}

// Failures of what the user asked for are told to the window (which shows them where the user
// acted); before any map there is no "previous map retained"; and a failure the user has seen
// never comes back on the status line after a later success.
TEST_F(ScanFileJobs, failuresReachTheWindowAndNeverComeBackStale) {
    // Each actionFailed signal carries the user action and the failure message.
    QSignalSpy failures(model.get(), &CoreModel::actionFailed);
    CoreJob job;
    // The job is captured by reference, so assigning job later changes what the next poll decodes.
    session->onJob = [&job] { return CoreDecoded<CoreJob>(job); };
    model->openScanFile("/tmp/broken.json");
    job = CoreJob{CoreJob::Kind::open, false, CoreJob::Outcome::failed, QStringLiteral("/tmp/broken.json")};
    // Revision 0 means no map has loaded yet. The model removes the " · previous map retained"
    // suffix the core still sent.
    status = {false, 0, 0,
              QStringLiteral(
                  "Cannot open '/tmp/broken.json': line 1, byte 9: not a scan file · previous map retained")};
    model->poll();
    const QString failure = QStringLiteral("Cannot open '/tmp/broken.json': line 1, byte 9: not a scan file");
    EXPECT_EQ(model->message(), failure) << "no map, so none retained";
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.front().at(0).value<CoreModel::UserAction>(), CoreModel::UserAction::open);
    EXPECT_EQ(failures.front().at(1).toString(), failure);

    // Set to a succeeded open before openServerFile polls, so that poll emits no failure.
    job = CoreJob{CoreJob::Kind::open, false, CoreJob::Outcome::succeeded,
                  QStringLiteral("/home/ann/server.json")};
    openServerFile();
    // The success message. It is compared after the export failure and the search to show the
    // failure does not come back.
    const QString opened = model->message();
    job = CoreJob{CoreJob::Kind::exportFile, false, CoreJob::Outcome::failed, QStringLiteral("/ro/out.json")};
    model->exportScan("/ro/out.json");
    // A failed export: the second actionFailed names exportFile.
    status = {false, status.revision, 0,
              QStringLiteral("Cannot write '/ro/out.json': Read-only file system")};
    model->poll();
    ASSERT_EQ(failures.count(), 2);
    EXPECT_EQ(failures.back().at(0).value<CoreModel::UserAction>(), CoreModel::UserAction::exportFile);

    // A search begins and ends: the line it gives back is not the failure of before.
    session->onSearch = [](const QString&, SizeMeasure, std::uint32_t) {
        return CoreDecoded<CoreSearch>(CoreSearch{});
    };
    model->setSearchPattern(QStringLiteral("x"));
    model->setSearchPattern(QString());
    // After the search ends, the line shows the opened message again, not the export failure the
    // user already saw.
    EXPECT_EQ(model->message(), opened);
    EXPECT_EQ(failures.count(), 2);
}

// A scan file from another machine: its entries carry that machine's identities, so the checks
// against this disk fail even where a path happens to exist here; the path can still be copied.
TEST(ScanFileActions, anotherMachinesScanRevealsAndMovesNothingButCopiesPaths) {
    // A real folder holding one 4096-byte file, so the disk checks have real paths to test
    // against.
    TempTree tree;
    const std::string root = tree.mkdir("root");
    const std::string file = tree.file("root/data.bin", 4096);
    QTemporaryDir prefsDir;
    auto owned = std::make_unique<FakeCoreSession>();
    FakeCoreSession& session = *owned;
    // Drives the fake session through a scan of root, so the model holds a frame with one real
    // entry.
    ScriptedScan core(session);
    std::vector<QUrl> trashed;
    // The trash handler records any target it is given. The test expects it never to be reached.
    CoreModel model(std::move(owned), PreferenceStore::file(prefsDir.filePath(QStringLiteral("prefs.ini"))),
                    [&trashed](const TrashRequest& request) -> ActionResult<QUrl> {
                        trashed.push_back(QUrl::fromLocalFile(request.target.entry.path));
                        return ActionFailure(QStringLiteral("not reached"));
                    });
    core.scan(model, QString::fromStdString(root));
    ASSERT_EQ(model.frame().entries.size(), 1);
    const CoreEntry entry = model.frame().entries.first();

    // The same tree as another machine's file describes it: same paths, other identities.
    const auto scanned = session.onActionTarget;
    // Wraps the scripted target lookup. Each node of a present target gets a device the scan never
    // reported and an inode moved off the scanned one (or a fixed one where none was given), so
    // paths match the disk while identities do not.
    session.onActionTarget = [&scanned](const QList<qint64>& trail) {
        const auto scannedTarget = scanned(trail);
        // Errors and no-target answers pass through unchanged.
        if (!scannedTarget || !scannedTarget.value()) {
            return scannedTarget;
        }
        ActionTarget target = *scannedTarget.value();
        for (ActionNode& node : target.chain) {
            node.identity = ScannedIdentity{4242, node.identity ? node.identity->inode + 1000003 : 7};
        }
        return CoreDecoded<std::optional<ActionTarget>>(std::optional<ActionTarget>(target));
    };
    // The current revision, so each action addresses the snapshot now shown.
    const std::uint64_t revision = model.snapshotRevision();
    // The check stops at the first node that differs: the scan root.
    const QString changed = QStringLiteral("The item or its parent changed since the scan: ") +
                            QString::fromStdString(root) + QStringLiteral(". Rescan before trying again.");

    // Revealing fails at the first chain node, the scan root, so the error names root rather than
    // the file.
    EXPECT_FALSE(model.perform(EntryAction::showInFinder, entry, revision));
    EXPECT_EQ(model.trashFlow().actionError(), changed);
    // Cleared between actions so each assertion sees only its own action's error.
    model.trashFlow().setActionError(std::nullopt);

    // Trashing fails the same check before any request is made. No confirmation appears, the
    // handler is not called, and the file stays on disk.
    EXPECT_FALSE(model.perform(EntryAction::trash, entry, revision));
    EXPECT_EQ(model.trashFlow().actionError(), changed);
    EXPECT_FALSE(model.trashFlow().trashPresented());
    EXPECT_TRUE(trashed.empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    model.trashFlow().setActionError(std::nullopt);

    // Copying a path needs no identity check, so it succeeds and the clipboard holds the file's
    // path.
    EXPECT_TRUE(model.perform(EntryAction::copyPath, entry, revision));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(file));
}

}  // namespace
