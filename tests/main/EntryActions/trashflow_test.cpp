// Entry actions and the Move to Trash flow through the model: each guard from the user's request
// to the item leaving its folder, in order, on a scripted session over a real folder with a
// substitute Trash that records what it is asked to move; then the round trip on the real core
// with the real desktop Trash in a throw-away home.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "CoreModel/coremodel.h"
#include "CoreSession/fakecoresession.h"
#include "Preferences/preferencestore.h"
#include "scratchmount.h"
#include "scriptedscan.h"
#include "temp_tree.h"

namespace {

namespace fs = std::filesystem;
using plotmere::testing::exists;
using plotmere::testing::readBytes;
using plotmere::testing::TempTree;

QString qs(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

const QString busyText = QStringLiteral("Wait for the current operation to finish.");
const QString expiredText =
    QStringLiteral("The selection belongs to an older scan. Select an item from the current map.");
const QString unavailableText =
    QStringLiteral("This item cannot be moved to Trash. Rescan to check its current state.");
QString changedText(const std::string& path) {
    return QStringLiteral("The item or its parent changed since the scan: ") + qs(path) +
           QStringLiteral(". Rescan before trying again.");
}

// A Trash stand-in: records every item it is asked to move and moves it into a folder of the
// fixture; `failure` makes it refuse instead, `afterMove` runs once an item has moved.
struct RecordingTrash {
    std::string folder;
    std::mutex mutex;
    QList<QUrl> asked;
    std::optional<QString> failure;
    std::function<void()> afterMove;

    ActionResult<QUrl> operator()(const TrashRequest& request) {
        std::lock_guard lock(mutex);
        const QUrl item = QUrl::fromLocalFile(request.target.entry.path);
        asked.append(item);
        if (failure)
            return ActionFailure(*failure);
        const std::string from = QFile::encodeName(item.toLocalFile()).toStdString();
        const std::string to = folder + "/" + fs::path(from).filename().string();
        fs::rename(from, to);
        if (afterMove)
            afterMove();
        return QUrl::fromLocalFile(qs(to));
    }
    qsizetype askedCount() {
        std::lock_guard lock(mutex);
        return asked.size();
    }
};

// root/ { docs/ { report.txt, notes/ { a.txt } }, big.bin, link -> docs }, scanned once.
// root/ { docs/ { report.txt, notes/ { a.txt } }, big.bin, link -> docs }, and a model on it
// with the recording Trash, scanned once.
class ActionFixture : public ::testing::Test {
public:  // the guard tables reach the fixture through a reference
    void buildTree() {
        root = tree.mkdir("root");
        docs = tree.mkdir("root/docs");
        report = tree.file("root/docs/report.txt", 8000);
        notes = tree.mkdir("root/docs/notes");
        tree.file("root/docs/notes/a.txt", 100);
        big = tree.file("root/big.bin", 64 * 1024);
        link = tree.symlink(docs, "root/link");
        trash->folder = tree.mkdir("stand-in-trash");
    }

    void makeModel(std::unique_ptr<CoreSession> session) {
        model = std::make_unique<CoreModel>(
            std::move(session), PreferenceStore::file(prefsDir.filePath(QStringLiteral("prefs.ini"))),
            [shared = trash](const TrashRequest& request) { return (*shared)(request); });
        scanToEnd();
        ASSERT_EQ(model->snapshotRevision(), 1u);
    }

    // Scans the root to its end.
    virtual void scanToEnd() = 0;
    // Lets the running scan, or a confirmed move and its refresh, end; true when the model is idle.
    virtual bool settles() = 0;

    // The listed entry with that path in the current frame.
    CoreEntry entry(const std::string& path) const {
        for (const CoreEntry& candidate : model->frame().entries) {
            if (candidate.path == qs(path))
                return candidate;
        }
        ADD_FAILURE() << "no entry " << path << " in the frame of " << model->frame().path.toStdString();
        return {};
    }

    void zoomInto(const std::string& folder) {
        ASSERT_TRUE(model->navigate(CoreNavigation::open, entry(folder).trail));
    }

    // A pending request for `path` in the current frame.
    TrashRequest request(const std::string& path) {
        EXPECT_TRUE(model->perform(EntryAction::trash, entry(path), model->snapshotRevision()))
            << model->trashFlow().actionError().value_or(QString()).toStdString();
        EXPECT_TRUE(model->trashFlow().trashPresented());
        return model->trashFlow().pendingTrash().value_or(TrashRequest{});
    }

    QTemporaryDir prefsDir;
    TempTree tree;
    std::string root, docs, report, notes, big, link;
    std::shared_ptr<RecordingTrash> trash = std::make_shared<RecordingTrash>();
    std::unique_ptr<CoreModel> model;
};

// On a scripted session over the real folder: every scan and move ends when the test lets it.
class ModelActions : public ActionFixture {
public:
    void SetUp() override {
        buildTree();
        makeModel(std::move(fake));
    }
    void scanToEnd() override {
        core.scan(*model, qs(root));
        ASSERT_FALSE(model->running());
    }
    bool settles() override {
        core.settle(*model);
        return !model->mutationRunning() && !model->running();
    }

    std::unique_ptr<FakeCoreSession> fake = std::make_unique<FakeCoreSession>();
    FakeCoreSession& session = *fake;
    plotmere::testing::ScriptedScan core{session};
};

struct RefusedRequest {
    const char* what;
    std::function<void(ModelActions&, CoreEntry&, std::uint64_t&)> arrange;
    std::function<QString(const ModelActions&)> text;
};

TEST_F(ModelActions, requestGuardsRefuseWithTheirTextAndChangeNothing) {
    const std::vector<RefusedRequest> cases = {
        {"older revision", [](ModelActions&, CoreEntry&, std::uint64_t& revision) { revision = 0; },
         [](const ModelActions&) { return expiredText; }},
        {"no entry at that trail", [](ModelActions&, CoreEntry& e, std::uint64_t&) { e.trail = {99}; },
         [](const ModelActions&) { return unavailableText; }},
        {"another entry at that trail",
         [](ModelActions& t, CoreEntry& e, std::uint64_t&) { e.path = qs(t.root + "/elsewhere"); },
         [](const ModelActions&) { return expiredText; }},
        {"the scan root",
         [](ModelActions& t, CoreEntry& e, std::uint64_t&) {
             e.trail = {};
             e.path = qs(t.root);
         },
         [](const ModelActions&) { return unavailableText; }},
        {"item replaced on disk",
         [](ModelActions& t, CoreEntry&, std::uint64_t&) {
             fs::rename(t.tree.file("root/big.new", 5), t.big);
         },
         [](const ModelActions& t) { return changedText(t.big); }},
    };
    for (const RefusedRequest& refused : cases) {
        SCOPED_TRACE(refused.what);
        CoreEntry target = entry(big);
        std::uint64_t revision = model->snapshotRevision();
        refused.arrange(*this, target, revision);
        EXPECT_FALSE(model->perform(EntryAction::trash, target, revision));
        EXPECT_EQ(model->trashFlow().actionError(), refused.text(*this));
        EXPECT_FALSE(model->trashFlow().pendingTrash());
        EXPECT_FALSE(model->trashFlow().trashPresented());
        EXPECT_EQ(model->snapshotRevision(), 1u);
        model->trashFlow().setActionError(std::nullopt);
    }
    EXPECT_EQ(trash->askedCount(), 0);
}

TEST_F(ModelActions, actionsWaitWhileAScanRuns) {
    const CoreEntry file = entry(big);
    model->scan();
    ASSERT_TRUE(model->busy());
    EXPECT_FALSE(model->perform(EntryAction::copyPath, file, 1));
    EXPECT_EQ(model->trashFlow().actionError(), busyText);
    ASSERT_TRUE(settles());
    // The new snapshot makes the old menu's revision stale even though the entry still exists.
    EXPECT_EQ(model->snapshotRevision(), 2u);
    EXPECT_FALSE(model->perform(EntryAction::copyPath, file, 1));
    EXPECT_EQ(model->trashFlow().actionError(), expiredText);
}

TEST_F(ModelActions, openCopyAndRevealActOnTheCurrentEntry) {
    const std::uint64_t revision = model->snapshotRevision();
    const std::uint64_t frames = model->frameVersion();
    EXPECT_FALSE(model->perform(EntryAction::openFolder, entry(big), revision)) << "a file cannot be opened";
    EXPECT_EQ(model->frameVersion(), frames);
    EXPECT_FALSE(model->trashFlow().actionError());

    EXPECT_TRUE(model->perform(EntryAction::copyPath, entry(big), revision));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), qs(big));

