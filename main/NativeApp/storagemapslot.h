#pragma once
// The map area of the main window: the storage map view for a model. Kept behind one function
// so the window does not depend on how the view is made.

class CoreModel;
class QWidget;

// A new map view showing `model`, owned by `parent`. Its accessible name is "Storage map".
QWidget* makeStorageMap(CoreModel& model, QWidget* parent);
// Passes the system's high-contrast setting on to a view made by makeStorageMap.
void setMapIncreasedContrast(QWidget* map, bool increased);
