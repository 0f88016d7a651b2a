// Scan files: the time and size of exporting a scan (plain and zstd), and the time and peak
// memory of loading an export. Run each load in a process of its own, so its peak is its own.
//
//   plotmere-scanfile-bench export PATH OUTDIR   scans PATH, writes OUTDIR/scan.json and .json.zst
//   plotmere-scanfile-bench load FILE            reads FILE as the core's worker would

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

#include "plotmere/scan/scan.h"
#include "plotmere/scanfile/export_reader.h"
#include "plotmere/scanfile/export_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads ru_maxrss, the highest resident set size this process has reached so far; it never falls,
// so each reading covers everything the process did before it.
long peak_rss_kib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long long file_size(const std::string& path) {
    struct stat st;
    // Returns -1 when stat fails, which the export line then prints as file_bytes=-1.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

int export_bench(const std::string& root, const std::string& folder) {
    using namespace plotmere;
    scan::ScanOptions options;
    options.stop_at_mounts = true;
    const auto started = Clock::now();
    scan::ScanResult result = scan::scan_tree(root, options, scan::ScanControl());
    const double scan_s = seconds_since(started);
    if (auto* error = std::get_if<scan::ScanError>(&result)) {
        std::fprintf(stderr, "%s\n", error->text().c_str());
        return 1;
    }
    const scan::ScanReport& report = std::get<scan::ScanReport>(result);
    // This peak is taken right after the scan and before either export runs, so it reflects the
    // scan alone.
    std::printf("entries=%llu scan_s=%.3f scan_peak_rss_kib=%ld\n",
                static_cast<unsigned long long>(report.entries), scan_s, peak_rss_kib());
    // The one scan report feeds both exports, plain first and then zstd, so their times compare
    // the writer alone; the first failure ends the run and skips the rest.
    for (const bool zstd : {false, true}) {
        const std::string target = folder + (zstd ? "/scan.json.zst" : "/scan.json");
        scanfile::ExportOptions export_options;
        export_options.zstd = zstd;
        export_options.progver = "bench";
        const auto start = Clock::now();
        const auto error =
            scanfile::write_export_file(target, report.root(), export_options, scan::ScanControl());
        const double export_s = seconds_since(start);
        if (error) {
            std::fprintf(stderr, "%s: %s\n", target.c_str(), error->c_str());
            return 1;
        }
        std::printf("export=%s export_s=%.3f file_bytes=%lld\n", zstd ? "zstd" : "plain", export_s,
                    file_size(target));
    }
    return 0;
}

int load_bench(const std::string& file) {
    using namespace plotmere;
    // The peak before loading: in a fresh process this is the start-up footprint that load_s and
    // the final peak are judged against.
    const long baseline = peak_rss_kib();
    const auto started = Clock::now();
    scanfile::LoadResult result = scanfile::read_export_file(file, scan::ScanControl());
    const double load_s = seconds_since(started);
    if (auto* error = std::get_if<scanfile::LoadError>(&result)) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), error->text().c_str());
        return 1;
    }
    // The report is a reference into the result variant, which must stay alive while the figures
    // below are printed.
    const scan::ScanReport& report = std::get<scanfile::LoadedScan>(result).report;
    const long peak = peak_rss_kib();
    const double entries = static_cast<double>(report.entries);
    // bytes_per_entry spreads the whole process peak over the entries, so 102400 KiB over
    // 1,000,000 entries gives 102400 * 1024 / 1000000 = 104.9; tree_bytes_per_entry counts only
    // what the tree reports, and allocated_bytes counts 512-byte blocks.
    std::printf(
        "file=%s entries=%llu load_s=%.3f peak_rss_kib=%ld baseline_rss_kib=%ld bytes_per_entry=%.1f "
        "tree_bytes_per_entry=%.1f apparent_bytes=%llu allocated_bytes=%llu\n",
        file.c_str(), static_cast<unsigned long long>(report.entries), load_s, peak, baseline,
        static_cast<double>(peak) * 1024.0 / entries,
        static_cast<double>(report.tree.memory_bytes()) / entries,
        static_cast<unsigned long long>(report.root().total_bytes()),
        static_cast<unsigned long long>(report.root().total_blocks() * 512));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Only these two exact command-line shapes are accepted; anything else prints the usage and
    // exits with 2, apart from the 1 of a failed scan, export or load.
    if (argc == 4 && std::strcmp(argv[1], "export") == 0) {
        return export_bench(argv[2], argv[3]);
    }
    if (argc == 3 && std::strcmp(argv[1], "load") == 0) {
        return load_bench(argv[2]);
    }
    std::fprintf(stderr, "usage: %s export PATH OUTDIR | load FILE\n", argv[0]);
    return 2;
}
