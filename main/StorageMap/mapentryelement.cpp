#include "StorageMap/mapentryelement.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <utility>

namespace {

// Assistive technology may call in from its own thread; the model lives on the main thread only.
template <typename Body>
bool onMainThread(Body body) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        return body();
    }
    bool result = false;
    QMetaObject::invokeMethod(app, std::move(body), Qt::BlockingQueuedConnection, &result);
    return result;
}

}  // namespace

MapEntryElement::MapEntryElement(CoreModel* model, CoreEntry entry, std::uint64_t revision)
    : model_(model), hadModel_(model != nullptr), revision_(revision), entry_(std::move(entry)) {}

bool MapEntryElement::available() const {
    return onMainThread(
        [this] { return hadModel_ && model_ && !model_->busy() && model_->snapshotRevision() == revision_; });
}

bool MapEntryElement::navigate(CoreNavigation request) const {
    return onMainThread([this, request] {
        if (!(hadModel_ && model_ && !model_->busy() && model_->snapshotRevision() == revision_)) {
            return false;
        }
        return model_->navigate(request, entry_.trail);
    });
}

QList<EntryAction> MapEntryElement::actions() const {
    QList<EntryAction> list;
    for (const EntryAction action : allEntryActions) {
        if (action != EntryAction::openFolder || entry_.folder) {
            list.append(action);
        }
    }
    return list;
}

bool MapEntryElement::perform(EntryAction action) const {
    if (action == EntryAction::openFolder && !entry_.folder) {
        return false;
    }
    return onMainThread([this, action] {
        // An element that is not available does nothing, however the action reaches it: its
        // named actions are hidden then, but a tool may still invoke one by name.
        if (!(hadModel_ && model_ && !model_->busy() && model_->snapshotRevision() == revision_)) {
            return false;
        }
        return model_->perform(action, entry_, revision_);
    });
}

QString MapEntryElement::actionName(EntryAction action) {
    if (action == EntryAction::openFolder) {
        return QStringLiteral("Open folder");
    }
    return label(action);
}
