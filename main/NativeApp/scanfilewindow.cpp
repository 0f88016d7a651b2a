/*
 * Gives the main window two scan-file behaviours. An event filter, owned by the window, accepts
 * drags that carry exactly one local non-folder file and hands a dropped one to the model's
 * openScanFile. title() builds the window title from the model's snapshot source, and attach()
 * applies it at once and on every sourceChanged. The connection uses the window as context, so it
 * ends when the window is destroyed.
 */
#include "NativeApp/scanfilewindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QWidget>

#include "CoreModel/coremodel.h"
#include "FolderAccess/localpath.h"

namespace {

const QString separator = QStringLiteral(" · ");

// The one local file (not a folder) that a drag carries, or nothing.
std::optional<QByteArray> droppedFile(const QMimeData* data) {
    // Drags of several URLs are refused, even if one of them is a file.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return std::nullopt;
    }
    const QUrl url = data->urls().front();
    // Folders and remote URLs are refused; a path that does not exist is not a folder and passes.
    if (!url.isLocalFile() || QFileInfo(url.toLocalFile()).isDir()) {
        return std::nullopt;
    }
    return LocalPath::bytesOf(url);
}

// Accepts a dragged file and hands a dropped one to the model.
class DropFilter final : public QObject {
public:
    DropFilter(CoreModel& model, QObject* parent) : QObject(parent), model_(model) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // DragMove is filtered too, so acceptance is checked again as the drag moves. The cast
        // covers both events because QDragEnterEvent derives from QDragMoveEvent.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (droppedFile(drag->mimeData()) && !model_.busy()) {
                drag->acceptProposedAction();
                return true;
            }
            drag->ignore();
            // Returning true in both branches keeps the window's own drag handlers from seeing the
            // event.
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            // Drop does not check busy again; it relies on the drag having been accepted.
            if (const auto file = droppedFile(drop->mimeData())) {
                drop->acceptProposedAction();
                model_.openScanFile(*file);
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CoreModel& model_;
};

}  // namespace

namespace ScanFileWindow {

QString title(const std::optional<SnapshotSource>& source, const QString& appName) {
    // No source yet, or a scan of this machine, gives the application name alone.
    if (!source || source->kind == SnapshotSource::Kind::scan) {
        return appName;
    }
    QString described = source->shortName() + separator + QStringLiteral("scan file");
    const QString written = source->timestampText();
    // Without a timestamp the title reads "server.json · scan file · " followed by the application
    // name.
    if (!written.isEmpty()) {
        described += QStringLiteral(" of ") + written;
    }
    return described + separator + appName;
}

void attach(QWidget& window, CoreModel& model, const QString& appName) {
    window.setAcceptDrops(true);
    window.installEventFilter(new DropFilter(model, &window));
    // appName is captured by value; the window and the model are captured by reference.
    const auto update = [&window, &model, appName] { window.setWindowTitle(title(model.source(), appName)); };
    QObject::connect(&model, &CoreModel::sourceChanged, &window, update);
    update();
}

}  // namespace ScanFileWindow
