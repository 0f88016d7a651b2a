// plotmere-compare-bench FIXTURE [--every K]
// What comparing two large scans costs, against one scan of the same tree. Scans FIXTURE
// through the C interface, exports the snapshot, and writes a baseline from that export with
// every K-th entry changed (default 250: a few thousand in a million): sizes grown or shrunk,
// names changed (one entry gone and one new). Then prints:
//   scan: entries=N scan_s=F                     (pm_start to the end of the scan)
//   load_s=F index_s=F compare_s=F ranked_ms=F comparison_bytes_per_entry=F changed=N gone=N
//       (the library alone: reading the baseline file, numbering today's tree, the comparison,
//        the 100 largest changes below the root; the comparison's own memory over the entries)
//   compare_job_s=F                              (pm_compare_start to the end of the job: read and compare)
//   root_frame_ms=F root_plain_frame_ms=F root_next_frame_ms=F
//       (the first frame of change of the root, the plain frame after it, and the next frame of change)
//   wide_folder=PATH children=N wide_frame_ms=F wide_plain_frame_ms=F wide_next_frame_ms=F
// Timings are wall times on whatever else the machine runs.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <variant>

#include "plotmere.h"
#include "plotmere/compare/comparison.h"
#include "plotmere/query/snapshot_index.h"
#include "plotmere/scanfile/export_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string take(char* text) {
    std::string copy = text ? text : "";
    pm_string_free(text);
    return copy;
}

std::string wait_for_job(pm_session* session) {
    std::string status;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        status = take(pm_status_json(session));
    } while (status.find("\"running\":false") == std::string::npos);
    return status;
}

// The export text with every `every`-th entry changed: alternately its size doubled, its size
// halved, and its name changed.
std::string changed_baseline(const std::string& text, std::size_t every) {
    std::string out;
    out.reserve(text.size() + text.size() / 100);
    std::size_t at = 0;
    std::size_t entry = 0;
    const std::string name_key = "{\"name\":\"";
    while (true) {
        const std::size_t next = text.find(name_key, at);
        if (next == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        const std::size_t name_end = text.find('"', next + name_key.size());
        out.append(text, at, name_end - at);
        at = name_end;
        ++entry;
        if (entry < 2 || entry % every != 0 || text[name_end - 1] == '\\') {
            continue;
        }
        switch ((entry / every) % 3) {
            case 0:
                out += "~";  // renamed: gone then, new now
                break;
            default:
                // Both sizes: grown (doubled, and one more) or shrunk (halved).
                for (const char* key : {"\"asize\":", "\"dsize\":"}) {
                    const std::size_t size_key = text.find(key, at);
                    const std::size_t object_end = text.find('}', at);
                    if (size_key == std::string::npos || size_key > object_end) {
                        continue;
                    }
                    const std::size_t digits = size_key + 8;
                    std::size_t end = digits;
                    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
                        ++end;
                    }
                    const unsigned long long size = std::strtoull(text.c_str() + digits, nullptr, 10);
                    out.append(text, at, digits - at);
                    out += std::to_string((entry / every) % 3 == 1 ? size * 2 + 1 : size / 2);
                    at = end;
                }
        }
    }
    return out;
}

