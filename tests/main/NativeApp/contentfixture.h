#pragma once
// A fixture folder, a model on throw-away preferences with a stand-in Trash and a scripted
// session over the folder, and the main window's content for it, built offscreen and never
// shown. Scans and moves end when the test lets them; nothing waits on a timer.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "CoreModel/coremodel.h"
#include "EntryActions/actionresult.h"
#include "NativeApp/nativecontent.h"
#include "Preferences/preferencestore.h"
#include "scriptedscan.h"
#include "temp_tree.h"

namespace plotmere::testing {

inline QString qs(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Moves items into a folder of the fixture instead of the desktop Trash.
struct StandInTrash {
    std::string folder;
    std::mutex mutex;
    int moved = 0;

    ActionResult<QUrl> operator()(const TrashRequest& request) {
        std::lock_guard lock(mutex);
        const std::string from = QFile::encodeName(request.target.entry.path).toStdString();
        const std::string to = folder + "/" + std::filesystem::path(from).filename().string();
        std::filesystem::rename(from, to);
        ++moved;
        return QUrl::fromLocalFile(qs(to));
    }
};

// root/ { docs/ { a.txt, empty.txt (0 bytes) }, big.bin, "<b>odd &amp; co<b>.txt" }
class ContentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = tree.mkdir("root");
        docs = tree.mkdir("root/docs");
        tree.file("root/docs/a.txt", 4000);
        tree.file("root/docs/empty.txt", 0);
        big = tree.file("root/big.bin", 64 * 1024);
        odd = tree.file("root/<b>odd &amp; co<b>.txt", 9000);
        trash->folder = tree.mkdir("stand-in-trash");
        model = std::make_unique<CoreModel>(
            std::move(fake), PreferenceStore::file(prefs.filePath(QStringLiteral("prefs.ini"))),
            [shared = trash](const TrashRequest& request) { return (*shared)(request); });
        content = NativeContent::makeOffscreen(*model, QSize(1150, 750));
    }

    void TearDown() override {
        content.reset();
        model.reset();
    }

    void scanToEnd() {
        core.scan(*model, qs(root));
        ASSERT_FALSE(model->running()) << "scan did not end";
        ASSERT_EQ(model->frame().path, qs(root)) << model->message().toStdString();
    }

    // Lets the running scan, or a confirmed move and its refresh, end; true when the model is idle.
    bool settles() {
        core.settle(*model);
        return !model->mutationRunning() && !model->running();
    }

    CoreEntry entry(const std::string& path) const {
        for (const CoreEntry& candidate : model->frame().entries) {
            if (candidate.path == qs(path)) {
                return candidate;
            }
        }
        ADD_FAILURE() << "no entry " << path;
        return {};
    }

    QTemporaryDir prefs;
    TempTree tree;
    std::unique_ptr<FakeCoreSession> fake = std::make_unique<FakeCoreSession>();
    FakeCoreSession& session = *fake;
    ScriptedScan core{session};
    std::string root, docs, big, odd;
    std::shared_ptr<StandInTrash> trash = std::make_shared<StandInTrash>();
    std::unique_ptr<CoreModel> model;
    std::unique_ptr<NativeContent> content;
};

}  // namespace plotmere::testing
