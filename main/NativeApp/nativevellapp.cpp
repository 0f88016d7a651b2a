#include "NativeApp/nativevellapp.h"

#include <QApplication>

#include "CoreModel/coremodel.h"
#include "CoreSession/coresession.h"
#include "NativeApp/appmenus.h"
#include "NativeApp/nativecontent.h"
#include "NativeApp/nativemainwindow.h"
#include "Settings/settingswindow.h"
#include "WindowChrome/vellmark.h"

NativeVellApp::NativeVellApp(ModelFactory makeModel) : makeModel_(std::move(makeModel)) {}

NativeVellApp::~NativeVellApp() {
    // Windows first: they refer to the model until they are gone.
    delete settings_.data();
    main_.reset();
    model_.reset();
}

void NativeVellApp::configureApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("Brindlework"));
    QCoreApplication::setApplicationName(QStringLiteral("Plotmere"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Plotmere"));
    // The launcher entry's name: Wayland compositors and task bars match windows to it by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brindlework.plotmere"));
}

SettingsWindow* NativeVellApp::settingsWindow() const {
    return settings_;
}

CoreModel& NativeVellApp::model() {
    if (!model_) {
        model_ = makeModel_ ? makeModel_() : std::make_unique<CoreModel>(makeCoreSession());
        // Connected before any window, so windows that follow the record find the application
        // already in the new look.
        look_.apply(model_->visuals());
        connect(model_.get(), &CoreModel::visualsChanged, this, [this] { look_.apply(model_->visuals()); });
    }
    return *model_;
}

NativeMainWindow& NativeVellApp::mainWindow() {
    if (!main_) {
        main_ = std::make_unique<NativeMainWindow>(model());
        connect(main_->content(), &NativeContent::settingsRequested, this, [this] { openSettings(); });
        connect(main_->menus(), &AppMenus::settingsRequested, this, [this] { openSettings(); });
        connect(main_->menus(), &AppMenus::quitRequested, this, [] { QCoreApplication::quit(); });
    }
    return *main_;
}

void NativeVellApp::openSettings(const std::optional<QString>& tab) {
    if (settings_.isNull()) {
        auto* made = new SettingsWindow(&model(), tab.value_or(QStringLiteral("appearance")));
        // Closing the settings window never ends the application; closing the main window does.
        made->setAttribute(Qt::WA_QuitOnClose, false);
        settings_ = made;
    } else if (tab) {
        settings_->setSelectedTab(*tab);
    }
    settings_->show();
    settings_->raise();
    settings_->activateWindow();
}

int NativeVellApp::run() {
    NativeMainWindow& window = mainWindow();
    // Set here rather than with the names: start-up decodes the brand image on a helper thread,
    // and the toolbar's mark has waited for it by now. Any window shown later has it as well.
    QApplication::setWindowIcon(VellMark::brandIcon());
    window.show();
    const int status = QApplication::exec();
    if (settings_) {
        settings_->close();
    }
    return status;
}
