/*
 * Creates the application's commands once and wires each one either to a model call or to a
 * request signal that the owner handles. install places them in the File, View and Navigate menus.
 * refresh recomputes enabled and checked states from the model. It runs at construction and on
 * each model signal listed, so the states are current whenever install is called. The model
 * pointer is checked before every use, and once it is gone the handlers and refresh do nothing.
 */
#include "NativeApp/appmenus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "CoreModel/coremodel.h"

namespace {

// The action belongs to `parent`, so it lives as long as this object.
QAction* command(QObject* parent, const QString& text, const QKeySequence& keys) {
    auto* action = new QAction(text, parent);
    action->setShortcut(keys);
    // Any window of the application: the commands act on the one model.
    action->setShortcutContext(Qt::ApplicationShortcut);
    return action;
}

}  // namespace

AppMenus::AppMenus(CoreModel& model, QObject* parent) : QObject(parent), model_(&model) {
    chooseFolder_ = command(this, QStringLiteral("Choose Folder…"), QKeySequence(Qt::CTRL | Qt::Key_O));
    scanFolder_ = command(this, QStringLiteral("Scan Folder"), QKeySequence(Qt::CTRL | Qt::Key_R));
    settings_ = command(this, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // The menu roles let Qt move Settings and Quit into the platform's application menu where
    // there is one.
    settings_->setMenuRole(QAction::PreferencesRole);
    quit_ = command(this, QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit_->setMenuRole(QAction::QuitRole);
    up_ = command(this, QStringLiteral("Up"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    fullMap_ = command(this, QStringLiteral("Full Map"), QKeySequence(Qt::CTRL | Qt::Key_0));
    openScanFile_ =
        command(this, QStringLiteral("Open Scan File…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    exportScan_ =
        command(this, QStringLiteral("Export Scan…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    // Like Browse…, opening does nothing while the model is busy, so the item stays enabled.
    connect(openScanFile_, &QAction::triggered, this, &AppMenus::openScanFileRequested);
    connect(exportScan_, &QAction::triggered, this, &AppMenus::exportScanRequested);
    // Has no shortcut, so it is made directly rather than through command().
    scanOverSsh_ = new QAction(QStringLiteral("Scan over SSH…"), this);
    connect(scanOverSsh_, &QAction::triggered, this, &AppMenus::scanOverSshRequested);

    find_ = command(this, QStringLiteral("Find…"), QKeySequence(Qt::CTRL | Qt::Key_F));
    showList_ = command(this, QStringLiteral("Show List"), QKeySequence(Qt::CTRL | Qt::Key_L));
    // Checkable; refresh keeps its check in step with the model's listShown.
    showList_->setCheckable(true);
    largestFiles_ =
        command(this, QStringLiteral("Largest Files"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    connect(find_, &QAction::triggered, this, &AppMenus::findRequested);
    // The triggered signal carries the new check state, which is passed straight to the model.
    connect(showList_, &QAction::triggered, this, [this](bool checked) {
        if (model_) {
            model_->setListShown(checked);
        }
    });
    connect(largestFiles_, &QAction::triggered, this, &AppMenus::largestFilesRequested);

    compareWith_ =
        command(this, QStringLiteral("Compare With…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    stopComparing_ = new QAction(QStringLiteral("Stop Comparing"), this);
    biggestChanges_ =
        command(this, QStringLiteral("Biggest Changes"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    connect(compareWith_, &QAction::triggered, this, &AppMenus::compareWithRequested);
    connect(stopComparing_, &QAction::triggered, this, [this] {
        if (model_) {
            model_->stopComparing();
        }
    });
    connect(biggestChanges_, &QAction::triggered, this, &AppMenus::biggestChangesRequested);

    // Browse… does nothing while the model is busy, so the item is never disabled.
    connect(chooseFolder_, &QAction::triggered, this, &AppMenus::chooseFolderRequested);
    connect(scanFolder_, &QAction::triggered, this, [this] {
        if (model_) {
            model_->scan();
        }
    });
    connect(up_, &QAction::triggered, this, [this] {
        if (model_) {
            model_->navigate(CoreNavigation::up);
        }
    });
    connect(fullMap_, &QAction::triggered, this, [this] {
        if (model_) {
            model_->navigate(CoreNavigation::top);
        }
    });
    connect(settings_, &QAction::triggered, this, &AppMenus::settingsRequested);
    connect(quit_, &QAction::triggered, this, &AppMenus::quitRequested);

    // Any of these signals recomputes every action's state.
    for (auto signal : {&CoreModel::busyChanged, &CoreModel::runningChanged,
                        &CoreModel::mutationRunningChanged, &CoreModel::pathChanged, &CoreModel::frameChanged,
                        &CoreModel::listShownChanged, &CoreModel::comparisonChanged}) {
        connect(&model, signal, this, &AppMenus::refresh);
    }
    refresh();
}

// The actions belong to this object, not to the menus, so installing into more than one bar shares
// them.
void AppMenus::install(QMenuBar& bar) {
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    file->addAction(chooseFolder_);
    file->addAction(scanFolder_);
    file->addSeparator();
    file->addAction(openScanFile_);
    file->addAction(exportScan_);
    file->addAction(scanOverSsh_);
    file->addSeparator();
    file->addAction(settings_);
    file->addSeparator();
    file->addAction(quit_);
    QMenu* view = bar.addMenu(QStringLiteral("&View"));
    view->addAction(find_);
    view->addSeparator();
    view->addAction(showList_);
    view->addAction(largestFiles_);
    QMenu* navigate = bar.addMenu(QStringLiteral("&Navigate"));
    navigate->addAction(up_);
    navigate->addAction(fullMap_);
    navigate->addSeparator();
    navigate->addAction(compareWith_);
    navigate->addAction(stopComparing_);
    navigate->addAction(biggestChanges_);
}

void AppMenus::refresh() {
    if (model_.isNull()) {
        return;
    }
    // Scanning needs an idle model and a chosen path.
    scanFolder_->setEnabled(!model_->busy() && !model_->path().isEmpty());
    up_->setEnabled(model_->frame().canUp);
    showList_->setChecked(model_->listShown());
    // Needs only a viewed folder; the window itself says when it holds no files.
    largestFiles_->setEnabled(!model_->frame().path.isEmpty());
    // Export and Compare With both need an idle model that holds a map.
    exportScan_->setEnabled(!model_->busy() && model_->hasMap());
    scanOverSsh_->setEnabled(!model_->busy());
    compareWith_->setEnabled(!model_->busy() && model_->hasMap());
    // Stop Comparing and Biggest Changes act only while comparing.
    stopComparing_->setEnabled(model_->comparing());
    biggestChanges_->setEnabled(model_->comparing());
}
