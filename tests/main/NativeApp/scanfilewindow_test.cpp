// Scan files in the window: the File menu's two commands with their keys and enabled states, the
// dialogs handing their file to the model, a dropped file being opened, and the title that says
// when the map shows a scan file.
#include "NativeApp/scanfilewindow.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimeZone>

#include "NativeApp/appmenus.h"
#include "NativeApp/nativemainwindow.h"
#include "NativeApp/scanfiledialogs.h"
#include "contentfixture.h"

namespace {

using namespace plotmere::testing;
using CallKind = FakeCoreSession::CallKind;

// Builds a main window over the fixture's model for every test and destroys it before the
// fixture's teardown, so the window never outlives the model it holds.
class ScanFileWindowTest : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        // The window is made after the base SetUp, because it needs the model that SetUp creates.
        window = std::make_unique<NativeMainWindow>(*model);
    }
    void TearDown() override {
        // The window is destroyed first, while the model it refers to still exists.
        window.reset();
        ContentFixture::TearDown();
    }
    AppMenus& menus() const { return *window->menus(); }

    // Sends a drag of `urls` and, when it was accepted, its drop; true when accepted.
    bool drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        // The drop is sent only if the drag entry was accepted, as a real drag would behave.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &dropped);
        return dropped.isAccepted();
    }

    std::unique_ptr<NativeMainWindow> window;
};

TEST_F(ScanFileWindowTest, fileMenuHasOpenAndExportWithTheirKeys) {
    EXPECT_EQ(menus().openScanFile()->text(), QStringLiteral("Open Scan File…"));
    EXPECT_EQ(menus().openScanFile()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    EXPECT_EQ(menus().exportScan()->text(), QStringLiteral("Export Scan…"));
    EXPECT_EQ(menus().exportScan()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    // The menu bar's first menu is taken as File, and both commands must be in it.
    const QList<QAction*> file = window->menuBar()->actions().front()->menu()->actions();
    EXPECT_TRUE(file.contains(menus().openScanFile()));
    EXPECT_TRUE(file.contains(menus().exportScan()));

    EXPECT_TRUE(menus().openScanFile()->isEnabled());
    EXPECT_FALSE(menus().exportScan()->isEnabled()) << "no map yet";
    scanToEnd();
    EXPECT_TRUE(menus().exportScan()->isEnabled());
    // Starting a scan turns Export off until the scan settles.
    model->scan();
    EXPECT_FALSE(menus().exportScan()->isEnabled()) << "not while a scan runs";
    ASSERT_TRUE(settles());
    EXPECT_TRUE(menus().exportScan()->isEnabled());
}

TEST_F(ScanFileWindowTest, dialogsHandTheirFileToTheModel) {
    QFileDialog* open = ScanFileDialogs::askOpen(window.get(), *model);
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open->nameFilters(), (QStringList{QStringLiteral("Scan files (*.json *.json.gz *.json.zst)"),
                                                QStringLiteral("All files (*)")}));
    // Emitting fileSelected, as the dialog does when a file is accepted, hands the path to the
    // model without running the dialog.
    Q_EMIT open->fileSelected(QStringLiteral("/tmp/server.json.gz"));
    open->close();
    // Exactly one openFile call is recorded, carrying the path as bytes.
    ASSERT_EQ(session.callsOf(CallKind::openFile).size(), 1u);
    EXPECT_EQ(session.callsOf(CallKind::openFile).front().path, QByteArray("/tmp/server.json.gz"));
    // Polling completes the open, so the model is not busy before the exports that follow.
    model->poll();
    ASSERT_FALSE(model->busy());

    scanToEnd();
    // Each case gives the chosen filter, the name typed, and the path that must be written. Under
    // the zstd filter, /tmp/root.json becomes /tmp/root.json.zst, while a name already ending in
    // .json.zst is kept as it is.
    const struct {
        const char* filter;
        const char* chosen;
        const char* written;
    } cases[] = {
        {"Scan file (*.json)", "/tmp/root.json", "/tmp/root.json"},
        {"Compressed scan file, zstd (*.json.zst)", "/tmp/root.json", "/tmp/root.json.zst"},
        {"Compressed scan file, zstd (*.json.zst)", "/tmp/root.json.zst", "/tmp/root.json.zst"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Forgetting earlier calls means each case counts only its own export.
        session.forgetCalls();
        QFileDialog* save = ScanFileDialogs::askExport(window.get(), *model);
        EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
        save->selectNameFilter(QString::fromUtf8(c.filter));
        Q_EMIT save->fileSelected(QString::fromUtf8(c.chosen));
        save->close();
        const auto exports = session.callsOf(CallKind::exportSnapshot);
        ASSERT_EQ(exports.size(), 1u);
        EXPECT_EQ(exports.front().path, QByteArray(c.written));
        // Polling finishes each export before the next dialog is opened.
        model->poll();
    }
}

TEST_F(ScanFileWindowTest, aDroppedFileIsOpenedAndAFolderIsNot) {
    const std::string scanFile = tree.file("server.json", 10);
    // A folder, two files at once, and a URL that is not local are all refused, and none of them
    // opens anything.
    EXPECT_FALSE(drop({QUrl::fromLocalFile(qs(docs))}));
    EXPECT_FALSE(drop({QUrl::fromLocalFile(qs(scanFile)), QUrl::fromLocalFile(qs(big))}));
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.org/server.json"))}));
    EXPECT_TRUE(session.callsOf(CallKind::openFile).empty());
    EXPECT_TRUE(drop({QUrl::fromLocalFile(qs(scanFile))}));
    ASSERT_EQ(session.callsOf(CallKind::openFile).size(), 1u);
    EXPECT_EQ(session.callsOf(CallKind::openFile).front().path, QByteArray::fromStdString(scanFile));
}

TEST_F(ScanFileWindowTest, theTitleSaysWhenTheMapShowsAScanFile) {
    const QString app = NativeMainWindow::title();
    EXPECT_EQ(window->windowTitle(), app);
    // The source is a scan file with a path, no time, and /srv as its root.
    SnapshotSource file{SnapshotSource::Kind::file,
                        QStringLiteral("/home/ann/server.json"),
                        std::nullopt,
                        {},
                        QStringLiteral("/srv")};
    // The session reports this source whenever asked, so the scan that follows leaves the map
    // showing a scan file.
    session.onSnapshotSource = [&file] { return CoreDecoded<std::optional<SnapshotSource>>(file); };
    scanToEnd();
    // The title puts the file's name first, then "scan file", then the application title.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("server.json · scan file · ") + app);

    // With no source, or with a live scan, the title is just the application's name. A stream
    // source shows its path and the time it was written.
    const struct {
        std::optional<SnapshotSource> source;
        QString title;
    } cases[] = {
        {std::nullopt, QStringLiteral("Plotmere")},
        {SnapshotSource{SnapshotSource::Kind::scan, {}, std::nullopt, {}, QStringLiteral("/home")},
         QStringLiteral("Plotmere")},
        {SnapshotSource{SnapshotSource::Kind::stream,
                        QStringLiteral("nas:/volume1"),
                        std::uint64_t(QDateTime(QDate(2026, 12, 13), QTime(8, 1)).toSecsSinceEpoch()),
                        {},
                        QStringLiteral("/volume1")},
         QStringLiteral("nas:/volume1 · scan file of 13 Dec 2026, 08:01 · Plotmere")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScanFileWindow::title(c.source, QStringLiteral("Plotmere")), c.title);
    }
}

}  // namespace