double frame_ms(pm_session* session, std::uint32_t options) {
    const auto started = Clock::now();
    char* text = pm_frame_with_options_json(session, false, 1000, 650, 36, options);
    const double elapsed = seconds_since(started) * 1e3;
    if (text == nullptr) {
        std::fprintf(stderr, "frame failed\n");
        std::exit(1);
    }
    pm_string_free(text);
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace plotmere;
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--every")) {
        std::fprintf(stderr, "usage: plotmere-compare-bench FIXTURE [--every K]\n");
        return 2;
    }
    const std::size_t every = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 250;
    char folder[] = "/tmp/plotmere-compare-bench-XXXXXX";
    if (every < 2 || ::mkdtemp(folder) == nullptr) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const std::string today_file = std::string(folder) + "/today.json";
    const std::string baseline_file = std::string(folder) + "/baseline.json";

    pm_session* session = pm_create();
    const auto scan_started = Clock::now();
    if (session == nullptr || !pm_start(session, argv[1])) {
        std::fprintf(stderr, "could not start the scan\n");
        return 1;
    }
    std::string status = wait_for_job(session);
    const double scan_s = seconds_since(scan_started);
    if (status.find("\"revision\":1,") == std::string::npos) {
        std::fprintf(stderr, "scan failed: %s\n", status.c_str());
        return 1;
    }
    const auto entries_at = status.find("\"entries\":");
    std::printf("scan: entries=%s scan_s=%.3f\n",
                status.substr(entries_at + 10, status.find(',', entries_at) - entries_at - 10).c_str(),
                scan_s);

    if (!pm_export_start(session, today_file.c_str(), 0) ||
        wait_for_job(session).find("\"message\":\"Exported") == std::string::npos) {
        std::fprintf(stderr, "export failed\n");
        return 1;
    }
    {
        std::ifstream in(today_file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::ofstream(baseline_file, std::ios::binary) << changed_baseline(text.str(), every);
    }

    // The library alone.
    const scan::ScanControl control;
    auto started = Clock::now();
    scanfile::LoadResult baseline = scanfile::read_export_file(baseline_file, control);
    const double load_s = seconds_since(started);
    scanfile::LoadResult today = scanfile::read_export_file(today_file, control);
    if (!std::holds_alternative<scanfile::LoadedScan>(baseline) ||
        !std::holds_alternative<scanfile::LoadedScan>(today)) {
        std::fprintf(stderr, "cannot read the exports back\n");
        return 1;
    }
    const scan::Node today_root = std::get<scanfile::LoadedScan>(today).report.root();
    started = Clock::now();
    const std::optional<query::SnapshotIndex> index = query::SnapshotIndex::build(today_root);
    const double index_s = seconds_since(started);
    started = Clock::now();
    const compare::Comparison comparison =
        compare::Comparison::build(*index, std::get<scanfile::LoadedScan>(baseline).report.root());
    const double compare_s = seconds_since(started);
    started = Clock::now();
    const compare::ChangeList ranked =
        compare::ranked_changes(comparison, *index, 0, false, std::size_t{100});
    const double ranked_ms = seconds_since(started) * 1e3;
    std::uint64_t gone_bytes = 0;
    for (const compare::GoneEntry& gone : comparison.gone()) {
        gone_bytes += sizeof gone + (gone.name.size() > 15 ? gone.name.size() + 1 : 0);
    }
    std::printf(
        "load_s=%.3f index_s=%.3f compare_s=%.3f ranked_ms=%.3f comparison_bytes_per_entry=%.1f changed=%llu "
        "gone=%zu\n",
        load_s, index_s, compare_s, ranked_ms,
        (17.0 * static_cast<double>(comparison.size()) + static_cast<double>(gone_bytes)) /
            static_cast<double>(comparison.size()),
        static_cast<unsigned long long>(ranked.changed), comparison.gone().size());

    // The widest folder, for the second frame.
    query::EntryId widest = 0;
    for (query::EntryId id = 0; id < index->size(); ++id) {
        if (index->children(id).size() > index->children(widest).size()) {
            widest = id;
        }
    }
    std::string trail = "[";
    for (const std::uint64_t step : index->trail(widest)) {
        if (trail.size() > 1) {
            trail += ',';
        }
        trail += std::to_string(step);
    }
    trail += "]";

    // Through the C interface, as the application does it.
    started = Clock::now();
    if (!pm_compare_start(session, baseline_file.c_str())) {
        std::fprintf(stderr, "compare refused\n");
        return 1;
    }
    status = wait_for_job(session);
    std::printf("compare_job_s=%.3f\n", seconds_since(started));
    if (take(pm_comparison_json(session)) == "null") {
        std::fprintf(stderr, "compare failed: %s\n", status.c_str());
        return 1;
    }
    const std::uint32_t options = PM_FRAME_CHANGE | PM_FRAME_BYTES | PM_FRAME_REVISION;
    const double root_frame = frame_ms(session, options);
    const double root_plain = frame_ms(session, 0);
    std::printf("root_frame_ms=%.3f root_plain_frame_ms=%.3f root_next_frame_ms=%.3f\n", root_frame,
                root_plain, frame_ms(session, options));
    if (!pm_navigate(session, PM_NAVIGATE_OPEN, trail.c_str())) {
        std::fprintf(stderr, "cannot open the widest folder\n");
        return 1;
    }
    const double wide_frame = frame_ms(session, options);
    const double wide_plain = frame_ms(session, 0);
    std::printf(
        "wide_folder=%s children=%zu wide_frame_ms=%.3f wide_plain_frame_ms=%.3f wide_next_frame_ms=%.3f\n",
        index->path(widest).c_str(), index->children(widest).size(), wide_frame, wide_plain,
        frame_ms(session, options));

    pm_destroy(session);
    std::remove(today_file.c_str());
    std::remove(baseline_file.c_str());
    ::rmdir(folder);
    return 0;
}
