#include "plotmere/map/layout.h"

#include <algorithm>
#include <string_view>

#include "item_buffers.h"
#include "plotmere/scan/path_text.h"
#include "plotmere/scan/saturating.h"
#include "size_order.h"

namespace plotmere::map {
namespace {

// Siblings' sizes can add up past 2^64 - 1 (each may be up to that), so every sum here
// saturates: that keeps the split sane and both groups non-empty.
using scan::saturating_add;

std::string tile_name(scan::Node node) {
    const auto component = scan::last_component(node.name());
    return component ? scan::lossy_utf8(*component) : std::string();
}

// The state of one layout run. Item lists of every folder being laid out live in one buffer
// as a stack of ranges addressed by index (a nested folder appends its items beyond every
// active range and removes them when done), so the recursion never copies item lists and
// allocates only while the buffer grows. `spare` holds group B during a split and serves as
// the sort's scratch space; neither use outlives the call. `trail` is the trail of the folder
// being laid out; each tile takes its own copy.
class Run {
public:
    Run(const Trail& trail, bool apparent, float header_height, std::vector<Tile>& tiles)
        : trail_(trail),
          apparent_(apparent),
          header_height_(header_height),
          tiles_(tiles),
          items_(buffers_.items),
          spare_(buffers_.spare) {}

    void children(scan::Node folder, Rect rect, unsigned depth) {
        if (depth > kMaximumDepth) {
            return;
        }
        if (!(rect.w > kMinimumSide && rect.h > kMinimumSide)) {
            return;
        }
        const auto kids = folder.children();
        const std::size_t lo = items_.size();
        for (std::size_t i = 0; i < kids.size(); ++i) {
            const std::uint64_t size = kids[i].size(apparent_);
            if (size != 0) {
                items_.emplace_back(i, size);
            }
        }
        const std::size_t hi = items_.size();
        detail::sort_in_size_order(std::span<Item>(items_).subspan(lo, hi - lo), spare_);
        partition(folder, lo, hi, rect, depth);
        items_.resize(lo);
    }

    // Lays out items already in size order; every size must be non-zero and every index a
    // valid child index of `folder`.
    void partition_items(scan::Node folder, std::span<const Item> items, Rect rect, unsigned depth) {
        items_.assign(items.begin(), items.end());
        partition(folder, 0, items_.size(), rect, depth);
        items_.clear();
    }

private:
    void partition(scan::Node folder, std::size_t lo, std::size_t hi, Rect rect, unsigned depth) {
        if (lo == hi) {
            return;
        }
        if (!(rect.w > kMinimumSide && rect.h > kMinimumSide)) {
            return;
        }
        if (hi - lo == 1) {
            place_one(folder, items_[lo], rect, depth);
            return;
        }
        if (rect.w < kAggregationSide || rect.h < kAggregationSide || tiles_.size() >= kTileBudget) {
            aggregate(lo, hi, rect, depth);
            return;
        }

        // Greedy two-way split in size order: each item joins the lighter group (A on a tie).
        // A's items are compacted in place (never past the item being read); B's wait in the
        // scratch buffer and follow them, so both groups keep their order.
        std::uint64_t sum_a = 0, sum_b = 0;
        std::size_t end_a = lo;
        spare_.clear();
        for (std::size_t k = lo; k < hi; ++k) {
            const Item item = items_[k];
            if (sum_a <= sum_b) {
                items_[end_a++] = item;
                sum_a = saturating_add(sum_a, item.second);
            } else {
                spare_.push_back(item);
                sum_b = saturating_add(sum_b, item.second);
            }
        }
        std::copy(spare_.begin(), spare_.end(), items_.begin() + static_cast<std::ptrdiff_t>(end_a));

        const auto ratio = static_cast<float>(static_cast<double>(sum_a) /
                                              (static_cast<double>(sum_a) + static_cast<double>(sum_b)));
        Rect a = rect, b = rect;
        if (rect.w > rect.h) {
            const float wr = rect.w * ratio;
            a.w = wr;
            b.x = rect.x + wr;
            b.w = rect.w - wr;
        } else {
            const float hr = rect.h * ratio;
            a.h = hr;
            b.y = rect.y + hr;
            b.h = rect.h - hr;
        }
        partition(folder, lo, end_a, a, depth);
        partition(folder, end_a, hi, b, depth);
    }

