#pragma once
// The settings window for the application's model, behind one function so the application does
// not depend on how the window is made.

#include <QString>

class CoreModel;
class QWidget;

// A new settings window (a top-level widget, not yet shown) for `model`, opened on `tab`
// ("appearance", "layout" or "about"); null while the settings window is not part of the build.
QWidget* makeSettingsWindow(CoreModel& model, const QString& tab);
// Shows `tab` of a window made by makeSettingsWindow.
void selectSettingsTab(QWidget* window, const QString& tab);
