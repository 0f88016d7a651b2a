// Comparing with an earlier scan through the model on a scripted session: the compare job is
// followed like a scan, the status line says what changed since when, frames carry changes and
// colour tiles by them while the comparison holds, a new scan of the same root is compared
// again, failures keep what was in force, and the remembered scans are listed off the
// interface thread without the map's own.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <memory>

#include "CoreModel/coremodel.h"
#include "CoreSession/displaytext.h"
#include "CoreSession/fakecoresession.h"
#include "Preferences/preferencestore.h"

namespace {

using CallKind = FakeCoreSession::CallKind;

// Seconds since the epoch of a local time in December 2026. The expected texts such as "13 Dec
// 2026, 09:14" then hold in whatever time zone the test runs in.
std::int64_t localTime(int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second)).toSecsSinceEpoch();
}

// A total that moved from 100 to 100 + change, with its text and the number of entries changed;
// the three remaining counts are zero.
ComparisonSummary summary(std::int64_t change, const char* text, std::uint64_t changed) {
    return ComparisonSummary{100, std::uint64_t(100 + change), change, QString::fromUtf8(text), changed, 0,
                             0};
}

// A comparison with the baseline file "/h/srv/1.json.zst" and an optional time. The first summary
// is the allocated one (+5476083302 bytes shown as "+5.1 GiB", 1234 entries). The second is the
// apparent one (−1024 bytes, 1 entry), which setApparent switches the status line to.
CoreComparison comparisonWith(std::optional<std::int64_t> timestamp, const char* root = "/srv") {
    return CoreComparison{1,
                          {QStringLiteral("/h/srv/1.json.zst"), QString::fromLatin1(root), timestamp, {}},
                          summary(5476083302, "+5.1 GiB", 1234),
                          summary(-1024, "−1.0 KiB", 1)};
}

// Each session answer reads a fixture member when it is called. A test scripts the core by setting
// status, source, job and `inForce` before model->poll(). compareStop clears `inForce`, as the
// core ends its comparison.
class Comparing : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<FakeCoreSession>();
        session = owned.get();
        session->onStatus = [this] { return CoreDecoded<CoreStatus>(status); };
        session->onSnapshotSource = [this] { return CoreDecoded<std::optional<SnapshotSource>>(source); };
        session->onJob = [this] { return CoreDecoded<CoreJob>(job); };
        session->onComparison = [this] { return CoreDecoded<std::optional<CoreComparison>>(inForce); };
        session->onCompareStop = [this] { inForce.reset(); };
        // The one entry gets a grown +4 B change only when the request asks for
        // FrameOption::change. That lets tests see whether the model asked for changes.
        session->onFrame = [this](const FrameRequest& request) {
            CoreFrame frame{
                QStringLiteral("/srv"), QStringLiteral("/srv"), QStringLiteral("9.0 GiB"), false, {}, {}, {}};
            CoreEntry entry{
                {0}, QStringLiteral("logs"), QStringLiteral("/srv/logs"), QStringLiteral("5.0 GiB"), true,
                true};
            if (request.options & FrameOption::change) {
                entry.change = CoreChange{CoreChange::Status::grown, 1, 5, 4, QStringLiteral("+4 B")};
            }
            frame.entries = {entry};
            return CoreDecoded<CoreFrame>(frame);
        };
        model = std::make_unique<CoreModel>(
            std::move(owned), PreferenceStore::file(prefsDir.filePath(QStringLiteral("prefs.ini"))));
        // Only the path is set here; there is no snapshot until a test calls scan().
        model->setPath(QStringLiteral("/srv"));
    }

    // A scan of /srv that finishes as the next snapshot.
    void scan() {
        model->scan();
        // The revision is raised on each call so the model sees a new snapshot: the first scan()
        // gives revision 1, the next revision 2.
        status = {false, status.revision + 1, 10, QStringLiteral("Scanned · 10 entries · 0.10s")};
        source = SnapshotSource{SnapshotSource::Kind::scan, {}, {}, {}, QStringLiteral("/srv")};
        job = CoreJob{CoreJob::Kind::scan, false, CoreJob::Outcome::succeeded, {}};
        model->poll();
    }

    // Compares with `path`, the core reading it and then ending with `outcome`, `inForce`
    // becoming `comparison` when it succeeds.
    void compare(const QByteArray& path, CoreJob::Outcome outcome, std::optional<CoreComparison> comparison,
                 const QString& line) {
        // Two polls follow one job: the first while the core reads the file, the second when it
        // ends with `outcome`. `inForce` changes only on success, so a failed or cancelled job
        // leaves the earlier comparison in place.
        model->compareWith(path);
        status = {true, status.revision, 1200, QStringLiteral("Reading 1.json.zst…")};
        job = CoreJob{CoreJob::Kind::compare, true, CoreJob::Outcome::none, QString::fromUtf8(path)};
        model->poll();
        if (outcome == CoreJob::Outcome::succeeded) {
            inForce = std::move(comparison);
        }
        status = {false, status.revision, 1200, line};
        job = CoreJob{CoreJob::Kind::compare, false, outcome, QString::fromUtf8(path)};
        model->poll();
    }

    QTemporaryDir prefsDir;
    FakeCoreSession* session = nullptr;
    CoreStatus status;
    std::optional<SnapshotSource> source;
    CoreJob job;
    std::optional<CoreComparison> inForce;
    std::unique_ptr<CoreModel> model;
};

