// The model on a scripted session: every scan is started by the test, moved on by the test and
// polled by the test, so nothing here waits.
#include "CoreModel/coremodel.h"

#include <gtest/gtest.h>
#include <temp_tree.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "CoreSession/fakecoresession.h"
#include "Preferences/preferencestore.h"
#include "scriptedscan.h"

// Gives tests a way to call the model's startScan with a restore path and a note, which the
// argument-less scan() used by the other tests cannot pass.
struct CoreModelTestAccess {
    static void startScan(CoreModel& model, const QString& root, const std::optional<QString>& restorePath,
                          const std::optional<QString>& note) {
        // The root is wrapped as a local-file URL here, so tests pass plain paths.
        model.startScan(QUrl::fromLocalFile(root), restorePath, note);
    }
};

namespace {

using plotmere::testing::ScriptedScan;
using plotmere::testing::TempTree;
using CallKind = FakeCoreSession::CallKind;

// Reads the bytes as UTF-8, so it suits tree paths built from plain names; the non-UTF-8 test
// builds its shown name with QFile::decodeName instead.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Each test gets its own preferences file in a temporary folder and its own temporary tree; every
// model made by makeModel shares the one prefs store, so a later model reads what an earlier one
// saved.
class CoreModelTest : public ::testing::Test {
protected:
    // A second store object on the same prefs.ini, so checks go through the file rather than
    // through the prefs object the model holds.
    std::shared_ptr<PreferenceStore> store() const {
        return PreferenceStore::file(prefsDir.filePath(QStringLiteral("prefs.ini")));
    }

    // A model on a fake session that a scripted scan answers; session() and core() are those of
    // the model made last, and stay with the fixture.
    std::unique_ptr<CoreModel> makeModel() {
        // The raw pointer is taken before ownership moves into the model, so session() refers to
        // an object that lives only as long as that model.
        auto session = std::make_unique<FakeCoreSession>();
        sessions_.push_back(session.get());
        // The scripted scan holds a reference to the session it answers, so it is usable only
        // while the model owning that session exists.
        scans_.push_back(std::make_unique<ScriptedScan>(*session));
        return std::make_unique<CoreModel>(std::move(session), prefs);
    }
    // session() and core() always refer to the latest makeModel call; after a second makeModel the
    // earlier pair is no longer what they return.
    FakeCoreSession& session() const { return *sessions_.back(); }
    ScriptedScan& core() const { return *scans_.back(); }

    // Starts a scan of `path` and lets it end: the model follows it until its poll sees the end.
    void scanToEnd(CoreModel& model, const QString& path) {
        // scan() reads the path field, so the path has to be set before it.
        model.setPath(path);
        model.scan();
        // An ASSERT in a void helper returns only from the helper; the calling test carries on
        // after a failure here.
        ASSERT_TRUE(model.running());
        ASSERT_TRUE(model.following());
        core().finish(model);
        ASSERT_FALSE(model.running()) << "scan did not end";
    }

    // root/ { big (folder) { inner.bin }, small.txt }
    void buildTree() {
        // With the root these make 4 entries (root, big, big/inner.bin, small.txt), the count the
        // refresh test expects in its message.
        tree.mkdir("big");
        tree.file("big/inner.bin", 64 * 1024);
        tree.file("small.txt", 100);
    }

