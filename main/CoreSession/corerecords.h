#pragma once
// The core's documents as the shell holds them: plain values decoded from the core's JSON
// (status, frame with its entries and tiles, action target with its chain). Records never refer
// back to the core; copying one is cheap because the lists are implicitly shared.
//
// Every record is an aggregate whose fields are listed in the order of its document.

#include <QList>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <iterator>
#include <optional>

#include "CoreSession/coreentries.h"
#include "CoreSession/coreentry.h"

// The status document: whether a scan runs, the snapshot revision, the progress counter and the
// core's status line.
struct CoreStatus {
    bool running = false;
    std::uint64_t revision = 0;  // number of successful scans; changes exactly with a new snapshot
    std::uint64_t entries = 0;   // entries visited by the current or last scan
    QString message;

    friend bool operator==(const CoreStatus&, const CoreStatus&) = default;
};

// The file kinds, by their ids in legend order. Folders have none.
inline constexpr const char* coreKindIds[] = {"images", "video",    "audio",    "archives", "documents",
                                              "code",   "binaries", "packages", "system",   "other"};
inline constexpr int coreKindCount = int(std::size(coreKindIds));
// The index of a kind id in coreKindIds, or -1.
int coreKindIndex(QStringView kind);
// What a user reads for a kind: "Images", "Archives and disk images", …
QString coreKindName(int index);

// One rectangle of the map, in the map view's coordinates.
struct CoreTile {
    CoreEntry entry;  // for an aggregate tile: the group of small entries of one folder
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    qint64 depth = 0;
    bool aggregate = false;

    QRectF rect() const { return QRectF(x, y, w, h); }

    friend bool operator==(const CoreTile&, const CoreTile&) = default;
};

// What the viewed folder holds by kind (FrameOption::legend).
struct CoreLegendKind {
    QString kind;
    std::uint64_t bytes = 0;
    QString size;

    friend bool operator==(const CoreLegendKind&, const CoreLegendKind&) = default;
};
struct CoreLegend {
    std::uint64_t bytes = 0;  // the whole folder: its folders' own space plus every kind
    QString size;
    std::uint64_t folderBytes = 0;
    QList<CoreLegendKind> kinds;  // every kind, in legend order

    friend bool operator==(const CoreLegend&, const CoreLegend&) = default;
};

// One laid-out view of the map.
struct CoreFrame {
    QString rootPath;
    QString path;  // the viewed folder
    QString size;
    bool canUp = false;
    std::optional<CoreEntry> selection;
    CoreEntries entries;                      // every child of the viewed folder, in the core's order
    QList<CoreTile> tiles;                    // in drawing order
    std::optional<std::uint64_t> revision{};  // FrameOption::revision
    std::optional<QString> search{};          // FrameOption::search: the active pattern
    std::optional<CoreLegend> legend{};       // FrameOption::legend
    std::optional<CoreChange> change{};       // FrameOption::change: the viewed folder's
    // Not the core's: what the model says the comparison in force compares with, for labels
    // ("13 Dec 2026, 09:14"); empty without one.
    QString changeSince{};

    // Empty texts, canUp false, no selection, no entries, no tiles: the frame before the first
    // successful fetch.
    static const CoreFrame& empty();

    friend bool operator==(const CoreFrame&, const CoreFrame&) = default;
};

// The answer to a search by name over the whole snapshot.
struct CoreSearch {
    std::uint64_t revision = 0;
    QString pattern;
    bool glob = false;
    bool caseSensitive = false;
    std::uint64_t matches = 0;  // every match, also those not listed
    std::uint64_t bytes = 0;    // the space the matches take together
    QString size;
    QList<CoreEntry> results;  // the largest matches, largest first

    friend bool operator==(const CoreSearch&, const CoreSearch&) = default;
};

// The largest files below one folder.
struct CoreLargestFiles {
    std::uint64_t revision = 0;
    CoreEntry folder;
    std::uint64_t fileCount = 0;  // every file below, also those not listed
    QList<CoreEntry> results;     // largest first

    friend bool operator==(const CoreLargestFiles&, const CoreLargestFiles&) = default;
};

// Device and inode of an item as the scan recorded them.
struct ScannedIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const ScannedIdentity&, const ScannedIdentity&) = default;
};

// One node of an action target's chain, from the scan root down to the entry.
struct ActionNode {
    QString path;
    std::optional<ScannedIdentity> identity;  // none when the scan could not read it
    bool folder = false;
    bool symlink = false;
    bool regular = false;  // a file-kind entry: regular file or symbolic link
    bool skippedMount = false;

    friend bool operator==(const ActionNode&, const ActionNode&) = default;
};

// Everything needed to act on one entry safely.
struct ActionTarget {
    std::uint64_t revision = 0;  // the snapshot revision the core answered from
    QString rootPath;
    CoreEntry entry;
    QList<ActionNode> chain;  // scan root first, the entry itself last

    // Whether the entry may be moved to the Trash: not the scan root; one chain node per trail
    // step plus the root; every node has an identity and none is a skipped mount; every node
    // above the entry is a real folder (not a link); the entry is a folder, file or link.
    bool canTrash() const;

    friend bool operator==(const ActionTarget&, const ActionTarget&) = default;
};
