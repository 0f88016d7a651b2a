#pragma once
// A stand-in for the core behind a FakeCoreSession, for tests of the model and the views that
// need a scanned tree to click, walk and act on, without a scan thread and without waiting.
//
// It answers the session as the core would, from a snapshot held in memory: a started scan
// "runs" until the test calls finish(), which reads the started folder from the disk there and
// then (sizes, types, device and inode from lstat, nothing followed) and makes it the new
// snapshot; frames list the viewed folder's entries largest first and lay them out as nested
// slices, with what the frame options add (item counts, kinds by a few extensions, search marks,
// exact sizes, the legend); navigation, focus by path, action targets, searches by name, the
// largest files and showing an entry follow the core's rules. Every step is
// the test's: start through the model, finish here, poll the model.

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CoreSession/fakecoresession.h"

class CoreModel;

namespace plotmere::testing {

class ScriptedScan {
public:
    // Answers every call of `session` from now on; the session must outlive this object's use.
    explicit ScriptedScan(FakeCoreSession& session);
    ~ScriptedScan();
    ScriptedScan(const ScriptedScan&) = delete;
    ScriptedScan& operator=(const ScriptedScan&) = delete;

    // The running scan reports `entries` visited so far.
    void progress(std::uint64_t entries);
    // The running scan ends: its folder becomes the new snapshot ("N entries · 0.00s"), or, when
    // it cannot be read or the scan was cancelled, the scan fails and the snapshot stays.
    void finish();
    // finish(), then the model's poll(): the model has seen the scan end.
    void finish(CoreModel& model);
    // Starts the model's scan of `path` and finishes it: the model is idle on the new snapshot.
    void scan(CoreModel& model, const QString& path);
    // Lets a confirmed Move to Trash run to its end: waits for the background task, delivers its
    // outcome to the model and finishes the refresh scan it started, if any.
    void settle(CoreModel& model);

    bool running() const;
    std::uint64_t revision() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace plotmere::testing