    fs::remove(big);
    EXPECT_FALSE(model->perform(EntryAction::showInFinder, entry(big), revision));
    EXPECT_EQ(model->trashFlow().actionError(), changedText(big));

    EXPECT_TRUE(model->perform(EntryAction::openFolder, entry(docs), revision));
    EXPECT_EQ(model->frame().path, qs(docs));
}

TEST_F(ModelActions, confirmationMovesTheItemThenRefreshesBackToTheViewedFolder) {
    zoomInto(docs);
    const TrashRequest pending = request(report);
    EXPECT_EQ(pending.viewedPath, qs(docs));
    EXPECT_TRUE(pending.explanation().startsWith(pending.target.entry.size + QStringLiteral(" – ") +
                                                 qs(report) + QStringLiteral("\n\nIncludes all contents")));

    model->trashFlow().confirmTrash(pending);
    EXPECT_TRUE(model->mutationRunning());
    EXPECT_EQ(model->message(), QStringLiteral("Moving to Trash…"));
    EXPECT_FALSE(model->trashFlow().pendingTrash());
    EXPECT_FALSE(model->trashFlow().trashPresented());
    // A second confirmation of the same request finds nothing pending.
    model->trashFlow().confirmTrash(pending);
    ASSERT_TRUE(settles());

    ASSERT_EQ(trash->askedCount(), 1);
    EXPECT_EQ(trash->asked.front().toLocalFile(), qs(report)) << "the Trash was asked for the confirmed item";
    EXPECT_FALSE(exists(report));
    EXPECT_EQ(model->snapshotRevision(), 2u);
    EXPECT_EQ(model->frame().path, qs(docs)) << "the refresh returns to the folder being viewed";
    EXPECT_TRUE(model->message().startsWith(QStringLiteral("Moved to Trash · ")))
        << model->message().toStdString();
    EXPECT_FALSE(model->trashFlow().actionError());
    EXPECT_FALSE(model->folderAccess().activeURL());
}