TEST_F(Comparing, aComparisonIsFollowedLikeAJobAndColoursTheMapUntilItStops) {
    model->compareWith("/h/srv/1.json.zst");
    // With no map yet, compareWith starts nothing on the session.
    EXPECT_TRUE(session->callsOf(CallKind::compareStart).empty()) << "nothing to compare before a map";

    scan();
    const QString scanned = model->message();
    // The spy is attached after the scan, so it counts only changes to the comparison.
    QSignalSpy comparisons(model.get(), &CoreModel::comparisonChanged);
    model->compareWith("/h/srv/1.json.zst");
    ASSERT_EQ(session->callsOf(CallKind::compareStart).size(), 1u);
    EXPECT_EQ(session->callsOf(CallKind::compareStart).front().path, QByteArray("/h/srv/1.json.zst"));
    EXPECT_TRUE(model->busy());
    status = {true, 1, 1200, QStringLiteral("Reading 1.json.zst…")};
    model->poll();
    // The line joins the core's running text with its entry count grouped by the locale: 1200
    // becomes "1,200".
    EXPECT_EQ(model->message(), QStringLiteral("Reading 1.json.zst… 1,200 entries"));
    EXPECT_FALSE(model->comparing());

    inForce = comparisonWith(localTime(13, 9, 14));
    status = {false, 1, 1200, QStringLiteral("Comparing with 1.json.zst")};
    job = CoreJob{CoreJob::Kind::compare, false, CoreJob::Outcome::succeeded, {}};
    // Calls are forgotten just before the finishing poll, so the single frame call counted is the
    // one asked for on success.
    session->forgetCalls();
    model->poll();
    EXPECT_FALSE(model->busy());
    ASSERT_TRUE(model->comparing());
    EXPECT_EQ(comparisons.count(), 1);
    // The time comes from localTime(13, 9, 14), and the total and count come from the allocated
    // summary.
    EXPECT_EQ(model->message(), QStringLiteral("Since 13 Dec 2026, 09:14: +5.1 GiB · 1,234 entries changed"));
    ASSERT_EQ(session->callsOf(CallKind::frame).size(), 1u);
    EXPECT_TRUE(session->callsOf(CallKind::frame).front().frameAsked->options & FrameOption::change);
    EXPECT_EQ(model->mapColouring(), TileColouring::change);
    EXPECT_EQ(model->frame().changeSince, QStringLiteral("13 Dec 2026, 09:14"));
    EXPECT_EQ(model->frame().entries.first().label(model->frame().changeSince),
              QStringLiteral("5.0 GiB – /srv/logs · folder · +4 B since 13 Dec 2026, 09:14"));

    // The line follows the measure shown.
    model->setApparent(true);
    EXPECT_EQ(model->message(), QStringLiteral("Since 13 Dec 2026, 09:14: −1.0 KiB · 1 entry changed"));

    session->forgetCalls();
    model->stopComparing();
    // Stopping sends one compareStop and asks for a frame without changes. The colouring goes back
    // to depth and the scan's line returns.
    EXPECT_EQ(session->callsOf(CallKind::compareStop).size(), 1u);
    EXPECT_FALSE(model->comparing());
    EXPECT_EQ(comparisons.count(), 2);
    EXPECT_EQ(model->mapColouring(), TileColouring::depth);
    ASSERT_EQ(session->callsOf(CallKind::frame).size(), 1u);
    EXPECT_FALSE(session->callsOf(CallKind::frame).front().frameAsked->options & FrameOption::change);
    EXPECT_FALSE(model->frame().entries.first().change);
    EXPECT_TRUE(model->frame().changeSince.isEmpty());
    EXPECT_EQ(model->message(), scanned) << "the line the comparison replaced comes back";
}