    // Declared before prefs because members are initialised in declaration order and store() needs
    // prefsDir's path.
    QTemporaryDir prefsDir;
    std::shared_ptr<PreferenceStore> prefs = store();
    TempTree tree;

private:
    // Non-owning pointers; each session is owned by the model that makeModel returned.
    std::vector<FakeCoreSession*> sessions_;
    std::vector<std::unique_ptr<ScriptedScan>> scans_;
};

// Construction reads defaults only: home folder, text size 17, gap 1, a 900×600 map and an empty
// frame at version 0.
TEST_F(CoreModelTest, StartsIdleWithDefaults) {
    auto model = makeModel();
    EXPECT_EQ(model->path(), QDir::homePath());
    EXPECT_EQ(model->message(), QStringLiteral("Choose a folder, then Scan."));
    EXPECT_FALSE(model->running());
    EXPECT_FALSE(model->busy());
    EXPECT_FALSE(model->following());
    EXPECT_EQ(model->frame(), CoreFrame::empty());
    EXPECT_EQ(model->frameVersion(), 0u);
    EXPECT_EQ(model->snapshotRevision(), 0u);
    EXPECT_EQ(model->textSize(), 17);
    EXPECT_EQ(model->gap(), 1);
    EXPECT_FALSE(model->apparent());
    EXPECT_EQ(model->visuals(), NativeVisuals{});
    // This size is the one the first frame request carries in the polling test.
    EXPECT_EQ(model->mapSize(), QSizeF(900, 600));
    EXPECT_FALSE(model->rememberedFolder());
    // The header band is derived from the text size, and a larger text size gives a taller band.
    EXPECT_EQ(model->headerHeight(), CoreModel::headerHeightFor(17));
    EXPECT_GT(CoreModel::headerHeightFor(22), CoreModel::headerHeightFor(14));
    EXPECT_GT(model->headerHeight(), 12 + 2 * 12);
    // store() opens the file afresh, so this shows no default was persisted.
    EXPECT_FALSE(store()->contains(QStringLiteral("native.textSize"))) << "construction writes nothing";
    EXPECT_TRUE(session().calls().empty()) << "construction asks the core nothing";
}

// A poll reads the status, shows the running count, and on a new revision fetches the frame for
// the map's size, metric and header band; once the scan has ended polling stops.
TEST_F(CoreModelTest, PollsFollowTheScanStepByStep) {
    auto model = makeModel();
    FakeCoreSession& core = session();
    // The fake core accepts every start.
    core.onStart = [](const QByteArray&) { return true; };
    // Fields in order, as the later assignments use them: still running, snapshot revision, entry
    // count, status text.
    CoreStatus status{true, 0, 0, QStringLiteral("Scanning…")};
    // Captures status by reference, so each later edit to status is what the next poll reads.
    core.onStatus = [&status] { return CoreDecoded<CoreStatus>(status); };
    const CoreFrame scanned{
        QStringLiteral("/r"), QStringLiteral("/r"), QStringLiteral("1.0 KiB"), false, {}, {}, {}};
    // What the fake returns to any frame request.
    core.setFrame(scanned);

    model->setPath(QStringLiteral("/r"));
    model->scan();
    ASSERT_EQ(core.callsOf(CallKind::start).size(), 1u);
    EXPECT_EQ(core.callsOf(CallKind::start).front().path, QByteArray("/r"));
    EXPECT_TRUE(model->running());
    EXPECT_TRUE(model->following());
    EXPECT_EQ(model->message(), QStringLiteral("Scanning…"));

    // Revision stays 0 while the count rises: the poll only rewrites the message and fetches no
    // frame.
    status.entries = 12345;
    model->poll();
    EXPECT_EQ(model->message(), CoreModel::scanningMessage(12345));
    EXPECT_EQ(model->frameVersion(), 0u) << "no new snapshot yet";

    // The revision moving from 0 to 1 together with running becoming false makes this poll fetch
    // exactly one frame and stop following.
    status = CoreStatus{false, 1, 12346, QStringLiteral("12,346 entries · 0.50s")};
    model->poll();
    EXPECT_FALSE(model->running());
    EXPECT_FALSE(model->following()) << "polling stops with the scan";
    EXPECT_EQ(model->message(), QStringLiteral("12,346 entries · 0.50s"));
    EXPECT_EQ(model->snapshotRevision(), 1u);
    EXPECT_EQ(model->frameVersion(), 1u);
    EXPECT_EQ(model->frame(), scanned);
    ASSERT_EQ(core.callsOf(CallKind::frame).size(), 1u);
    // The default measure is allocated, and the request carries the default 900×600 map size and
    // the current header height.
    EXPECT_EQ(*core.callsOf(CallKind::frame).front().frameAsked,
              (FrameRequest{SizeMeasure::allocated, QSizeF(900, 600), model->headerHeight()}));
    EXPECT_FALSE(model->folderAccess().activeURL());

    // A status that cannot be read stops the scan and says why; polling goes on.
    model->scan();
    // An unexpected value stands for a status that could not be decoded.
    core.onStatus = [] { return CoreDecoded<CoreStatus>(unexpected(CoreDecodeError{})); };
    model->poll();
    EXPECT_EQ(
        model->message(),
        QStringLiteral(
            "Could not read scan status: The data couldn’t be read because it isn’t in the correct format."));
    // One cancel is sent, yet running and following stay true, so the model keeps polling until
    // the core itself reports the end.
    EXPECT_EQ(core.callsOf(CallKind::cancel).size(), 1u);
    EXPECT_TRUE(model->running());
    EXPECT_TRUE(model->following());
}

// The second scan, of a path that does not exist, ends without a new snapshot, so frame, frame
// version and revision all stay at 1.
TEST_F(CoreModelTest, FailedScanRetainsTheSnapshot) {
    buildTree();
    auto model = makeModel();
    scanToEnd(*model, qs(tree.root()));
    const CoreFrame before = model->frame();

    // scanToEnd only checks that the scan ended, not that it succeeded.
    scanToEnd(*model, qs(tree.path("missing")));
    EXPECT_TRUE(model->message().contains(QStringLiteral("previous map retained")))
        << model->message().toStdString();
    EXPECT_EQ(model->frame(), before);
    EXPECT_EQ(model->frameVersion(), 1u);
    EXPECT_EQ(model->snapshotRevision(), 1u);
}

TEST_F(CoreModelTest, RefreshNotePrefixesTheOutcomeAndRestoresTheView) {
    buildTree();
    auto model = makeModel();
    // A restore path of big and a note, as a refresh after a move to Trash would pass them.
    CoreModelTestAccess::startScan(*model, qs(tree.root()), qs(tree.path("big")),
                                   QStringLiteral("Moved to Trash"));
    core().finish(*model);
    // The note comes first, then the 4-entry count of buildTree's tree.
    EXPECT_TRUE(model->message().startsWith(QStringLiteral("Moved to Trash · 4 entries · ")))
        << model->message().toStdString();
    // Restoring the view is one focus call with big's bytes, after which the frame shows big.
    ASSERT_EQ(session().callsOf(CallKind::focus).size(), 1u);
    EXPECT_EQ(session().callsOf(CallKind::focus).front().path, QByteArray::fromStdString(tree.path("big")));
    EXPECT_EQ(model->frame().path, qs(tree.path("big")));

    // A start the core refuses (it is already scanning) shows the note and keeps the map.
    ASSERT_TRUE(session().start(QByteArray::fromStdString(tree.root())));
    CoreModelTestAccess::startScan(*model, qs(tree.root()), std::nullopt, QStringLiteral("Moved to Trash"));
    EXPECT_EQ(model->message(), QStringLiteral("Moved to Trash · Could not start the scan."));
    EXPECT_FALSE(model->running());
    EXPECT_FALSE(model->following());
    // The frame still shows big from the earlier restore.
    EXPECT_EQ(model->frame().path, qs(tree.path("big")));
}

TEST_F(CoreModelTest, ScanDoesNothingWithAnEmptyPathOrWhileBusy) {
    buildTree();
    auto model = makeModel();
    // An empty path makes scan() a no-op: no start call reaches the core.
    model->setPath(QString());
    model->scan();
    EXPECT_FALSE(model->running());
    EXPECT_TRUE(session().callsOf(CallKind::start).empty());

    // chooseFolder both sets the path and remembers the folder in the store.
    model->chooseFolder(QUrl::fromLocalFile(qs(tree.root())));
    ASSERT_TRUE(model->rememberedFolder());
    model->scan();
    ASSERT_TRUE(model->running());
    // The spy is attached after the first scan began, so a count of 0 shows none of the calls
    // below changed the message.
    QSignalSpy messages(model.get(), &CoreModel::messageChanged);
    model->chooseFolder(QUrl::fromLocalFile(qs(tree.path("big"))));
    model->forgetFolder();
    model->scan();
    EXPECT_EQ(model->path(), qs(tree.root())) << "chooseFolder is ignored while busy";
    EXPECT_TRUE(model->rememberedFolder()) << "forgetFolder is ignored while busy";
    // The remembered folder's key is still in the file, so forgetFolder had no effect.
    EXPECT_TRUE(store()->contains(QString::fromLatin1(FolderAccess::preferenceKey)));
    EXPECT_EQ(messages.count(), 0) << "the second scan did not start";
    EXPECT_EQ(session().callsOf(CallKind::start).size(), 1u);
    // Ending the first scan gives revision 1, so exactly one snapshot was made.
    core().finish(*model);
    EXPECT_FALSE(model->running());
    EXPECT_EQ(model->snapshotRevision(), 1u);
}

TEST_F(CoreModelTest, FrameFetchesFollowSizeMetricAndTextSize) {
    auto model = makeModel();
    // A zero width is ignored, and 900×600 equals the default size, so neither call fetches.
    model->resizeMap(QSizeF(0, 300));
    model->resizeMap(QSizeF(900, 600));
    EXPECT_EQ(model->frameVersion(), 0u) << "zero width or the same size fetch nothing";
    // A real size change fetches a frame even with no scan yet: version 0 becomes 1.
    model->resizeMap(QSizeF(640, 480));
    EXPECT_EQ(model->frameVersion(), 1u);
    EXPECT_EQ(model->mapSize(), QSizeF(640, 480));

    // The gap is saved but fetches no frame, so the version stays 1.
    model->setGap(2);
    EXPECT_EQ(model->frameVersion(), 1u);
    EXPECT_EQ(store()->doubleValue(QStringLiteral("native.gap")), 2.0);

    const double header = model->headerHeight();
    // Text size 22 changes the header band, so a frame is fetched (version 2) and the value saved.
    model->setTextSize(22);
    EXPECT_EQ(model->frameVersion(), 2u);
    EXPECT_GT(model->headerHeight(), header);
    EXPECT_EQ(store()->doubleValue(QStringLiteral("native.textSize")), 22.0);

    // Switching to apparent sizes fetches again (version 3); the three requests are the resize,
    // the text size and this one.
    model->setApparent(true);
    EXPECT_EQ(model->frameVersion(), 3u);
    const auto frames = session().callsOf(CallKind::frame);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(*frames.back().frameAsked,
              (FrameRequest{SizeMeasure::apparent, QSizeF(640, 480), model->headerHeight()}));

    // Only the colour scheme differs from the defaults; setVisuals saves it at once.
    NativeVisuals visuals;
    visuals.colours = NativeColours::depth;
    model->setVisuals(visuals);
    EXPECT_EQ(NativeVisuals::load(*store()), visuals);

    // Restoring writes the defaults (17, 1, default visuals) back into the store instead of
    // removing the keys.
    model->restoreAppearance();
    EXPECT_EQ(model->textSize(), 17);
    EXPECT_EQ(model->gap(), 1);
    EXPECT_EQ(model->visuals(), NativeVisuals{});
    EXPECT_EQ(store()->doubleValue(QStringLiteral("native.textSize")), 17.0);
    EXPECT_EQ(store()->doubleValue(QStringLiteral("native.gap")), 1.0);
    EXPECT_TRUE(store()->bytesValue(QString::fromLatin1(NativeVisuals::preferenceKey)));
}

TEST_F(CoreModelTest, SearchCountsMatchesMarksFramesAndEndsWithAnEmptyPattern) {
    buildTree();
    auto model = makeModel();
    scanToEnd(*model, qs(tree.root()));
    const QString scanned = model->message();
    QSignalSpy changes(model.get(), &CoreModel::searchChanged);

    // "inner" matches only inner.bin, so one match and one change signal.
    model->setSearchPattern(QStringLiteral("inner"));
    EXPECT_EQ(changes.count(), 1);
    ASSERT_TRUE(model->searchResult().has_value());
    EXPECT_EQ(model->searchResult()->matches, 1u);
    EXPECT_EQ(model->message(), CoreModel::searchMessage(*model->searchResult()));
    // While searching, frames carry the marks: the folder holding the match is marked.
    EXPECT_NE(session().callsOf(CallKind::frame).back().frameAsked->options & FrameOption::search, 0u);
    ASSERT_EQ(model->frame().entries.first().name, QStringLiteral("big"));
    // big holds inner.bin, so its entry is the one marked.
    EXPECT_TRUE(model->frame().entries.first().containsMatch);

    // A new snapshot ends the core's search: the model asks again, in the current measure.
    session().forgetCalls();
    scanToEnd(*model, qs(tree.root()));
    const auto searches = session().callsOf(CallKind::search);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].pattern, QStringLiteral("inner"));
    // The search result follows the second snapshot, revision 2.
    EXPECT_EQ(model->searchResult()->revision, 2u);
    EXPECT_EQ(model->message(), CoreModel::searchMessage(*model->searchResult()));
    // Changing the measure asks the core to search again in that measure.
    model->setApparent(true);
    EXPECT_EQ(session().callsOf(CallKind::search).back().measure, SizeMeasure::apparent);

    // An empty pattern ends it everywhere and gives the status line back.
    model->setSearchPattern(QString());
    EXPECT_EQ(session().callsOf(CallKind::search).back().pattern, QString());
    EXPECT_FALSE(model->searchResult().has_value());
    EXPECT_EQ(model->message(), scanned);
    EXPECT_EQ(session().callsOf(CallKind::frame).back().frameAsked->options & FrameOption::search, 0u);
    EXPECT_FALSE(model->frame().entries.first().containsMatch);
}

