// Prints how long the layout takes for large folders: a flat folder of 20,000 files (the
// widest folder the frame benchmark uses), a ten times wider one and a nested tree, at the
// frame benchmark's sizes (900 x 650 and 1000 x 650, header 36), both measures. Figures only; nothing
// asserted.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "plotmere/map/layout.h"
#include "tree_outline.h"

namespace {

using plotmere::scan::EntryType;
using plotmere::testing::EntryOutline;

EntryOutline make_file(std::string name, std::uint64_t bytes) {
    return EntryOutline{std::move(name), EntryType::File, bytes, (bytes + 511) / 512, {}};
}

EntryOutline make_dir(std::string name, std::vector<EntryOutline> kids) {
    return EntryOutline{std::move(name), EntryType::Dir, 0, 0, std::move(kids)};
}

EntryOutline wide_folder(std::mt19937_64& rng, std::size_t count) {
    std::vector<EntryOutline> files;
    files.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        files.push_back(make_file("file-" + std::to_string(i) + ".dat", 1 + rng() % 200000));
    }
    return make_dir("/bench", std::move(files));
}

EntryOutline nested_tree(std::mt19937_64& rng, int depth) {
    std::vector<EntryOutline> kids;
    const int count = depth == 0 ? 40 : 25;
    for (int i = 0; i < count; ++i) {
        if (depth < 3 && i % 5 == 0) {
            kids.push_back(nested_tree(rng, depth + 1));
            kids.back().name = "dir-" + std::to_string(i);
        } else {
            kids.push_back(make_file("f-" + std::to_string(i), 1 + rng() % 5000000));
        }
    }
    return make_dir("/tree", std::move(kids));
}

void run(const char* label, const EntryOutline& outline) {
    const plotmere::scan::Tree tree = plotmere::testing::build_tree(outline);
    const plotmere::scan::Node root = tree.root();
    std::vector<double> ms;
    std::size_t tile_count = 0;
    for (int i = 0; i < 40; ++i) {
        const plotmere::map::Rect rect{0, 0, i % 2 == 0 ? 900.0f : 1000.0f, 650};
        const auto start = std::chrono::steady_clock::now();
        const auto tiles = plotmere::map::layout(root, {}, rect, i % 4 < 2, 36);
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        tile_count = tiles.size();
    }
    std::sort(ms.begin(), ms.end());
    // The minimum is the figure least disturbed by other work on the machine.
    std::printf("%-28s min %.3f ms  median %.3f ms  max %.3f ms  tiles %zu\n", label, ms.front(),
                (ms[19] + ms[20]) / 2, ms.back(), tile_count);
}

}  // namespace

int main() {
    std::mt19937_64 rng(42);
    run("wide folder (20,000 files)", wide_folder(rng, 20000));
    run("wide folder (200,000 files)", wide_folder(rng, 200000));
    run("nested tree", nested_tree(rng, 0));
    return 0;
}