// The cases cover the status line's forms. A baseline root other than the map's is added in
// parentheses. With no time, the line names the file's last path section. A zero change with
// nothing changed reads "nothing changed". A zero change with entries changed reads "no net
// change".
TEST(ComparisonStatusLine, NamesTheBaselineAndCountsInTheMeasure) {
    const std::int64_t when = localTime(13, 9, 14);
    CoreComparison noTime = comparisonWith(std::nullopt);
    CoreComparison nothing = comparisonWith(when);
    // Only the allocated summary is zeroed, since every case for `nothing` is read in the
    // allocated measure.
    nothing.allocated = summary(0, "no change", 0);
    // A gone and a new entry of one size: the total did not move, two entries did.
    CoreComparison cancelledOut = comparisonWith(when);
    cancelledOut.allocated = summary(0, "no change", 2);
    const struct {
        CoreComparison comparison;
        SizeMeasure measure;
        const char* root;
        const char* line;
    } cases[] = {
        {comparisonWith(when), SizeMeasure::allocated, "/srv",
         "Since 13 Dec 2026, 09:14: +5.1 GiB · 1,234 entries changed"},
        {comparisonWith(when, "/srv/data"), SizeMeasure::allocated, "/srv",
         "Since 13 Dec 2026, 09:14 (/srv/data): +5.1 GiB · 1,234 entries changed"},
        {noTime, SizeMeasure::apparent, "/srv", "Since 1.json.zst: −1.0 KiB · 1 entry changed"},
        {nothing, SizeMeasure::allocated, "/srv", "Since 13 Dec 2026, 09:14: nothing changed"},
        {cancelledOut, SizeMeasure::allocated, "/srv",
         "Since 13 Dec 2026, 09:14: no net change · 2 entries changed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComparisonFlow::statusLine(c.comparison, c.measure, QString::fromLatin1(c.root)),
                  QString::fromUtf8(c.line));
    }
}

TEST_F(Comparing, aBaselineThatReadsLikeAnotherListedScanShowsItsSeconds) {
    // Two scans remembered in the same minute: the list, the status line and the labels tell
    // them apart by their seconds; a scan alone in its minute keeps the short form.
    const std::int64_t first = localTime(13, 9, 14, 5);
    const std::int64_t second = localTime(13, 9, 14, 40);
    const std::int64_t older = localTime(12, 18, 2, 9);
    // 09:14:05 and 09:14:40 share a minute, so both are shown with seconds; 18:02:09 is alone in
    // its minute and keeps the short form. The order follows the input.
    EXPECT_EQ(DisplayText::distinctTimes({second, first, older}),
              (QStringList{QStringLiteral("13 Dec 2026, 09:14:40"), QStringLiteral("13 Dec 2026, 09:14:05"),
                           QStringLiteral("12 Dec 2026, 18:02")}));

    // The reader stands in for the core's listing of remembered scans and returns three records of
    // /srv.
    model->comparison().setRememberedScansReader(
        [&](const QByteArray&, const QByteArray&) {
            RememberedScans scans;
            scans.records = {{"/h/srv/2.json.zst", second, "/srv", 10},
                             {"/h/srv/1.json.zst", first, "/srv", 10},
                             {"/h/srv/0.json.zst", older, "/srv", 10}};
            return CoreDecoded<RememberedScans>(scans);
        },
        "/h");
    scan();
    QSignalSpy listed(&model->comparison(), &ComparisonFlow::rememberedListed);
    model->listRememberedScans();
    // The list has to arrive before the comparison so the model knows which other times share a
    // minute when it writes the line.
    ASSERT_TRUE(listed.wait(5000));
    compare("/h/srv/1.json.zst", CoreJob::Outcome::succeeded, comparisonWith(first),
            QStringLiteral("Comparing with 1.json.zst"));
    EXPECT_EQ(model->message(),
              QStringLiteral("Since 13 Dec 2026, 09:14:05: +5.1 GiB · 1,234 entries changed"));
    EXPECT_EQ(model->frame().changeSince, QStringLiteral("13 Dec 2026, 09:14:05"));

    // 0.json.zst's time is alone in its minute, so the line keeps the short form.
    compare("/h/srv/0.json.zst", CoreJob::Outcome::succeeded, comparisonWith(older),
            QStringLiteral("Comparing with 0.json.zst"));
    EXPECT_EQ(model->message(), QStringLiteral("Since 12 Dec 2026, 18:02: +5.1 GiB · 1,234 entries changed"));
}

