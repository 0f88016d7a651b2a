// plotmere-scan-bench PATH [--threads N] [--repeat K]
// Runs scan_tree K times (no hidden warm-up) and prints the root's totals, the timings and the
// memory:
//   entries=N apparent_bytes=N allocated_bytes=N issues=N
//   scan_s_min=F scan_s_median=F peak_rss_kib=N bytes_per_entry=N tree_bytes_per_entry=N
// bytes_per_entry is the process's peak resident memory (its baseline included) over the
// entries; tree_bytes_per_entry is what the last scan's tree itself holds over the entries.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plotmere/scan/scan.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: plotmere-scan-bench PATH [--threads N] [--repeat K]\n");
    return 2;
}

bool parse_count(const char* text, unsigned long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoul(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    using namespace plotmere::scan;
    std::string path;
    ScanOptions options;
    unsigned long repeat = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        unsigned long value = 0;
        if ((arg == "--threads" || arg == "--repeat") && i + 1 < argc && parse_count(argv[i + 1], value)) {
            if (arg == "--threads") {
                options.threads = static_cast<unsigned>(value);
            } else {
                repeat = std::max(1ul, value);
            }
            ++i;
        } else if (path.empty() && !arg.starts_with("--")) {
            path = arg;
        } else {
            return usage();
        }
    }
    if (path.empty()) {
        return usage();
    }

    std::vector<double> seconds;
    ScanReport last;
    for (unsigned long run = 0; run < repeat; ++run) {
        // Release the previous tree first, outside the timed section: one tree at a time.
        last = ScanReport{};
        const auto start = std::chrono::steady_clock::now();
        ScanResult result = scan_tree(path, options, ScanControl());
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (auto* error = std::get_if<ScanError>(&result)) {
            std::fprintf(stderr, "%s\n", error->text().c_str());
            return 1;
        }
        seconds.push_back(elapsed.count());
        last = std::move(std::get<ScanReport>(result));
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds.size() % 2
                              ? seconds[seconds.size() / 2]
                              : (seconds[seconds.size() / 2 - 1] + seconds[seconds.size() / 2]) / 2;
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const unsigned long long peak_kib = static_cast<unsigned long long>(usage.ru_maxrss);
    const unsigned long long entries = last.entries;
    std::printf("entries=%llu apparent_bytes=%llu allocated_bytes=%llu issues=%zu\n", entries,
                static_cast<unsigned long long>(last.root().total_bytes()),
                static_cast<unsigned long long>(last.root().size(false)), last.issues.size());
    const unsigned long long tree_bytes = last.tree.memory_bytes();
    std::printf(
        "scan_s_min=%.6f scan_s_median=%.6f peak_rss_kib=%llu bytes_per_entry=%llu "
        "tree_bytes_per_entry=%llu\n",
        seconds.front(), median, peak_kib, entries ? peak_kib * 1024ull / entries : 0ull,
        entries ? tree_bytes / entries : 0ull);
    return 0;
}
