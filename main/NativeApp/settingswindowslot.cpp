#include "NativeApp/settingswindowslot.h"

#include <QWidget>

#include "CoreModel/coremodel.h"

#ifdef PLOTMERE_HAS_SETTINGS
#include "Appearance/settingswindow.h"

QWidget* makeSettingsWindow(CoreModel& model, const QString& tab) {
    return new SettingsWindow(&model, tab);
}

void selectSettingsTab(QWidget* window, const QString& tab) {
    if (auto* settings = qobject_cast<SettingsWindow*>(window)) {
        settings->setSelectedTab(tab);
    }
}

#else
// Without the settings window in the build, the Settings command opens nothing.
QWidget* makeSettingsWindow(CoreModel&, const QString&) {
    return nullptr;
}
void selectSettingsTab(QWidget*, const QString&) {}
#endif
