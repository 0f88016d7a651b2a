// The model on the real core, end to end: a scan of a small folder to its first frame, and the
// navigation and refusals that follow. The only model test that waits, for the core's own scan
// thread; the other model tests drive a scripted session step by step.
#include <gtest/gtest.h>
#include <temp_tree.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "CoreModel/coremodel.h"
#include "CoreSession/coresession.h"
#include "Preferences/preferencestore.h"

namespace {

using plotmere::testing::TempTree;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

TEST(CoreModelOnTheCore, ScansATemporaryFolderToItsFirstFrame) {
    // root/ { big (folder) { inner.bin }, small.txt }
    TempTree tree;
    tree.mkdir("big");
    tree.file("big/inner.bin", 64 * 1024);
    tree.file("small.txt", 100);
    QTemporaryDir prefsDir;
    auto model = std::make_unique<CoreModel>(
        makeCoreSession(), PreferenceStore::file(prefsDir.filePath(QStringLiteral("prefs.ini"))));
    QSignalSpy frames(model.get(), &CoreModel::frameChanged);
    model->setPath(qs(tree.root()));
    model->scan();
    ASSERT_TRUE(model->running());
    ASSERT_TRUE(model->following());
    // The poll timer follows the core's scan thread; the deadline only keeps a hung scan from
    // hanging the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->running(); }, 30000)) << "scan did not end";

    EXPECT_EQ(model->snapshotRevision(), 1u);
    EXPECT_EQ(model->frameVersion(), 1u);
    EXPECT_EQ(frames.count(), 1);
    const CoreFrame& frame = model->frame();
    EXPECT_EQ(frame.rootPath, qs(tree.root()));
    EXPECT_EQ(frame.path, qs(tree.root()));
    EXPECT_FALSE(frame.canUp);
    ASSERT_EQ(frame.entries.size(), 2);
    EXPECT_EQ(frame.entries[0].name, QStringLiteral("big")) << "largest first";
    EXPECT_FALSE(frame.tiles.isEmpty());
    for (const CoreTile& tile : frame.tiles) {
        EXPECT_TRUE(QRectF(0, 0, 900, 600).adjusted(-1, -1, 1, 1).contains(tile.rect()));
    }
    EXPECT_TRUE(model->message().startsWith(QStringLiteral("4 entries · ")))
        << model->message().toStdString();
    EXPECT_TRUE(model->message().endsWith(QStringLiteral("s")));
    EXPECT_FALSE(model->following()) << "polling stops with the scan";
    EXPECT_FALSE(model->folderAccess().activeURL());

    // Zooming into a file is refused and keeps the frame; into a folder makes a new frame.
    const CoreEntry small = frame.entries[1];
    EXPECT_FALSE(model->navigate(CoreNavigation::open, small.trail));
    EXPECT_EQ(model->frameVersion(), 1u);
    EXPECT_TRUE(model->navigate(CoreNavigation::select, small.trail));
    ASSERT_TRUE(model->frame().selection);
    EXPECT_EQ(model->frame().selection->path, small.path);
    EXPECT_TRUE(model->navigate(CoreNavigation::open, model->frame().entries[0].trail));
    EXPECT_EQ(model->frame().path, qs(tree.path("big")));
    EXPECT_TRUE(model->frame().canUp);
    EXPECT_TRUE(model->navigate(CoreNavigation::up));
    EXPECT_EQ(model->frame().path, qs(tree.root()));
    EXPECT_EQ(model->frameVersion(), 4u);

    // A size the core refuses to lay out gives no document: the status line says so and the
    // frame stays as it was.
    const CoreFrame before = model->frame();
    model->resizeMap(QSizeF(40000, 600));
    EXPECT_EQ(
        model->message(),
        QStringLiteral(
            "Could not read the map: The data couldn’t be read because it isn’t in the correct format."));
    EXPECT_EQ(model->frame(), before);
    EXPECT_EQ(model->frameVersion(), 4u);
}

}  // namespace