// Counts are digit-grouped, a count of one is singular, and zero matches drops the size entirely.
TEST_F(CoreModelTest, SearchMessageCountsAndTotals) {
    const struct {
        std::uint64_t matches;
        const char* size;
        const char* expected;
    } cases[] = {{1234, "56.7 GiB", "1,234 matches · 56.7 GiB"},
                 {1, "4.0 KiB", "1 match · 4.0 KiB"},
                 {0, "0 B", "No matches"}};
    for (const auto& c : cases) {
        CoreSearch search;
        search.matches = c.matches;
        search.size = QString::fromUtf8(c.size);
        EXPECT_EQ(CoreModel::searchMessage(search), QString::fromUtf8(c.expected));
    }
}

TEST_F(CoreModelTest, ShowingAnEntryViewsItsFolderOnlyForItsOwnSnapshot) {
    buildTree();
    auto model = makeModel();
    scanToEnd(*model, qs(tree.root()));
    // "*.bin" matches only inner.bin in this tree.
    model->setSearchPattern(QStringLiteral("*.bin"));
    ASSERT_EQ(model->searchResult()->results.size(), 1);
    const CoreEntry inner = model->searchResult()->results.first();
    const std::uint64_t revision = model->searchResult()->revision;

    // A revision other than the result's own is refused, and the frame stays at the root.
    EXPECT_FALSE(model->showEntry(inner, revision + 1));
    EXPECT_EQ(model->frame().path, qs(tree.root()));
    // With the matching revision the model opens the entry's folder (big) and selects the entry by
    // its trail.
    EXPECT_TRUE(model->showEntry(inner, revision));
    EXPECT_EQ(model->frame().path, qs(tree.path("big")));
    ASSERT_TRUE(model->frame().selection.has_value());
    EXPECT_EQ(model->frame().selection->trail, inner.trail);

    // A shortened found entry (too deep to carry its trail) is shown by its number, and no
    // action takes it.
    CoreEntry deep = inner;
    // An empty trail would name the root, so the model must use the entry's number (77) with the
    // revision instead.
    deep.trail.clear();
    deep.shortened = true;
    deep.id = 77;
    // The fake accepts the numbered show.
    session().onShowEntryNumbered = [](std::uint64_t, std::uint64_t) { return true; };
    const auto showsBefore = session().callsOf(CallKind::showEntry).size();
    EXPECT_TRUE(model->showEntry(deep, revision));
    ASSERT_EQ(session().callsOf(CallKind::showEntryNumbered).size(), 1u);
    EXPECT_EQ(session().callsOf(CallKind::showEntryNumbered).back().entryId, 77u);
    EXPECT_EQ(session().callsOf(CallKind::showEntryNumbered).back().revision, revision);
    EXPECT_EQ(session().callsOf(CallKind::showEntry).size(), showsBefore)
        << "never the empty trail: the root";
    const auto targetsBefore = session().callsOf(CallKind::actionTarget).size();
    // Refused before any call reaches the core, since the shortened entry has no trail to act on.
    EXPECT_FALSE(model->actionTarget(deep, revision));
    EXPECT_EQ(session().callsOf(CallKind::actionTarget).size(), targetsBefore);
}