    void place_one(scan::Node folder, Item item, Rect rect, unsigned depth) {
        const scan::Node child = folder.children()[item.first];
        trail_.push_back(item.first);
        tiles_.push_back(Tile{trail_, tile_name(child), rect, item.second, depth, child.is_dir(), false});
        if (rect.w > kNestingWidth && rect.h > header_height_ + kNestingHeightMargin && child.is_dir()) {
            const Rect nested{rect.x + kInset, rect.y + header_height_, rect.w - 2 * kInset,
                              rect.h - header_height_ - kInset};
            children(child, nested, depth + 1);
        }
        trail_.pop_back();
    }

    void aggregate(std::size_t lo, std::size_t hi, Rect rect, unsigned depth) {
        std::uint64_t sum = 0;
        for (std::size_t k = lo; k < hi; ++k) {
            sum = saturating_add(sum, items_[k].second);
        }
        tiles_.push_back(
            Tile{trail_, std::to_string(hi - lo) + " smaller items", rect, sum, depth, false, true});
    }

    Trail trail_;
    bool apparent_;
    float header_height_;
    std::vector<Tile>& tiles_;
    detail::ItemBuffers buffers_;
    std::vector<Item>& items_;
    std::vector<Item>& spare_;
};

}  // namespace

std::vector<Tile> layout(scan::Node root, const Trail& view, Rect rect, bool apparent, float header_height) {
    scan::Node node = root;
    for (const std::uint64_t index : view) {
        const auto kids = node.children();
        if (index >= kids.size()) {
            return {};
        }
        node = kids[index];
    }
    std::vector<Tile> tiles;
    if (node.is_dir()) {
        // One allocation for the common case instead of a chain of doublings; the budget
        // bounds it, and nested folders may still grow the list beyond it.
        tiles.reserve(std::min(node.children().size(), kTileBudget + 64));
        Run(view, apparent, header_height, tiles).children(node, rect, 0);
    } else if (const std::uint64_t size = node.size(apparent); size != 0) {
        tiles.push_back(Tile{view, tile_name(node), rect, size, 0, false, false});
    }
    return tiles;
}

void children(scan::Node folder, const Trail& trail, Rect rect, unsigned depth, bool apparent,
              float header_height, std::vector<Tile>& tiles) {
    Run(trail, apparent, header_height, tiles).children(folder, rect, depth);
}

void partition(scan::Node folder, const Trail& trail, std::span<const Item> items, Rect rect, unsigned depth,
               bool apparent, float header_height, std::vector<Tile>& tiles) {
    // Items that name no child, or have no size, can get no tile; a zero-size item would also
    // keep the greedy split from shrinking its group.
    const std::size_t count = folder.children().size();
    std::vector<Item> usable;
    usable.reserve(items.size());
    for (const Item& item : items) {
        if (item.first < count && item.second != 0) {
            usable.push_back(item);
        }
    }
    Run(trail, apparent, header_height, tiles).partition_items(folder, usable, rect, depth);
}

std::vector<std::size_t> ordered_children(scan::Node folder, bool apparent) {
    const auto kids = folder.children();
    detail::ItemBuffers buffers;
    std::vector<Item>& items = buffers.items;
    items.reserve(kids.size());
    for (std::size_t i = 0; i < kids.size(); ++i) {
        items.emplace_back(i, kids[i].size(apparent));
    }
    detail::sort_in_size_order(items, buffers.spare);
    std::vector<std::size_t> order;
    order.reserve(items.size());
    for (const Item& item : items) {
        order.push_back(item.first);
    }
    return order;
}

}  // namespace plotmere::map
