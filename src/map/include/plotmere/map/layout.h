#pragma once
// The storage map's treemap layout: a deterministic pure function of the tree, the viewed
// folder, the rectangle, the size measure and the header height. Coordinates are 32-bit floats
// in the caller's drawing units with y growing downward.

#include "plotmere/scan/node.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plotmere::map {

// Child indices leading from the snapshot's root to an entry; empty = the root.
using Trail = std::vector<std::uint64_t>;

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Tile {
    Trail trail;       // aggregate tiles carry the trail of the folder they lie in
    std::string name;  // valid UTF-8; an aggregate's label ("N smaller items")
    Rect rect;
    std::uint64_t size = 0;
    unsigned depth = 0;
    bool folder = false;
    bool aggregate = false;
};

inline constexpr float kMinimumSide = 1;
inline constexpr float kAggregationSide = 12;
inline constexpr std::size_t kTileBudget = 4000;
inline constexpr float kNestingWidth = 36;
inline constexpr float kNestingHeightMargin = 19;
inline constexpr float kInset = 3;
inline constexpr unsigned kMaximumDepth = 64;

// An item to place: (child index, size).
using Item = std::pair<std::size_t, std::uint64_t>;

std::vector<Tile> layout(const scan::Node& root, const Trail& view, Rect rect, bool apparent,
                         float header_height);

void children(const scan::Node& folder, const Trail& trail, Rect rect, unsigned depth, bool apparent,
              float header_height, std::vector<Tile>& tiles);

void partition(const scan::Node& folder, const Trail& trail, const std::vector<Item>& items, Rect rect,
               unsigned depth, bool apparent, float header_height, std::vector<Tile>& tiles);

// Every child index of `folder`, zero-size ones included: larger size first, equal sizes in
// ascending index order.
std::vector<std::size_t> ordered_children(const scan::Node& folder, bool apparent);

// "0 B" … "1023 B", then one decimal (ties to even) and KiB, MiB, GiB, TiB or PiB.
std::string size_label(std::uint64_t bytes);

}  // namespace plotmere::map