TEST_F(ModelActions, confirmationGuards) {
    // Cancelled: nothing happens.
    TrashRequest pending = request(big);
    model->trashFlow().cancelTrash();
    EXPECT_FALSE(model->trashFlow().pendingTrash());
    EXPECT_FALSE(model->trashFlow().trashPresented());
    model->trashFlow().confirmTrash(pending);
    EXPECT_FALSE(model->mutationRunning());

    // Another request than the pending one is ignored, and the pending one stays.
    pending = request(big);
    TrashRequest other = pending;
    other.id = QUuid::createUuid();
    model->trashFlow().confirmTrash(other);
    EXPECT_FALSE(model->mutationRunning());
    EXPECT_EQ(model->trashFlow().pendingTrash(), pending);

    // A scan running (started behind the model's back and seen by a poll, so the model is busy
    // with the request still pending): ignored, still pending.
    ASSERT_TRUE(session.start(QByteArray::fromStdString(tree.mkdir("bulk"))));
    model->poll();
    ASSERT_TRUE(model->running());
    model->trashFlow().confirmTrash(pending);
    EXPECT_FALSE(model->mutationRunning());
    EXPECT_EQ(model->trashFlow().pendingTrash(), pending);

    // Once that scan has made a new snapshot, the request is stale: refused, the item stays.
    core.finish(*model);
    ASSERT_FALSE(model->running());
    ASSERT_NE(model->snapshotRevision(), pending.target.revision);
    model->trashFlow().confirmTrash(pending);
    EXPECT_FALSE(model->mutationRunning());
    EXPECT_FALSE(model->trashFlow().pendingTrash());
    EXPECT_EQ(model->trashFlow().actionError(), expiredText);
    EXPECT_TRUE(exists(big));
    EXPECT_EQ(trash->askedCount(), 0);
}

TEST_F(ModelActions, aNewScanClearsThePendingRequest) {
    const TrashRequest pending = request(big);
    scanToEnd();
    EXPECT_FALSE(model->trashFlow().pendingTrash());
    EXPECT_FALSE(model->trashFlow().trashPresented());
    model->trashFlow().confirmTrash(pending);
    EXPECT_FALSE(model->mutationRunning());
    EXPECT_TRUE(exists(big));
    EXPECT_EQ(trash->askedCount(), 0);
}

