#pragma once
// What a frame adds when the shell asks for more than the map: per entry its item count, its
// kind and whether it matches the active search; for the frame, the snapshot revision, the
// active search and the legend of kinds. Each option adds its keys in a fixed place, so a
// frame without options is byte for byte the plain frame.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "json_writer.h"
#include "plotmere/compare/comparison.h"
#include "plotmere/query/kind_totals.h"
#include "plotmere/query/snapshot_index.h"

namespace plotmere::bridge {

// Frame options: the same values as the PM_FRAME_ constants of the C interface.
inline constexpr std::uint32_t kFrameItems = 1u << 0;     // "items" on every Entry
inline constexpr std::uint32_t kFrameKinds = 1u << 1;     // "kind" on every Entry
inline constexpr std::uint32_t kFrameSearch = 1u << 2;    // "match", "contains_match"; "search" on the frame
inline constexpr std::uint32_t kFrameLegend = 1u << 3;    // "legend" on the frame
inline constexpr std::uint32_t kFrameRevision = 1u << 4;  // "revision" on the frame
inline constexpr std::uint32_t kFrameBytes = 1u << 5;     // "bytes" on every Entry
inline constexpr std::uint32_t kFrameChange = 1u << 6;    // "change" on every Entry and on the frame
inline constexpr std::uint32_t kFrameLinks = 1u << 7;     // "links" on every Entry
inline constexpr std::uint32_t kKnownFrameOptions = kFrameItems | kFrameKinds | kFrameSearch | kFrameLegend |
                                                    kFrameRevision | kFrameBytes | kFrameChange | kFrameLinks;
// The options whose keys ride on every Entry.
inline constexpr std::uint32_t kEntryFrameOptions =
    kFrameItems | kFrameKinds | kFrameSearch | kFrameBytes | kFrameChange | kFrameLinks;

struct FrameExtras {
    std::uint32_t options = 0;
    const query::SnapshotIndex* index = nullptr;       // the snapshot's; null only without one
    const std::vector<std::uint8_t>* marks = nullptr;  // the active search's marks, or null
    std::optional<std::string_view> pattern;           // the active search's pattern
    std::uint64_t revision = 0;
    bool apparent = false;                            // the frame's measure, for "bytes"
    std::optional<query::KindTotals> legend;          // of the viewed folder, under the frame's measure
    const compare::Comparison* comparison = nullptr;  // the comparison in force, or null
    std::optional<query::EntryId> folder;             // the viewed folder, for its "change"

    bool has_entry_keys() const { return (options & kEntryFrameOptions) != 0; }

    // After an Entry's "complete": "items" (entries below a folder, null for anything else),
    // "kind" (null for folders), "match", "contains_match", "bytes" (the exact size in the
    // frame's measure), "change" (a Change, null without a comparison) and "links" (how many
    // names the entry's file has). `id` is none for an aggregate tile, whose keys are null,
    // null, false, false, null, null and null.
    void write_entry_keys(JsonWriter& json, std::optional<query::EntryId> id) const;

    // After the frame's "tiles": "revision", "search" (the pattern or null) and "legend"
    // ({"bytes","size","folder_bytes","kinds":[{"kind","bytes","size"}…]}, every kind in legend
    // order, or null without a snapshot) and "change" (the viewed folder's Change, or null).
    void write_frame_keys(JsonWriter& json) const;

private:
    void write_legend(JsonWriter& json) const;
    void write_change(JsonWriter& json, std::optional<query::EntryId> id) const;
};

}  // namespace plotmere::bridge
