#include "storagemapslot.h"

#include <storagemapview.h>

QWidget* makeStorageMap(CoreModel& model, QWidget* parent) {
    return new StorageMapView(&model, parent);
}

void setMapIncreasedContrast(QWidget* map, bool increased) {
    if (auto* view = qobject_cast<StorageMapView*>(map)) {
        view->setIncreasedContrast(increased);
    }
}