TEST(DisplayTextCounts, FollowTheLocaleAndFallBackToEnglishGrouping) {
    // The default locale is kept here and put back at the end, so later tests count in the locale
    // they started with.
    const QLocale before;
    const struct {
        QLocale locale;
        const char* shown;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "1,234,567"},
        {QLocale(QLocale::German, QLocale::Germany), "1.234.567"},
        {QLocale::c(), "1,234,567"},
    };
    // The C locale shows the same comma grouping as English.
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(DisplayText::count(1234567), QString::fromUtf8(c.shown)) << c.locale.name().toStdString();
    }
    // The comparison's line counts as everything else does.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ComparisonFlow::statusLine(comparisonWith(localTime(13, 9, 14)), SizeMeasure::allocated,
                                         QStringLiteral("/srv")),
              QStringLiteral("Since 13 Dec 2026, 09:14: +5.1 GiB · 1.234 entries changed"));
    QLocale::setDefault(before);
}

TEST_F(Comparing, aFailedComparisonSaysWhyAndKeepsTheOneInForce) {
    // A scan comes first, because compareWith starts nothing without a map.
    scan();
    const QString failure =
        QStringLiteral("Cannot compare with '/tmp/x.json': line 1, byte 2: not a scan file");
    compare("/tmp/x.json", CoreJob::Outcome::failed, std::nullopt, failure);
    EXPECT_EQ(model->message(), failure);
    EXPECT_FALSE(model->comparing());
    EXPECT_EQ(model->mapColouring(), TileColouring::depth);

    compare("/h/srv/1.json.zst", CoreJob::Outcome::succeeded, comparisonWith(localTime(13, 9, 14)),
            QStringLiteral("Comparing with 1.json.zst"));
    ASSERT_TRUE(model->comparing());
    // A cancelled job ends with the core's own line while the comparison made before stays in
    // force.
    compare("/tmp/x.json", CoreJob::Outcome::cancelled, std::nullopt, QStringLiteral("Cancelled"));
    EXPECT_EQ(model->message(), QStringLiteral("Cancelled"));
    EXPECT_TRUE(model->comparing()) << "the comparison before stays in force";

    // A comparison document that cannot be read ends in a line, never a crash.
    session->onComparison = [] {
        return CoreDecoded<std::optional<CoreComparison>>(
            unexpected(CoreDecodeError{CoreDecodeError::Kind::malformed, {}}));
    };
    compare("/h/srv/1.json.zst", CoreJob::Outcome::succeeded, std::nullopt,
            QStringLiteral("Comparing with x"));
    EXPECT_EQ(model->message(), QStringLiteral("Could not read the comparison."));
    EXPECT_FALSE(model->comparing());
}

// Once a comparison holds, a new scan of the same root starts a compare against the same baseline
// path, as the next job after the scan.
TEST_F(Comparing, aNewScanOfTheSameRootIsComparedAgainWithTheSameBaseline) {
    scan();
    compare("/h/srv/1.json.zst", CoreJob::Outcome::succeeded, comparisonWith(localTime(13, 9, 14)),
            QStringLiteral("Comparing with 1.json.zst"));
    ASSERT_TRUE(model->comparing());

    session->forgetCalls();
    // Clearing `inForce` mimics the core, which drops its comparison when a new snapshot arrives.
    inForce.reset();  // a new snapshot ends the core's comparison
    scan();
    ASSERT_EQ(session->callsOf(CallKind::compareStart).size(), 1u);
    EXPECT_EQ(session->callsOf(CallKind::compareStart).front().path, QByteArray("/h/srv/1.json.zst"));
    EXPECT_TRUE(model->running()) << "the comparison runs as the next job";

    // A scan file of another root ends the comparison for good.
    inForce = comparisonWith(localTime(13, 9, 14));
    status = {false, status.revision, 1, QStringLiteral("Comparing with 1.json.zst")};
    job = CoreJob{CoreJob::Kind::compare, false, CoreJob::Outcome::succeeded, {}};
    model->poll();
    ASSERT_TRUE(model->comparing());
    session->forgetCalls();
    inForce.reset();
    model->openScanFile("/tmp/other.json");
    status = {false, status.revision + 1, 3, QStringLiteral("Opened other.json · 3 entries · 0.01s")};
    // The opened file's root "/elsewhere" differs from /srv. No compare is started, and the model
    // is left neither comparing nor running.
    source = SnapshotSource{
        SnapshotSource::Kind::file, QStringLiteral("/tmp/other.json"), {}, {}, QStringLiteral("/elsewhere")};
    model->poll();
    EXPECT_TRUE(session->callsOf(CallKind::compareStart).empty());
    EXPECT_FALSE(model->comparing());
    EXPECT_FALSE(model->running());
}

