// Scan files through the model on the real core: a scanned folder is exported, opened again in a
// fresh model as a scan file, and shows the same map; its entries keep the identities the file
// gives, so an item replaced since is refused while its path can still be copied.
#include <gtest/gtest.h>
#include <temp_tree.h>
#include <unistd.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "CoreModel/coremodel.h"
#include "CoreSession/coresession.h"
#include "Preferences/preferencestore.h"

namespace {

using plotmere::testing::TempTree;

QString qs(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}

class ScanFileOnTheCore : public ::testing::Test {
protected:
    std::unique_ptr<CoreModel> makeModel() {
        return std::make_unique<CoreModel>(
            makeCoreSession(), PreferenceStore::file(prefsDir.filePath(QStringLiteral("prefs.ini"))));
    }
    // The deadline only keeps a hung job from hanging the test.
    static bool settles(CoreModel& model) {
        return QTest::qWaitFor([&] { return !model.running(); }, 30000);
    }

    QTemporaryDir prefsDir;
    TempTree tree;
};

TEST_F(ScanFileOnTheCore, anExportedScanOpensAsTheSameMapFromItsFile) {
    const std::string root = tree.mkdir("root");
    tree.mkdir("root/big");
    tree.file("root/big/inner.bin", 64 * 1024);
    const std::string small = tree.file("root/small.txt", 100);
    const std::string exported = tree.path("scan.json.zst");

    auto scanned = makeModel();
    scanned->setPath(qs(root));
    scanned->scan();
    ASSERT_TRUE(settles(*scanned));
    ASSERT_TRUE(scanned->source());
    EXPECT_EQ(scanned->source()->kind, SnapshotSource::Kind::scan);
    scanned->exportScan(QByteArray::fromStdString(exported));
    ASSERT_TRUE(scanned->running());
    ASSERT_TRUE(settles(*scanned));
    EXPECT_TRUE(scanned->message().startsWith(QStringLiteral("Exported scan.json.zst · ")))
        << scanned->message().toStdString();
    EXPECT_EQ(scanned->snapshotRevision(), 1u) << "an export leaves the snapshot alone";

    auto opened = makeModel();
    opened->openScanFile(QByteArray::fromStdString(exported));
    ASSERT_TRUE(settles(*opened));
    EXPECT_TRUE(opened->message().startsWith(QStringLiteral("Opened scan.json.zst · 4 entries · ")))
        << opened->message().toStdString();
    ASSERT_TRUE(opened->source());
    EXPECT_EQ(opened->source()->kind, SnapshotSource::Kind::file);
    EXPECT_EQ(opened->source()->name, qs(exported));
    ASSERT_TRUE(opened->source()->timestamp);
    EXPECT_TRUE(
        opened->message().endsWith(QStringLiteral(" · scan of ") + opened->source()->timestampText()));
    EXPECT_EQ(opened->frame(), scanned->frame());

    // Copy Path works; an item replaced since the file was written is refused.
    const CoreEntry entry = opened->frame().entries[1];
    ASSERT_EQ(entry.path, qs(small));
    const std::uint64_t revision = opened->snapshotRevision();
    EXPECT_TRUE(opened->perform(EntryAction::copyPath, entry, revision));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), qs(small));
    std::filesystem::rename(tree.file("root/replacement", 100), small);
    EXPECT_FALSE(opened->perform(EntryAction::showInFinder, entry, revision));
    EXPECT_FALSE(opened->perform(EntryAction::trash, entry, revision));
    // An export gives an inode only to a file of several names, so nothing in this one can be
    // checked against the disk, and what cannot be checked is never moved.
    EXPECT_EQ(opened->trashFlow().actionError(),
              QStringLiteral("This item cannot be moved to Trash. Rescan to check its current state."));
    EXPECT_FALSE(opened->trashFlow().trashPresented());
}

TEST_F(ScanFileOnTheCore, aBrokenFileKeepsTheMapAndNamesTheFault) {
    const std::string root = tree.mkdir("root");
    tree.file("root/a.txt", 10);
    const std::string broken = tree.path("broken.json");
    {
        QFile file(qs(broken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[1,2,{},[{\"name\":\"/r\"},{\"name\":\"x\",\"asize\":-1}]]");
    }
    auto model = makeModel();
    model->setPath(qs(root));
    model->scan();
    ASSERT_TRUE(settles(*model));
    const CoreFrame before = model->frame();
    model->openScanFile(QByteArray::fromStdString(broken));
    ASSERT_TRUE(settles(*model));
    EXPECT_TRUE(model->message().startsWith(QStringLiteral("Cannot open '") + qs(broken) +
                                            QStringLiteral("': line 1")))
        << model->message().toStdString();
    EXPECT_TRUE(model->message().endsWith(QStringLiteral(" · previous map retained")));
    EXPECT_EQ(model->frame(), before);
    EXPECT_EQ(model->snapshotRevision(), 1u);
    ASSERT_TRUE(model->source());
    EXPECT_EQ(model->source()->kind, SnapshotSource::Kind::scan);
}

}  // namespace
