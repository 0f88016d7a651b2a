#pragma once
// The storage map's treemap layout: a deterministic pure function of the tree, the viewed
// folder, the rectangle, the size measure and the header height (equal inputs give equal tiles
// in equal order). Coordinates are 32-bit floats in the caller's drawing units with y growing
// downward, so a folder's header band lies at the top of its tile. Every coordinate is computed
// in 32-bit float arithmetic so that all callers (and every platform) agree bit for bit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "plotmere/scan/node.h"

namespace plotmere::map {

// Child indices leading from the snapshot's root to an entry; empty = the root.
using Trail = std::vector<std::uint64_t>;

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Tile {
    Trail trail;       // aggregate tiles carry the trail of the folder they lie in
    std::string name;  // valid UTF-8 (last path component, or empty); an aggregate's label
    Rect rect;
    std::uint64_t size = 0;  // bytes under the chosen measure; an aggregate's is its items' sum
    unsigned depth = 0;      // 0 in the view rectangle, +1 per enclosing folder tile
    bool folder = false;
    bool aggregate = false;  // stands for two or more entries that got no room of their own
};

// A rectangle whose width or height is this or less receives nothing.
inline constexpr float kMinimumSide = 1;
// Two or more items in a rectangle narrower or lower than this become one aggregate tile.
inline constexpr float kAggregationSide = 12;
// Once the list holds this many tiles, every further group of two or more items is aggregated.
// It is checked only where a group would be split, so a frame can exceed it by the tiles of
// splits already under way.
inline constexpr std::size_t kTileBudget = 4000;
// A folder tile shows its children only when wider than this...
inline constexpr float kNestingWidth = 36;
// ...and higher than the header height plus this.
inline constexpr float kNestingHeightMargin = 19;
// Left, right and bottom margin of a folder's nested rectangle (the top one is the header).
inline constexpr float kInset = 3;
// Folders nested deeper than this are not laid out, so no tile has a greater depth.
inline constexpr unsigned kMaximumDepth = 64;

// An item to place: (child index, size under the chosen measure).
using Item = std::pair<std::size_t, std::uint64_t>;

// Lays out the folder reached by following `view` from `root` into `rect`. Returns no tiles
// when an index of `view` is out of range. When the node reached is not a folder, returns one
// tile covering `rect` (none when its size is 0). Tiles come depth first: a folder's tile
// directly precedes the tiles nested in it.
std::vector<Tile> layout(scan::Node root, const Trail& view, Rect rect, bool apparent, float header_height);

// Lays out the non-zero children of `folder` (whose trail is `trail`) into `rect` at `depth`,
// appending to `tiles`. Does nothing beyond the maximum depth or in a rectangle with a side of
// 1 or less.
void children(scan::Node folder, const Trail& trail, Rect rect, unsigned depth, bool apparent,
              float header_height, std::vector<Tile>& tiles);

// Divides `rect` among `items` (children of `folder`, already in size order; each index must
// be a valid child index), appending to `tiles`. The tile budget counts every tile in `tiles`,
// including those present before the call.
void partition(scan::Node folder, const Trail& trail, std::span<const Item> items, Rect rect, unsigned depth,
               bool apparent, float header_height, std::vector<Tile>& tiles);

// Every child index of `folder`, zero-size ones included: larger size first, equal sizes in
// ascending index order.
std::vector<std::size_t> ordered_children(scan::Node folder, bool apparent);

// "0 B" … "1023 B", then the size with exactly one decimal (correctly rounded, ties to even)
// and "KiB", "MiB", "GiB", "TiB" or "PiB". The unit is chosen before rounding, so 1048575
// gives "1024.0 KiB"; PiB is the largest unit.
std::string size_label(std::uint64_t bytes);

}  // namespace plotmere::map
