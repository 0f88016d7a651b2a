/*
 * Builds the main window around a NativeContent and the AppMenus for one model. Menu signals go
 * either to the content's slots or to the scan-file and SSH dialogs. The window then gets the
 * scan-file title and drop handling.
 */
#include "NativeApp/nativemainwindow.h"

#include <QGuiApplication>
#include <QMenuBar>

#include "CoreModel/coremodel.h"
#include "NativeApp/appmenus.h"
#include "NativeApp/nativecontent.h"
#include "NativeApp/scanfiledialogs.h"
#include "NativeApp/scanfilewindow.h"
#include "NativeApp/sshscandialog.h"

NativeMainWindow::NativeMainWindow(CoreModel& model, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(title());
    // Both the content and the menus are parented to the window, which owns and deletes them.
    content_ = new NativeContent(model, this);
    setCentralWidget(content_);
    menus_ = new AppMenus(model, this);
    menus_->install(*menuBar());
    connect(menus_, &AppMenus::chooseFolderRequested, content_, &NativeContent::browse);
    connect(menus_, &AppMenus::findRequested, content_, &NativeContent::focusSearch);
    connect(menus_, &AppMenus::largestFilesRequested, content_, &NativeContent::showLargestFiles);
    connect(menus_, &AppMenus::compareWithRequested, content_, &NativeContent::compareWith);
    connect(menus_, &AppMenus::biggestChangesRequested, content_, &NativeContent::showBiggestChanges);
    // Scan files: the dialogs, dropping a file, and a title that says when the map is a file's.
    connect(menus_, &AppMenus::openScanFileRequested, this,
            [this, &model] { ScanFileDialogs::askOpen(this, model); });
    // Export is ignored unless there is a map and the model is idle; SSH scanning below is
    // likewise refused while the model is busy.
    connect(menus_, &AppMenus::exportScanRequested, this, [this, &model] {
        if (model.hasMap() && !model.busy()) {
            ScanFileDialogs::askExport(this, model);
        }
    });
    connect(menus_, &AppMenus::scanOverSshRequested, this, [this, &model] {
        if (!model.busy()) {
            SshScanDialog::ask(this, model);
        }
    });
    // attach replaces the title at once from the model's source and rewrites it on each source
    // change.
    ScanFileWindow::attach(*this, model, title());
    resize(defaultWidth, defaultHeight);
}

QString NativeMainWindow::title() {
    const QString name = QGuiApplication::applicationDisplayName();
    // A fixed name is used when the display name is empty.
    return name.isEmpty() ? QStringLiteral("Plotmere") : name;
}
