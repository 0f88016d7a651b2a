/*
 * Creates a StorageMapView for the model. Contrast changes reach it only when the widget given
 * really is such a view, checked with qobject_cast.
 */
#include "NativeApp/storagemapslot.h"

#include "StorageMap/storagemapview.h"

QWidget* makeStorageMap(CoreModel& model, QWidget* parent) {
    return new StorageMapView(&model, parent);
}

void setMapIncreasedContrast(QWidget* map, bool increased) {
    if (auto* view = qobject_cast<StorageMapView*>(map)) {
        view->setIncreasedContrast(increased);
    }
}
