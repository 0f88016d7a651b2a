/*
 * Runs one history save at a time on a thread started by launch_thread and reports how the last
 * one ended. start() marks the shared State as running under its mutex. It then hands the worker
 * its own shared_ptr copies of State and the snapshot, so both stay alive while the save runs. The
 * worker writes its result back under the same mutex. status_json() copies the fields out under
 * that lock and builds the document after releasing it.
 */
#include "history_save.h"

#include <ctime>

#include "documents.h"
#include "file_jobs.h"
#include "plotmere/history/history.h"

namespace plotmere::bridge {

HistorySaver::HistorySaver() : state_(std::make_shared<State>()) {}

bool HistorySaver::start(std::shared_ptr<const scan::ScanReport> snapshot, std::string dir,
                         std::uint32_t keep_per_root, std::uint64_t max_bytes) {
    history::SaveOptions options;
    // The timestamp is taken from the wall clock when the save is requested, not when the worker
    // starts.
    options.timestamp = static_cast<std::int64_t>(std::time(nullptr));
    options.progver = PLOTMERE_VERSION;
    options.keep_per_root = keep_per_root;
    options.max_bytes = max_bytes;
    {
        const std::lock_guard lock(state_->mutex);
        // The check and the flag change happen under one lock, so two concurrent calls cannot both
        // start a save.
        if (state_->running) {
            return false;
        }
        state_->started = true;
        state_->running = true;
        state_->message.clear();
        state_->path.clear();
    }
    // The lambda captures this copy rather than `this`, so the worker never touches the
    // HistorySaver object itself.
    const std::shared_ptr<State> state = state_;
    const int error = launch_thread("plotmere-history", [state, snapshot, dir, options] {
        std::string message;
        std::string path;
        bool saved = false;
        // Every exception from the save is reported as out of memory, so none leaves the worker.
        try {
            history::SaveOutcome outcome =
                history::save_record(dir, snapshot->root(), options, scan::ScanControl());
            if (outcome.error) {
                message = "Could not remember this scan: " + *outcome.error;
            } else {
                path = std::move(outcome.path);
                saved = true;
            }
        } catch (...) {
            message = "Could not remember this scan: out of memory";
        }
        // Results are built in locals and swapped in under the lock, so a status read never sees a
        // half-written outcome.
        const std::lock_guard lock(state->mutex);
        state->running = false;
        state->saved = saved;
        state->message.swap(message);
        state->path.swap(path);
    });
    // The worker never ran, so the state is reset here. `started` stays true, so the status
    // reports this failure.
    if (error != 0) {
        const std::lock_guard lock(state_->mutex);
        state_->running = false;
        state_->saved = false;
        state_->message = "Could not remember this scan: " + scan::os_error_text(error);
        return false;
    }
    return true;
}

OutputBuffer HistorySaver::status_json() const {
    bool started = false, running = false, saved = false;
    std::string message, path;
    {
        const std::lock_guard lock(state_->mutex);
        started = state_->started;
        running = state_->running;
        saved = state_->saved;
        message = state_->message;
        path = state_->path;
    }
    if (!started) {
        return null_document();
    }
    OutputBuffer out;
    JsonWriter json(out);
    json.begin_object();
    json.key("running");
    json.boolean(running);
    json.key("outcome");
    if (running) {
        json.null();
    } else {
        json.string(saved ? "saved" : "failed");
    }
    json.key("message");
    json.lossy_string(message);
    json.key("path");
    json.lossy_string(path);
    json.end_object();
    return out;
}

}  // namespace plotmere::bridge
