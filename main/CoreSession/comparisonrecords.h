#pragma once
// The records of a comparison with an earlier scan: the comparison in force (what it compares
// with and the totals in both measures), the largest changes below one folder, and the scans
// the history folder remembers for a root.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "CoreSession/corerecords.h"

// What a comparison compares with: the baseline export file.
struct ComparisonBaseline {
    QString name;                           // the file's path
    QString rootPath;                       // the root the baseline scanned
    std::optional<std::int64_t> timestamp;  // when it was written (seconds since 1970), if known
    QString program;                        // the writer it names, or empty

    // The file's base name ("server.json" for "/srv/server.json").
    QString shortName() const;
    // The time in local time, British form: "13 Dec 2026, 09:14" (with seconds when
    // `withSeconds`); empty without one.
    QString timestampText(bool withSeconds = false) const;

    friend bool operator==(const ComparisonBaseline&, const ComparisonBaseline&) = default;
};

// The whole tree's change in one measure.
struct ComparisonSummary {
    std::uint64_t then = 0;
    std::uint64_t now = 0;
    std::int64_t change = 0;
    QString text;               // "+5.1 GiB", "no change"
    std::uint64_t changed = 0;  // entries that grew, shrank, are new or are gone
    std::uint64_t fresh = 0;    // of those, new ones
    std::uint64_t gone = 0;     // and gone ones

    friend bool operator==(const ComparisonSummary&, const ComparisonSummary&) = default;
};

// The comparison in force.
struct CoreComparison {
    std::uint64_t revision = 0;  // the snapshot compared
    ComparisonBaseline baseline;
    ComparisonSummary allocated;
    ComparisonSummary apparent;

    friend bool operator==(const CoreComparison&, const CoreComparison&) = default;
};

// The largest changes below one folder, largest absolute change first. Each result is an entry
// with its change (CoreEntry::change, with the sizes then and now as texts); a gone entry has
// an empty trail, its path where it would be under today's root, and no size now.
struct CoreChanges {
    std::uint64_t revision = 0;
    CoreEntry folder;
    std::uint64_t changed = 0;  // every change below, also those not listed
    QList<CoreEntry> results;

    friend bool operator==(const CoreChanges&, const CoreChanges&) = default;
};

// One remembered scan of a root.
struct RememberedScan {
    QByteArray path;             // the record's file
    std::int64_t timestamp = 0;  // when the scan finished, seconds since 1970
    QString rootPath;
    std::uint64_t bytes = 0;  // the record's size on disk

    friend bool operator==(const RememberedScan&, const RememberedScan&) = default;
};

// The remembered scans of one root, newest first, and what could not be read.
struct RememberedScans {
    QList<RememberedScan> records;
    QStringList issues;
    QString refused;  // why the history folder was not read; empty when it was

    friend bool operator==(const RememberedScans&, const RememberedScans&) = default;
};
