#pragma once
// Remembering past scans: after each successful scan of a local folder the model hands its
// snapshot here, and while "Remember past scans" is on the flow has the core save it into the
// history folder (the newest 10 scans of each folder, at most 1 GiB in all) and follows the
// save; a save that fails is said once in the status line and leaves the scan as it was. The
// flow also measures the history folder and forgets it on request, both off the interface
// thread, for the Settings window.
//
// Main thread only. The save runs on the core's own thread and is polled every 100 ms while it
// runs; usage and forgetting run on a pool thread with their own handle on the store, and their
// outcome comes back by a queued call, dropped if the flow is gone.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "CoreSession/coresession.h"
#include "CoreSession/historystore.h"

class PreferenceStore;

class HistoryFlow : public QObject {
    Q_OBJECT
public:
    static constexpr const char* rememberKey = "native.rememberScans";
    static constexpr std::uint32_t keptPerFolder = 10;
    static constexpr std::uint64_t mostBytes = std::uint64_t(1) << 30;

    // Saves through `session` into `store`'s folder; a null store keeps nothing (a throw-away
    // run: the tests, the self-check and the benchmark). The setting is read from `defaults`,
    // on when absent.
    HistoryFlow(CoreSession& session, std::shared_ptr<PreferenceStore> defaults,
                std::shared_ptr<HistoryStore> store, QObject* parent = nullptr);
    ~HistoryFlow() override;

    // "Remember past scans"; saved under "native.rememberScans" at once. Turning it off keeps
    // what is remembered until it is forgotten.
    bool remembering() const { return remembering_; }
    void setRemembering(bool on);

    // Where past scans are kept; none in a throw-away run.
    const std::shared_ptr<HistoryStore>& store() const { return store_; }
    void setStore(std::shared_ptr<HistoryStore> store);

    // --- saving ---
    // The snapshot of `revision` is a successful scan of a local folder: remembered when the
    // setting is on. While a save or a forget runs, the newest such snapshot waits for it.
    void scanSucceeded(std::uint64_t revision);
    // A save is being followed.
    bool saving() const { return saving_; }
    // The record saved for the snapshot of `revision` (bytes); empty when none was.
    QByteArray recordOf(std::uint64_t revision) const;
    // Reads the save's state; the timer calls it while a save runs.
    void poll();

    // --- the history folder, for Settings ---
    // Measures the folder off the interface thread; usageChanged follows. A request while one
    // runs measures again once it ends. After the first request, every save and forget that
    // ends measures again.
    void refreshUsage();
    bool measuring() const { return measuring_; }
    // The last measure; none before the first has come back.
    const std::optional<CoreDecoded<CoreHistoryUsage>>& usage() const { return usage_; }
    // "Past scans use 12.3 MiB · 4 scans of 2 folders", "No past scans remembered",
    // "Measuring past scans…", why they could not be measured, or why the history folder is
    // not used ("Past scans are not used: the history folder '…' is a symbolic link").
    QString usageText() const;

    // Forgets every past scan off the interface thread, then measures again. Does nothing
    // while a save or a forget runs, or without a store.
    void forget();
    bool forgetting() const { return forgetting_; }
    // Whether forget() would act now.
    bool canForget() const { return store_ != nullptr && !saving_ && !forgetting_; }

    // The usage line for a measure that came back.
    static QString usageText(const CoreDecoded<CoreHistoryUsage>& usage);
    // The failure to show for a forget, or none when everything went. A refused history folder
    // reads "Nothing was forgotten or touched: the history folder '…' belongs to another user.".
    static std::optional<QString> forgetFailure(const CoreDecoded<CoreHistoryForgetting>& outcome);

Q_SIGNALS:
    void rememberingChanged();
    void savingChanged();
    void usageChanged();  // the usage or measuring changed
    void forgettingChanged();
    // The line a failed save adds to the status line, once per save.
    void statusMessage(const QString& message);
    // A forget that left something behind, with what to show.
    void forgetFailed(const QString& message);

private:
    void startSave(std::uint64_t revision);
    void saveEnded();
    void usageMeasured(const CoreDecoded<CoreHistoryUsage>& usage);
    void forgetEnded(const CoreDecoded<CoreHistoryForgetting>& outcome);
    // Starts the snapshot that waited, when nothing runs any more.
    void startWaiting();

    CoreSession& session_;
    std::shared_ptr<PreferenceStore> defaults_;
    std::shared_ptr<HistoryStore> store_;
    bool remembering_ = true;
    bool saving_ = false;
    std::optional<std::uint64_t> waiting_;                       // a scanned snapshot waiting to be saved
    std::uint64_t savingRevision_ = 0;                           // the snapshot of the save being followed
    std::optional<std::pair<std::uint64_t, QByteArray>> saved_;  // the last record saved, by revision
    QTimer pollTimer_;
    bool usageWanted_ = false;
    bool measuring_ = false;
    bool measureAgain_ = false;
    std::optional<CoreDecoded<CoreHistoryUsage>> usage_;
    bool forgetting_ = false;
};
