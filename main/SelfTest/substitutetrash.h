#pragma once
// A Trash that keeps everything inside the self-check's run folder: items are renamed into one
// folder there. It can also refuse every item, or, after moving one, move the scan root away so
// that the refresh scan that follows fails. Used from the model's background task: the state it
// shares is atomic and set only while no move runs.

#include <QString>
#include <atomic>
#include <memory>

#include "EntryActions/trashflow.h"

class SubstituteTrash {
public:
    enum class Mode { move, refuse, moveThenHideRoot };

    // Items go to `folder` (created here); `root` is moved to `hiddenRoot` in that mode.
    SubstituteTrash(QString folder, QString root, QString hiddenRoot);

    void setMode(Mode mode) { state_->mode.store(mode); }
    // Items moved so far.
    int moved() const { return state_->moved.load(); }
    const QString& folder() const { return state_->folder; }

    TrashExecutor executor() const;

private:
    struct State {
        QString folder;
        QString root;
        QString hiddenRoot;
        std::atomic<Mode> mode{Mode::move};
        std::atomic<int> moved{0};
    };
    std::shared_ptr<State> state_;
};
