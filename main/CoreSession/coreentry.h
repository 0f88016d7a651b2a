#pragma once
// One entry as the core lists it: a child in a frame, a tile's entry, a search result, an action
// target. A plain value decoded from the core's JSON; copying one copies its strings' handles.
//
// The record is an aggregate whose fields are listed in the order of its document, so
// `CoreEntry{trail, name, path, size, folder, complete}` builds one directly.

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "CoreSession/boxed.h"

// How an entry changed since the baseline of the comparison in force (FrameOption::change),
// in the frame's measure; for a listed change (CoreChanges) also its sizes as texts.
struct CoreChange {
    enum class Status { grown, shrunk, same, fresh, gone };  // fresh: new since the baseline

    Status status = Status::same;
    std::optional<std::uint64_t> then{};  // none for a new entry
    std::optional<std::uint64_t> now{};   // none for a gone entry
    std::int64_t change = 0;              // now − then (now for a new entry, −then for a gone one)
    QString text;                         // "+3.2 GiB", "−512.0 MiB", "new", "no change"
    QString thenSize{};                   // listed changes only: the size then and now as texts,
    QString nowSize{};                    // empty when there is none

    friend bool operator==(const CoreChange&, const CoreChange&) = default;
};

// One listed entry of a frame, tile or action target.
struct CoreEntry {
    QList<qint64> trail;  // child indices from the scan root; empty for the root itself
    QString name;
    QString path;
    QString size;  // already formatted by the core
    bool folder = false;
    bool complete = true;  // the entry and everything under it could be read
    // What a frame adds when asked (FrameOption), and what listed entries always carry. Absent
    // when not asked for; aggregate tiles have none of them.
    std::optional<std::uint64_t> items{};  // entries below a folder at any depth
    QString kind{};                        // the file kind's id ("images", …); empty for folders
    bool match = false;                    // the name matches the active search
    bool containsMatch = false;            // an entry below matches the active search
    std::optional<std::uint64_t> bytes{};  // the exact size in the frame's measure
    Boxed<CoreChange> change{};            // FrameOption::change, and every listed change
    // How many names the entry's file has (its hard links; 1 for folders): FrameOption::links,
    // and every found entry (largest files, search results).
    std::optional<std::uint64_t> links{};
    // Found entries only: the entry's number in its snapshot, and whether its path was too long
    // to carry whole. A shortened entry has no trail (it is empty) and a path of "…/" and its
    // last components; it is shown by its number (CoreSession::showEntryNumbered), and no action
    // can take it.
    std::optional<std::uint64_t> id{};
    bool shortened = false;

    // size + " – " + path + " · " + ("folder" | "file") [+ " · partial"] [+ " · " + the names
    // mark]: the tooltip and accessibility label of the entry. With a change, " · " + its text
    // follows, and " since " + `since` when that is not empty ("… · +3.2 GiB since 13 Dec 2026,
    // 09:14").
    QString label(const QString& since = {}) const;

    friend bool operator==(const CoreEntry&, const CoreEntry&) = default;
};

// What marks one name of a file that has several ("one of 3 names"), empty for a file with one
// name or an unknown count. The apparent measure counts every name of such a file, so lists
// show it once per name; the mark says they are one file.
QString namesMark(std::optional<std::uint64_t> links);
