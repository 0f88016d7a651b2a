// Remembering past scans through the model: which scans are saved, with what, and what a save
// that fails does to the scan. The session and the history folder are scripted; every poll is
// the test's.
#include <gtest/gtest.h>
#include <temp_tree.h>

#include <QTemporaryDir>
#include <memory>

#include "CoreModel/coremodel.h"
#include "CoreSession/fakecoresession.h"
#include "CoreSession/fakehistorystore.h"
#include "Preferences/preferencestore.h"
#include "scriptedscan.h"

namespace {

using plotmere::testing::ScriptedScan;
using plotmere::testing::TempTree;
using CallKind = FakeCoreSession::CallKind;

// Each test gets one model on a fake session answered by a scripted scan, a fake history folder
// whose start of a save is always accepted, and a tree of docs/a.txt and b.bin.
class RememberScansTest : public ::testing::Test {
protected:
    RememberScansTest() {
        auto fake = std::make_unique<FakeCoreSession>();
        // The raw pointer is kept before ownership moves into the model, which then owns the
        // session.
        session = fake.get();
        core = std::make_unique<ScriptedScan>(*session);
        model = std::make_unique<CoreModel>(std::move(fake), prefs);
        // The history store is set before any scan, so the first successful scan saves into it.
        model->history().setStore(store);
        session->onStartHistorySave = [](const QByteArray&, std::uint64_t, std::uint32_t, std::uint64_t) {
            return true;
        };
        tree.mkdir("docs");
        tree.file("docs/a.txt", 3000);
        tree.file("b.bin", 100);
    }

    QString root() const { return QString::fromStdString(tree.root()); }
    std::vector<FakeCoreSession::Call> saves() const { return session->callsOf(CallKind::startHistorySave); }

    QTemporaryDir prefsDir;
    std::shared_ptr<PreferenceStore> prefs =
        PreferenceStore::file(prefsDir.filePath(QStringLiteral("prefs.ini")));
    // Its folder path is the one each save request carries.
    std::shared_ptr<FakeHistoryStore> store = std::make_shared<FakeHistoryStore>("/data/plotmere/history");
    FakeCoreSession* session = nullptr;
    std::unique_ptr<ScriptedScan> core;
    std::unique_ptr<CoreModel> model;
    TempTree tree;
};

TEST_F(RememberScansTest, OnlyASuccessfulLocalScanIsSavedWhileTheSettingIsOn) {
    core->scan(*model, root());
    ASSERT_EQ(saves().size(), 1u);
    const FakeCoreSession::Call save = saves().front();
    EXPECT_EQ(save.path, QByteArrayLiteral("/data/plotmere/history"));
    EXPECT_EQ(save.revision, model->snapshotRevision());
    EXPECT_EQ(save.keepPerRoot, 10u);
    // Up to ten records per root, within 1 << 30 = 1,073,741,824 bytes.
    EXPECT_EQ(save.maxBytes, std::uint64_t(1) << 30);
    EXPECT_TRUE(model->history().saving());

    // The save ends; a scan that fails makes no snapshot and saves nothing.
    session->onHistorySave = [] {
        return CoreDecoded<std::optional<CoreHistorySave>>(
            CoreHistorySave{false, CoreHistorySave::Outcome::saved, {}, QStringLiteral("/data/r.json.zst")});
    };
    model->history().poll();
    EXPECT_FALSE(model->history().saving());
    // The map's own record is known, so Compare With… can leave it out.
    EXPECT_EQ(model->history().recordOf(model->snapshotRevision()), QByteArrayLiteral("/data/r.json.zst"));
    EXPECT_TRUE(model->history().recordOf(model->snapshotRevision() + 1).isEmpty());
    // A failed scan makes no snapshot, so the save count stays 1.
    core->scan(*model, root() + QStringLiteral("/missing"));
    EXPECT_EQ(saves().size(), 1u) << "a failed scan";

    model->history().setRemembering(false);
    core->scan(*model, root());
    EXPECT_EQ(saves().size(), 1u) << "setting off";
    model->history().setRemembering(true);
    core->scan(*model, root());
    ASSERT_EQ(saves().size(), 2u);
    EXPECT_EQ(saves().back().revision, model->snapshotRevision());

    // An opened scan file is a new snapshot too, but not a scan of this machine's disk.
    session->onHistorySave = [] {
        return CoreDecoded<std::optional<CoreHistorySave>>(
            CoreHistorySave{false, CoreHistorySave::Outcome::saved, {}, {}});
    };
    model->history().poll();
    const std::uint64_t before = model->snapshotRevision();
    model->openScanFile(QByteArrayLiteral("/elsewhere/server.json"));
    ASSERT_TRUE(model->running());
    // The status reports a new revision with the scan ended, so this poll takes the opened file as
    // the new snapshot.
    session->setStatus(CoreStatus{false, before + 1, 5, QStringLiteral("Opened server.json")});
    model->poll();
    ASSERT_EQ(model->snapshotRevision(), before + 1);
    EXPECT_EQ(saves().size(), 2u) << "an opened file";
}

TEST_F(RememberScansTest, AFailedSaveIsSaidOnceAndTheScanStands) {
    core->scan(*model, root());
    ASSERT_EQ(saves().size(), 1u);
    const QString scanLine = model->message();
    const CoreFrame frame = model->frame();
    const std::uint64_t revision = model->snapshotRevision();

    // The save is still running, so the poll changes nothing on screen.
    session->onHistorySave = [] {
        return CoreDecoded<std::optional<CoreHistorySave>>(CoreHistorySave{true, {}, {}, {}});
    };
    model->history().poll();
    EXPECT_TRUE(model->history().saving());
    EXPECT_EQ(model->message(), scanLine) << "while it runs";

    const QString failure = QStringLiteral("Could not remember this scan: No space left on device");
    session->onHistorySave = [failure] {
        return CoreDecoded<std::optional<CoreHistorySave>>(
            CoreHistorySave{false, CoreHistorySave::Outcome::failed, failure, {}});
    };
    // The failure is appended once to the scan line with a " · " separator.
    model->history().poll();
    EXPECT_FALSE(model->history().saving());
    EXPECT_EQ(model->message(), scanLine + QStringLiteral(" · ") + failure);
    model->history().poll();
    EXPECT_EQ(model->message(), scanLine + QStringLiteral(" · ") + failure) << "said once";
    // The two calls are the two polls before the save ended; the third poll asks nothing.
    EXPECT_EQ(session->callsOf(CallKind::historySave).size(), 2u) << "not followed once ended";
    EXPECT_EQ(model->frame(), frame);
    EXPECT_EQ(model->snapshotRevision(), revision);
    EXPECT_FALSE(model->busy());
}

TEST_F(RememberScansTest, TheSettingIsOnByDefaultAndSavedAtOnce) {
    EXPECT_TRUE(model->history().remembering());
    EXPECT_FALSE(prefs->contains(QStringLiteral("native.rememberScans"))) << "nothing written until changed";
    model->history().setRemembering(false);
    EXPECT_EQ(
        PreferenceStore::file(prefs->fileName())->value(QStringLiteral("native.rememberScans")).toBool(),
        false);
    // A model on a file store with no setStore call, reading the setting the first model saved.
    CoreModel again(std::make_unique<FakeCoreSession>(), PreferenceStore::file(prefs->fileName()));
    EXPECT_FALSE(again.history().remembering());
    // A throw-away settings store is a throw-away run: no history folder at all.
    EXPECT_EQ(again.history().store(), nullptr);
}

}  // namespace