TEST_F(CoreModelTest, LargestFilesAreThoseOfTheViewedFolder) {
    buildTree();
    auto model = makeModel();
    // No snapshot yet, so nothing is asked.
    EXPECT_FALSE(model->largestFiles().has_value()) << "nothing before the first scan";
    scanToEnd(*model, qs(tree.root()));
    auto all = model->largestFiles();
    ASSERT_TRUE(all.has_value());
    // Both files of the tree, the 64 KiB inner.bin ahead of the 100-byte small.txt; the request
    // from the root has an empty trail.
    ASSERT_EQ(all->results.size(), 2);
    EXPECT_EQ(all->results[0].name, QStringLiteral("inner.bin"));
    EXPECT_EQ(session().callsOf(CallKind::largestFiles).back().trail, QList<qint64>{});

    const CoreEntry big = model->frame().entries.first();
    // Opening big makes the next request carry big's trail and the current snapshot revision.
    ASSERT_TRUE(model->navigate(CoreNavigation::open, big.trail));
    auto inside = model->largestFiles();
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(inside->folder.path, qs(tree.path("big")));
    EXPECT_EQ(session().callsOf(CallKind::largestFiles).back().trail, big.trail);
    EXPECT_EQ(session().callsOf(CallKind::largestFiles).back().revision, model->snapshotRevision());
}

