// How long decoding a large frame takes: 20,000 entries (the largest folder of the benchmark
// fixture) with the layout's 4,000-tile budget, and with a tile for every entry as a worst case.
// Prints the median of several runs.
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "CoreSession/coredecoding.h"

namespace {

std::string entry(int index) {
    const std::string name = "file-" + std::to_string(index) + ".dat";
    return R"({"trail":[3,)" + std::to_string(index) + R"(],"name":")" + name +
           R"(","path":"/home/someone/Projects/big/)" + name +
           R"(","size":"12.5 KiB","folder":false,"complete":true})";
}

std::string frame(int count, int tiles) {
    std::string json =
        R"({"root_path":"/home/someone/Projects","path":"/home/someone/Projects/big","size":"244.1 MiB","can_up":true,"selection":null,"entries":[)";
    for (int i = 0; i < count; ++i) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about a char* + string temporary.
        json += i ? "," : "";
        json += entry(i);
    }
    json += R"(],"tiles":[)";
    for (int i = 0; i < tiles; ++i) {
        json += i ? "," : "";
        json += std::string(R"({"entry":)") + entry(i) + R"(,"x":)" + std::to_string(i % 900) +
                R"(.25,"y":)" + std::to_string(i % 600) +
                R"(.5,"w":4.75,"h":3.125,"depth":1,"aggregate":false})";
    }
    return json + "]}";
}

}  // namespace

namespace {

int measure(int count, int tiles) {
    const std::string json = frame(count, tiles);
    // As the core hands a document over: followed by its NUL and zero padding
    // (PM_STRING_PADDING, as many bytes as the parser reads past the end), so it is read in place.
    constexpr std::size_t padding = simdjson::SIMDJSON_PADDING;
    std::vector<char> padded(json.size() + 1 + padding, '\0');
    std::copy(json.begin(), json.end(), padded.begin());
    const std::string_view text(padded.data(), json.size());
    // As the application decodes (a frame as the core writes it is read in one pass), and the
    // general way alone, which any other document takes.
    std::vector<double> runs;
    std::vector<double> general;
    for (int i = 0; i < 15; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto decoded = decodeCoreText<CoreFrame>(text, 1 + padding);
        const auto middle = std::chrono::steady_clock::now();
        const auto generally = decodeFrameInGeneral(text, 1 + padding);
        const auto end = std::chrono::steady_clock::now();
        if (!decoded || decoded->entries.size() != count || decoded->tiles.size() != tiles || !generally ||
            !(*generally == *decoded)) {
            std::fprintf(stderr, "decoding failed\n");
            return 1;
        }
        runs.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
        general.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
    }
    // The JSON parse alone, for comparison: the rest is building the records.
    std::vector<double> parses;
    simdjson::dom::parser parser;
    for (int i = 0; i < 15; ++i) {
        const auto start = std::chrono::steady_clock::now();
        simdjson::dom::element root;
        if (parser.parse(json.data(), json.size(), true).get(root) != simdjson::SUCCESS) {
            return 1;
        }
        parses.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(runs.begin(), runs.end());
    std::sort(parses.begin(), parses.end());
    std::sort(general.begin(), general.end());
    std::printf(
        "frame of %d entries and %d tiles, %.1f MB: decode median %.2f ms (best %.2f ms); "
        "the general way %.2f ms, its JSON parse alone %.2f ms\n",
        count, tiles, double(json.size()) / 1e6, runs[runs.size() / 2], runs.front(),
        general[general.size() / 2], parses[parses.size() / 2]);
    return 0;
}

}  // namespace

int main() {
    return measure(20000, 4000) + measure(20000, 20000);
}
