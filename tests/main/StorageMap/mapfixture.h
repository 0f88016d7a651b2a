#pragma once
// A model on a scripted session over a small throw-away tree, and a map view following it, laid
// out at a known size. The test moves every scan on itself and lets the event loop deliver the
// view's queued size report; nothing waits.
//
//   root/ Projects/ { big.bin (256 KiB), sub/ { c.bin (32 KiB) } }
//         notes.txt (64 KiB)
//         Empty file (0 bytes: listed, but without a tile)

#include <gtest/gtest.h>
#include <temp_tree.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "CoreModel/coremodel.h"
#include "Preferences/preferencestore.h"
#include "StorageMap/storagemapview.h"
#include "scriptedscan.h"

namespace plotmere::testing {

class MapFixture : public ::testing::Test {
protected:
    static constexpr QSize viewSize{600, 400};

    void SetUp() override {
        tree.mkdir("Projects");
        tree.file("Projects/big.bin", 256 * 1024);
        tree.mkdir("Projects/sub");
        tree.file("Projects/sub/c.bin", 32 * 1024);
        tree.file("notes.txt", 64 * 1024);
        tree.file("Empty file", 0);

        model = std::make_unique<CoreModel>(
            std::move(fake), PreferenceStore::file(prefsDir.filePath(QStringLiteral("prefs.ini"))));
        view = std::make_unique<StorageMapView>(model.get());
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(viewSize);
        view->show();
        QCoreApplication::sendPostedEvents();  // the view's size report
        ASSERT_EQ(model->mapSize(), QSizeF(viewSize));
    }

    void TearDown() override {
        view.reset();
        model.reset();
    }

    QString root() const { return QString::fromStdString(tree.root()); }
    QString path(const char* relative) const { return QString::fromStdString(tree.path(relative)); }

    // Scans the tree and waits for the model to be idle with the view showing the new frame.
    void scan() {
        model->setPath(root());
        model->scan();
        ASSERT_TRUE(model->running());
        core.finish(*model);
        ASSERT_FALSE(model->running()) << "scan did not end";
        ASSERT_EQ(view->frameVersion(), model->frameVersion());
        ASSERT_FALSE(view->frame().path.isEmpty());
    }

    // The listed entry with that name in the view's frame.
    CoreEntry entry(const QString& name) const {
        for (const CoreEntry& candidate : view->frame().entries) {
            if (candidate.name == name) {
                return candidate;
            }
        }
        ADD_FAILURE() << "no entry " << name.toStdString();
        return {};
    }

    std::optional<CoreTile> tileOf(const QString& name) const {
        for (const CoreTile& tile : view->frame().tiles) {
            if (!tile.aggregate && tile.entry.name == name) {
                return tile;
            }
        }
        return std::nullopt;
    }

    // A point that hits the entry itself: a folder's header band, a file's centre.
    QPoint pointOn(const QString& name) const {
        const auto tile = tileOf(name);
        if (!tile) {
            ADD_FAILURE() << "no tile for " << name.toStdString();
            return {};
        }
        const QRectF painted = view->paintedRect(*tile);
        if (tile->entry.folder) {
            return QPointF(painted.center().x(), painted.top() + 4).toPoint();
        }
        return painted.center().toPoint();
    }

    std::optional<QString> selectedName() const {
        const auto& selection = view->frame().selection;
        return selection ? std::optional<QString>(selection->name) : std::nullopt;
    }

    QTemporaryDir prefsDir;
    TempTree tree;
    std::unique_ptr<FakeCoreSession> fake = std::make_unique<FakeCoreSession>();
    FakeCoreSession& session = *fake;
    ScriptedScan core{session};
    std::unique_ptr<CoreModel> model;
    std::unique_ptr<StorageMapView> view;
};

}  // namespace plotmere::testing