TEST_F(CoreModelTest, ShowListIsSavedAtOnceAndAsksFramesForItemsKindsAndSizes) {
    buildTree();
    auto model = makeModel();
    EXPECT_FALSE(model->listShown());
    scanToEnd(*model, qs(tree.root()));
    // Without the list shown, frames ask for no extra options and entries carry no byte counts.
    EXPECT_EQ(session().callsOf(CallKind::frame).back().frameAsked->options, 0u)
        << "the plain map by default";
    EXPECT_FALSE(model->frame().entries.first().bytes.has_value());

    QSignalSpy shown(model.get(), &CoreModel::listShownChanged);
    // Showing the list saves the setting at once and refetches with all four list options.
    model->setListShown(true);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(store()->value(QString::fromLatin1(CoreModel::showListKey)).toBool());
    EXPECT_EQ(session().callsOf(CallKind::frame).back().frameAsked->options,
              FrameOption::items | FrameOption::kinds | FrameOption::bytes | FrameOption::links);
    EXPECT_TRUE(model->frame().entries.first().bytes.has_value());
    // big holds one item, inner.bin.
    EXPECT_EQ(model->frame().entries.first().items, 1u);
    // A new model on the same store reads the setting back; it also becomes what session() and
    // core() return.
    EXPECT_TRUE(makeModel()->listShown()) << "remembered";
}