TEST_F(ModelActions, replacementAfterTheRequestIsRefusedAndKept) {
    const TrashRequest pending = request(big);
    fs::rename(tree.file("root/big.new", 7), big);
    const CoreFrame before = model->frame();
    model->trashFlow().confirmTrash(pending);
    ASSERT_TRUE(settles());
    EXPECT_EQ(model->trashFlow().actionError(), changedText(big));
    EXPECT_EQ(model->message(), QStringLiteral("Could not move to Trash · map retained"));
    EXPECT_EQ(readBytes(big), "xxxxxxx");
    EXPECT_EQ(trash->askedCount(), 0);
    EXPECT_EQ(model->snapshotRevision(), 1u);
    EXPECT_EQ(model->frame(), before);
    EXPECT_FALSE(model->folderAccess().activeURL());
}

TEST_F(ModelActions, replacedAncestorBlocksEvenTheSameItem) {
    zoomInto(docs);
    const TrashRequest pending = request(report);
    fs::rename(docs, tree.path("docs-moved"));
    fs::create_directory_symlink(tree.path("docs-moved"), docs);
    model->trashFlow().confirmTrash(pending);
    ASSERT_TRUE(settles());
    EXPECT_EQ(model->trashFlow().actionError(), changedText(docs));
    EXPECT_TRUE(exists(tree.path("docs-moved/report.txt")));
}

TEST_F(ModelActions, failingTrashKeepsTheItemAndTheMap) {
    trash->failure = QStringLiteral("Could not move “big.bin” to Trash: Read-only file system.");
    const TrashRequest pending = request(big);
    model->trashFlow().confirmTrash(pending);
    ASSERT_TRUE(settles());
    EXPECT_EQ(model->trashFlow().actionError(), *trash->failure);
    EXPECT_EQ(model->message(), QStringLiteral("Could not move to Trash · map retained"));
    EXPECT_TRUE(exists(big));
    EXPECT_EQ(model->snapshotRevision(), 1u);
}

TEST_F(ModelActions, successfulMoveWithFailedRefreshReportsBoth) {
    // The move succeeds, then the root disappears before the refresh can scan it.
    trash->afterMove = [this] { fs::rename(root, tree.path("root-gone")); };
    const TrashRequest pending = request(big);
    model->trashFlow().confirmTrash(pending);
    ASSERT_TRUE(settles());
    EXPECT_EQ(trash->askedCount(), 1);
    EXPECT_TRUE(model->message().startsWith(QStringLiteral("Moved to Trash · ")))
        << model->message().toStdString();
    EXPECT_TRUE(model->message().contains(QStringLiteral("previous map retained")))
        << model->message().toStdString();
    EXPECT_EQ(model->snapshotRevision(), 1u);
}

TEST_F(ModelActions, modelGoneBeforeTheMoveEndsIsLeftAlone) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    model->trashFlow().setExecutor([released, shared = trash](const TrashRequest& request) {
        released.wait();
        return (*shared)(request);
    });
    const TrashRequest pending = request(big);
    model->trashFlow().confirmTrash(pending);
    model.reset();
    release.set_value();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(trash->askedCount(), 1);
    EXPECT_FALSE(exists(big));
}

// The round trip: the real core scans, the real desktop Trash moves, in a home of the fixture's
// own. These wait for the core's scan thread; the deadline only keeps a hung scan from hanging
// the test.
class ModelWithDesktopTrash : public ActionFixture {
protected:
    static constexpr int waitMs = 30000;

    void SetUp() override {
        savedDataHome = qgetenv("XDG_DATA_HOME");
        dataHome = tree.path("home/.local/share");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome));
        buildTree();
        makeModel(makeCoreSession());
        model->trashFlow().setExecutor({});
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", savedDataHome); }

    void scanToEnd() override {
        model->setPath(qs(root));
        model->scan();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->running(); }, waitMs));
    }
    bool settles() override {
        return QTest::qWaitFor([&] { return !model->mutationRunning() && !model->running(); }, waitMs);
    }

    QByteArray savedDataHome;
    std::string dataHome;
};

TEST_F(ModelWithDesktopTrash, folderMovesToTheTrashAndTheMapRefreshes) {
    zoomInto(docs);
    const TrashRequest pending = request(notes);
    model->trashFlow().confirmTrash(pending);
    ASSERT_TRUE(settles());
    EXPECT_FALSE(model->trashFlow().actionError()) << model->trashFlow().actionError()->toStdString();
    EXPECT_FALSE(exists(notes));
    EXPECT_TRUE(exists(dataHome + "/Trash/files/notes/a.txt"));
    EXPECT_TRUE(exists(dataHome + "/Trash/info/notes.trashinfo"));
    EXPECT_EQ(model->frame().path, qs(docs));
    EXPECT_EQ(model->snapshotRevision(), 2u);
}