TEST_F(Comparing, rememberedScansAreListedOffTheInterfaceThreadWithoutTheMapsOwn) {
    // The reader records whether it ran on the interface thread; the atomic is written on the
    // reader's thread and read on this one.
    std::atomic<bool> onInterfaceThread{false};
    QThread* interfaceThread = QThread::currentThread();
    const std::int64_t past = QDateTime::currentSecsSinceEpoch() - 86400;
    std::int64_t startedAt = 0;
    model->comparison().setRememberedScansReader(
        [&](const QByteArray& dir, const QByteArray& root) {
            onInterfaceThread = QThread::currentThread() == interfaceThread;
            EXPECT_EQ(dir, QByteArray("/h"));
            EXPECT_EQ(root, QByteArray("/srv"));
            // Of the three records, the model leaves out only the one timestamped after the scan
            // started. A record from the very second the scan started stays in the list.
            RememberedScans scans;
            // Newest first: the scan just made (remembered when it finished), one remembered in
            // the second that scan started (times are whole seconds), then an older one.
            scans.records = {{"/h/srv/2.json.zst", QDateTime::currentSecsSinceEpoch() + 1, "/srv", 10},
                             {"/h/srv/1b.json.zst", startedAt, "/srv", 10},
                             {"/h/srv/1.json.zst", past, "/srv", 10}};
            scans.issues = {QStringLiteral("A damaged record was left alone")};
            return CoreDecoded<RememberedScans>(scans);
        },
        "/h");
    // Taken just before scan(); the reader captures it by reference, so it sees this value when it
    // runs.
    startedAt = QDateTime::currentSecsSinceEpoch();  // the second the scan starts in, or the one before
    scan();
    QSignalSpy listed(&model->comparison(), &ComparisonFlow::rememberedListed);
    model->listRememberedScans();
    ASSERT_TRUE(listed.wait(5000));
    EXPECT_FALSE(onInterfaceThread);
    // The signal's argument at index 1 carries the scans, and the one at index 2 an error text
    // that is empty on success.
    const auto scans = listed.front().at(1).value<RememberedScans>();
    ASSERT_EQ(scans.records.size(), 2);
    EXPECT_EQ(scans.records.front().path, QByteArray("/h/srv/1b.json.zst"));
    EXPECT_EQ(scans.records.back().path, QByteArray("/h/srv/1.json.zst"));
    EXPECT_EQ(scans.issues.size(), 1);
    EXPECT_TRUE(listed.front().at(2).toString().isEmpty());

    // A list that cannot be read says so.
    model->comparison().setRememberedScansReader(
        [](const QByteArray&, const QByteArray&) {
            return CoreDecoded<RememberedScans>(
                unexpected(CoreDecodeError{CoreDecodeError::Kind::malformed, {}}));
        },
        "/h");
    listed.clear();
    model->listRememberedScans();
    ASSERT_TRUE(listed.wait(5000));
    EXPECT_TRUE(listed.front().at(2).toString().startsWith(u"Could not list the remembered scans: "));
}

TEST_F(Comparing, biggestChangesAreAskedForTheViewedFolderInTheMeasureShown) {
    scan();
    // Without a comparison, biggestChanges returns false and asks the session for nothing.
    EXPECT_FALSE(model->biggestChanges()) << "nothing to list without a comparison";
    EXPECT_TRUE(session->callsOf(CallKind::changes).empty());
    compare("/h/srv/1.json.zst", CoreJob::Outcome::succeeded, comparisonWith(localTime(13, 9, 14)),
            QStringLiteral("Comparing with 1.json.zst"));
    // The session checks that the model asks for exactly CoreModel::changesListed entries.
    session->onChanges = [](std::uint64_t revision, const QList<qint64>&, SizeMeasure, std::uint32_t limit) {
        EXPECT_EQ(limit, CoreModel::changesListed);
        return CoreDecoded<CoreChanges>(CoreChanges{revision, {}, 0, {}});
    };
    model->setApparent(true);
    ASSERT_TRUE(model->biggestChanges());
    // The last changes call carries the current snapshot revision, the empty trail of the viewed
    // root, and the apparent measure chosen just before.
    const auto call = session->callsOf(CallKind::changes).back();
    EXPECT_EQ(call.revision, model->snapshotRevision());
    EXPECT_EQ(call.trail, QList<qint64>{});
    EXPECT_EQ(call.measure, SizeMeasure::apparent);
}

}  // namespace
