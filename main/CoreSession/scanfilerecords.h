#pragma once
// The records of scan files: which job the core's worker runs or last ran (a scan, the opening
// of a scan file or an export) and where the snapshot on the map came from.

#include <QString>
#include <cstdint>
#include <optional>

// The worker's current or last job and how it ended.
struct CoreJob {
    enum class Kind { none, scan, open, exportFile, compare };
    enum class Outcome { none, succeeded, failed, cancelled };

    Kind kind = Kind::none;  // none before the first job
    bool running = false;
    Outcome outcome = Outcome::none;  // none while the job runs
    QString target;                   // the file the job works on; empty for a scan

    friend bool operator==(const CoreJob&, const CoreJob&) = default;
};

// Where the snapshot the frames show came from.
struct SnapshotSource {
    enum class Kind { scan, file, stream };

    Kind kind = Kind::scan;
    QString name;                            // a file's path or a stream's name; empty for a scan
    std::optional<std::uint64_t> timestamp;  // when the file says it was written (seconds since 1970)
    QString program;                         // the writer the file names ("ncdu 1.18"), or empty
    QString rootPath;                        // the scanned root path

    // A file's base name ("server.json" for "/home/ann/server.json"); a stream's name as given.
    QString shortName() const;
    // The file's time in local time, "13 Dec 2026, 08:01"; empty without one.
    QString timestampText() const;

    friend bool operator==(const SnapshotSource&, const SnapshotSource&) = default;
};