TEST_F(ModelWithDesktopTrash, onlyTheLinkMoves) {
    const TrashRequest pending = request(link);
    EXPECT_TRUE(pending.explanation().contains(
        QStringLiteral("\n\nOnly the link will move; its destination stays where it is. You can recover")));
    model->trashFlow().confirmTrash(pending);
    ASSERT_TRUE(settles());
    EXPECT_FALSE(model->trashFlow().actionError()) << model->trashFlow().actionError()->toStdString();
    EXPECT_FALSE(exists(link));
    EXPECT_TRUE(fs::is_symlink(dataHome + "/Trash/files/link"));
    EXPECT_EQ(readBytes(report), std::string(8000, 'x'));
}

// A map opened from a scan file tells of the disk when the file was written: its confirmation
// says so, naming the file and its date, while a map of a fresh scan says nothing of the kind.
TEST_F(ModelWithDesktopTrash, aMapFromAScanFileSaysItsSizesAreTheFiles) {
    const TrashRequest scanned = request(big);
    EXPECT_TRUE(scanned.sourceNote.isEmpty());
    EXPECT_FALSE(scanned.explanation().contains(QStringLiteral("scan file")));
    model->trashFlow().cancelTrash();

    // A file that carries the identities the Trash checks (our exports give an inode only to a
    // file of several names, so this one is written by hand, as an older export or another
    // tool's may be): the root with its device and inode, and big.bin with its inode.
    struct stat rootStat {};
    struct stat bigStat {};
    ASSERT_EQ(::lstat(root.c_str(), &rootStat), 0);
    ASSERT_EQ(::lstat(big.c_str(), &bigStat), 0);
    const std::string text =
        "[1,2,{\"progname\":\"test\",\"progver\":\"1\",\"timestamp\":1765000000},\n[{\"name\":\"" + root +
        "\",\"asize\":4096,\"dsize\":4096,\"dev\":" + std::to_string(rootStat.st_dev) +
        ",\"ino\":" + std::to_string(rootStat.st_ino) +
        "},\n{\"name\":\"big.bin\",\"asize\":65536,\"dsize\":65536,\"ino\":" +
        std::to_string(bigStat.st_ino) + "}]]\n";
    const QByteArray file = QByteArray::fromStdString(tree.path("export.json"));
    {
        std::ofstream out(file.toStdString(), std::ios::binary);
        out << text;
    }
    model->openScanFile(file);
    ASSERT_TRUE(settles());
    ASSERT_TRUE(model->source());
    ASSERT_EQ(model->source()->kind, SnapshotSource::Kind::file);
    const TrashRequest opened = request(big);
    const QString note =
        QStringLiteral("The sizes shown are those of the scan file “export.json” of ") +
        model->source()->timestampText() +
        QStringLiteral(", not of the disk now: the folder’s content may have changed since.");
    EXPECT_EQ(opened.sourceNote, note);
    EXPECT_TRUE(opened.explanation().startsWith(opened.label() + QStringLiteral("\n\n") + note +
                                                QStringLiteral("\n\n")))
        << opened.explanation().toStdString();
}

// A folder of the scan that is a bind mount of the same file system: the scan measures it as
// part of the tree, and its items go to the bind mount's own Trash.
TEST_F(ModelWithDesktopTrash, itemUnderABindMountMovesToThatMountsTrash) {
    const std::string bound = tree.mkdir("root/bound");
    const ScratchMount mount(tree.mkdir("bound-source"), bound);
    if (!mount.mounted())
        GTEST_SKIP() << mount.failure();
    const std::string item = tree.file("root/bound/inside.bin", 5000);
    scanToEnd();
    zoomInto(bound);
    const TrashRequest pending = request(item);
    model->trashFlow().confirmTrash(pending);
    ASSERT_TRUE(settles());
    EXPECT_FALSE(model->trashFlow().actionError()) << model->trashFlow().actionError()->toStdString();
    EXPECT_FALSE(exists(item));
    EXPECT_TRUE(exists(bound + "/.Trash-" + std::to_string(::getuid()) + "/files/inside.bin"));
    EXPECT_EQ(model->frame().path, qs(bound));
}

}  // namespace
