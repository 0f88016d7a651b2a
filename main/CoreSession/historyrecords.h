#pragma once
// The records of past scans kept on disk: how the last save of a scan went, what the history
// folder holds, and what forgetting it removed.

#include <QString>
#include <QStringList>
#include <cstdint>

// The session's last save of a scan into the history folder.
struct CoreHistorySave {
    enum class Outcome { none, saved, failed };

    bool running = false;
    Outcome outcome = Outcome::none;  // none while the save runs
    QString message;                  // "" when saved, else "Could not remember this scan: <reason>"
    QString path;                     // the record written; empty when none

    friend bool operator==(const CoreHistorySave&, const CoreHistorySave&) = default;
};

// What the history folder holds; all zero when it does not exist.
struct CoreHistoryUsage {
    std::uint64_t bytes = 0;
    std::uint64_t records = 0;
    std::uint64_t roots = 0;
    QStringList issues;  // records or folders that could not be read, each named
    QString refused;     // why the history folder was not read ("the history folder '…' is a
                         // symbolic link"); empty when it was

    friend bool operator==(const CoreHistoryUsage&, const CoreHistoryUsage&) = default;
};

// What forgetting the history removed.
struct CoreHistoryForgetting {
    std::uint64_t removed = 0;  // records
    QStringList issues;         // what was left, each named with why
    QString refused;            // why nothing in the history folder was touched; empty when it was used

    friend bool operator==(const CoreHistoryForgetting&, const CoreHistoryForgetting&) = default;
};
