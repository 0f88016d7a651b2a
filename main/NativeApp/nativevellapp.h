#pragma once
// The windowed application: owns the one model of the process (made on first use, kept until
// the end), the main window and the settings window, which both use that model, and the look of
// the whole application, which follows the model's appearance record.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "WindowChrome/applicationlook.h"

class CoreModel;
class NativeMainWindow;
class SettingsWindow;

class NativeVellApp : public QObject {
    Q_OBJECT
public:
    // Makes the model; by default one on the core library's session, the standard preferences
    // and the desktop Trash.
    using ModelFactory = std::function<std::unique_ptr<CoreModel>()>;

    explicit NativeVellApp(ModelFactory makeModel = {});
    ~NativeVellApp() override;

    // Application-wide identity: names and display name (run() adds the window icon). Call once
    // after the QApplication exists and before any window.
    static void configureApplication();

    // The one model, made on the first call.
    CoreModel& model();
    // The main window, made on the first call (not shown).
    NativeMainWindow& mainWindow();
    // Shows the settings window, making it on first use on `tab` ("appearance" when none is
    // given); an open window keeps its tab unless one is given.
    void openSettings(const std::optional<QString>& tab = std::nullopt);
    // The settings window, once made.
    SettingsWindow* settingsWindow() const;

    // Shows the main window and runs until the user quits; returns the exit status.
    int run();

private:
    ModelFactory makeModel_;
    ApplicationLook look_;  // outlives the model and the windows
    std::unique_ptr<CoreModel> model_;
    std::unique_ptr<NativeMainWindow> main_;
    QPointer<SettingsWindow> settings_;
};