// A raw stored value for each setting and what the model is expected to read from it.
struct PreferenceCase {
    const char* name;
    QVariant textSize;
    QVariant gap;
    double expectedTextSize;
    double expectedGap;
};

class PreferenceRepair : public CoreModelTest, public ::testing::WithParamInterface<PreferenceCase> {};

// Values are written before the model exists; the model falls back to 17 and 1 for anything not
// offered, while the file keeps the raw values unchanged.
TEST_P(PreferenceRepair, ReadsOnlyAllowedValuesAndLeavesTheStoreAlone) {
    const PreferenceCase& c = GetParam();
    prefs->setValue(QStringLiteral("native.textSize"), c.textSize);
    prefs->setValue(QStringLiteral("native.gap"), c.gap);
    auto model = makeModel();
    EXPECT_EQ(model->textSize(), c.expectedTextSize);
    EXPECT_EQ(model->gap(), c.expectedGap);
    EXPECT_EQ(store()->value(QStringLiteral("native.textSize")).toString(), c.textSize.toString());
    EXPECT_EQ(store()->value(QStringLiteral("native.gap")).toString(), c.gap.toString());
}

// 22/3 and 14/2 are accepted; 15 and 2.5 are numbers not offered; text, byte arrays (even of
// digits) and negatives are rejected; the lambda names each case.
INSTANTIATE_TEST_SUITE_P(
    CoreModel, PreferenceRepair,
    ::testing::Values(PreferenceCase{"allowed", 22.0, 3.0, 22, 3}, PreferenceCase{"small", 14.0, 2.0, 14, 2},
                      PreferenceCase{"notOffered", 15.0, 2.5, 17, 1},
                      PreferenceCase{"text", QStringLiteral("large"), QStringLiteral("wide"), 17, 1},
                      PreferenceCase{"bytes", QByteArray("22"), QByteArray("3"), 17, 1},
                      PreferenceCase{"negative", -17.0, -1.0, 17, 1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(CoreModelTest, RestoredFolderNeverStartsAScan) {
    {
        // The first model is destroyed at the end of this scope, before the second reads the
        // remembered folder from the same store.
        auto first = makeModel();
        first->chooseFolder(QUrl::fromLocalFile(qs(tree.root())));
        EXPECT_TRUE(first->rememberedFolder());
        EXPECT_EQ(first->path(), qs(tree.root()));
    }
    auto model = makeModel();
    EXPECT_EQ(model->path(), qs(tree.root()));
    EXPECT_TRUE(model->rememberedFolder());
    EXPECT_FALSE(model->running());
    EXPECT_FALSE(model->following());
    // The restored path only fills the field; no start reaches the core.
    EXPECT_TRUE(session().callsOf(CallKind::start).empty());
    EXPECT_EQ(model->message(), QStringLiteral("Choose a folder, then Scan."));

    // Forgetting removes the stored key but leaves the path field as it was.
    model->forgetFolder();
    EXPECT_FALSE(model->rememberedFolder());
    EXPECT_FALSE(store()->contains(QString::fromLatin1(FolderAccess::preferenceKey)));
    EXPECT_EQ(model->path(), qs(tree.root()));
}

// A folder whose name is not UTF-8 is shown with U+FFFD but scanned by its bytes, however it was
// given: chosen (the chooser hands back text), remembered, or typed as shown.
TEST_F(CoreModelTest, FoldersWhoseNamesAreNotUtf8AreScannedByTheirBytes) {
    // mkdir returns the full path as bytes, kept as the location the core must receive.
    const QByteArray odd = QByteArray::fromStdString(tree.mkdir("odd \xff name"));
    tree.file("odd \xff name/inside.bin", 4096);
    // The text shown for those bytes; it cannot be encoded back to them.
    const QString shown = QFile::decodeName(odd);
    {
        auto model = makeModel();
        model->chooseFolder(QUrl::fromLocalFile(shown));
        EXPECT_EQ(model->path(), shown);
        EXPECT_EQ(model->location(), odd);
        scanToEnd(*model, model->path());  // the field reports the text it shows
        EXPECT_EQ(model->location(), odd);
        EXPECT_EQ(session().callsOf(CallKind::start).back().path, odd);
        EXPECT_EQ(model->snapshotRevision(), 1u) << model->message().toStdString();
        // Only inside.bin sits in the folder.
        ASSERT_EQ(model->frame().entries.size(), 1);
        EXPECT_EQ(model->frame().entries.first().name, QStringLiteral("inside.bin"));
    }
    {
        // The new model restores the bytes from the store the first model wrote.
        auto restored = makeModel();
        EXPECT_EQ(restored->location(), odd) << "the remembered bytes";
        restored->scan();
        core().finish(*restored);
        EXPECT_EQ(session().callsOf(CallKind::start).back().path, odd);
        EXPECT_EQ(restored->snapshotRevision(), 1u) << restored->message().toStdString();

        // Clearing first makes the next setPath a change from empty to the shown text rather than
        // a repeat of the current text.
        restored->setPath(QString());
        restored->setPath(shown);  // typed as shown
        restored->scan();
        core().finish(*restored);
        EXPECT_EQ(session().callsOf(CallKind::start).back().path, odd);
        EXPECT_EQ(restored->snapshotRevision(), 2u) << restored->message().toStdString();
    }
}

// The running count always groups its digits, also in the C locale of a fresh machine.
TEST(ScanningMessage, GroupsDigitsInEveryLocale) {
    // The default locale is saved and set back after the loop, since EXPECT failures do not stop
    // the loop.
    const QLocale saved;
    struct Case {
        QLocale locale;
        std::uint64_t entries;
        const char* expected;
    };
    // The C locale still groups with commas, German groups with dots, and a one-digit count has no
    // separator.
    const Case cases[] = {
        {QLocale::c(), 12345, "Scanning… 12,345 entries"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), 1234567, "Scanning… 1,234,567 entries"},
        {QLocale(QLocale::German, QLocale::Germany), 12345, "Scanning… 12.345 entries"},
        {QLocale::c(), 7, "Scanning… 7 entries"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(CoreModel::scanningMessage(c.entries).toStdString(), c.expected)
            << c.locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

TEST_F(CoreModelTest, UnavailableSavedFolderIsReportedInTheStatusLine) {
    // Bytes the model cannot turn back into a folder.
    prefs->setBytes(QString::fromLatin1(FolderAccess::preferenceKey), QByteArray("abc"));
    auto model = makeModel();
    EXPECT_EQ(model->message(), QStringLiteral("Saved folder unavailable. Choose it again with Browse."));
    EXPECT_FALSE(model->rememberedFolder());
    // The path falls back to the home folder, as on a fresh start.
    EXPECT_EQ(model->path(), QDir::homePath());
}

// The one-time copy from the earlier build's store touches only the standard store, which
// these tests point at a throw-away folder before anything opens it.
class EarlierBuildCopy : public ::testing::Test {
protected:
    // Points the user-scope INI path at the temporary folder before any test here opens the
    // standard store.
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder->path());
    }
    // Removes the temporary folder once all tests in the suite have run.
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    // Clears the three keys in both stores, so each test starts with none of them present.
    void SetUp() override {
        for (const auto& store : {PreferenceStore::standard(), PreferenceStore::earlierBuild()}) {
            for (const char* key : {"native.textSize", "native.gap", "native.visuals.v1"}) {
                store->remove(QString::fromLatin1(key));
            }
        }
    }
    // Shared by the whole suite; set and cleared only by the suite hooks.
    static inline QTemporaryDir* folder = nullptr;
};

TEST_F(EarlierBuildCopy, FillsOnlyMissingKeysOfTheStandardStore) {
    // Confirms the standard store lives in the temporary folder, so no test writes the real one.
    ASSERT_TRUE(PreferenceStore::standard()->fileName().startsWith(folder->path()));
    auto earlier = PreferenceStore::earlierBuild();
    earlier->setDouble(QStringLiteral("native.gap"), 3);
    earlier->setDouble(QStringLiteral("native.textSize"), 22);
    // The earlier store holds gap 3 and text size 22, while the standard store already has text
    // size 14.
    PreferenceStore::standard()->setDouble(QStringLiteral("native.textSize"), 14);

    // With no store given the model uses the standard store, which is what triggers the copy.
    CoreModel model(std::make_unique<FakeCoreSession>());
    EXPECT_EQ(model.gap(), 3);
    EXPECT_EQ(model.textSize(), 14) << "a value already present wins";
    EXPECT_EQ(PreferenceStore::standard()->doubleValue(QStringLiteral("native.gap")), 3.0);
    // The earlier store has no visuals, so nothing is copied for that key.
    EXPECT_FALSE(PreferenceStore::standard()->contains(QStringLiteral("native.visuals.v1")));
    EXPECT_EQ(earlier->doubleValue(QStringLiteral("native.gap")), 3.0) << "the earlier store is only read";
}

TEST_F(EarlierBuildCopy, OtherStoresNeverCopy) {
    PreferenceStore::earlierBuild()->setDouble(QStringLiteral("native.gap"), 3);
    QTemporaryDir dir;
    auto other = PreferenceStore::file(dir.filePath(QStringLiteral("other.ini")));
    // Given its own store, the model copies nothing, so gap keeps its default 1 and the store
    // stays empty.
    CoreModel model(std::make_unique<FakeCoreSession>(), other);
    EXPECT_EQ(model.gap(), 1);
    EXPECT_FALSE(other->contains(QStringLiteral("native.gap")));
}

}  // namespace
