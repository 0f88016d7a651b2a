#include "NativeApp/nativemainwindow.h"

#include <QGuiApplication>
#include <QMenuBar>

#include "NativeApp/appmenus.h"
#include "NativeApp/nativecontent.h"

NativeMainWindow::NativeMainWindow(CoreModel& model, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(title());
    content_ = new NativeContent(model, this);
    setCentralWidget(content_);
    menus_ = new AppMenus(model, this);
    menus_->install(*menuBar());
    connect(menus_, &AppMenus::chooseFolderRequested, content_, &NativeContent::browse);
    connect(menus_, &AppMenus::findRequested, content_, &NativeContent::focusSearch);
    connect(menus_, &AppMenus::largestFilesRequested, content_, &NativeContent::showLargestFiles);
    resize(defaultWidth, defaultHeight);
}

QString NativeMainWindow::title() {
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Plotmere") : name;
}
