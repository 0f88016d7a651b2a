// plotmere-frame-bench FIXTURE
// Scans FIXTURE through the C interface, zooms into the largest folder directly below it and
// times pm_frame_json twelve times at alternating sizes 900x650 and 1000x650 (header 36):
//   folder=PATH entries=N measure=allocated
//   frame_ms_median=F frame_ms_max=F json_bytes=N tiles=N
//   cpu_ms_median=F cpu_ms_max=F page_faults_per_frame=N   (this thread's CPU time; the machine may be
//   shared) first_frame_ms=F first_frame_cpu_ms=F first_frame_page_faults=N   (the first frame after the
//   zoom)

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "plotmere.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of the calling thread alone, in milliseconds, so time this thread spends waiting while
// the machine runs other work is left out of the figure.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Minor and major page faults of the calling thread only; RUSAGE_THREAD limits the count to this
// thread.
long thread_page_faults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Copies a reply and frees it with pm_string_free; a null reply becomes an empty string, so the
// searches that follow simply find nothing.
std::string take(char* text) {
    std::string copy = text ? text : "";
    pm_string_free(text);
    return copy;
}

// Counts non-overlapping occurrences, resuming after each match: "aaaa" with "aa" gives 2, not 3.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

// The trail of the first folder among a frame's entries: entries come largest first.
std::string largest_folder_trail(const std::string& frame, std::string& path) {
    // The search stops at the tiles array: each tile embeds an entry with its own trail, and those
    // must not be picked.
    const auto entries = frame.find("\"entries\":[");
    const auto tiles = frame.find("],\"tiles\":[");
    for (auto at = frame.find("{\"trail\":[", entries); at != std::string::npos && at < tiles;
         at = frame.find("{\"trail\":[", at + 1)) {
        // An entry's fields end at "complete", so a folder flag found beyond it belongs to a later
        // entry.
        const auto end = frame.find("\"complete\":", at);
        const auto folder = frame.find(",\"folder\":true,", at);
        if (folder != std::string::npos && folder < end) {
            // The offset 9 skips the nine characters of `,"path":"`, leaving the start of the path
            // text.
            const auto path_at = frame.find(",\"path\":\"", at) + 9;
            path = frame.substr(path_at, frame.find("\",\"size\":", path_at) - path_at);
            // Starts after the nine characters of `{"trail":` and runs through the closing bracket
            // (length is bracket position minus at minus 8), so the result keeps its brackets,
            // e.g. "[3,7]".
            return frame.substr(at + 9, frame.find(']', at) - at - 8);
        }
    }
    // Empty when no entry is a folder; main then reports that there is no folder to zoom into.
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plotmere-frame-bench FIXTURE\n");
        return 2;
    }
    pm_session* session = pm_create();
    if (session == nullptr || !pm_start(session, argv[1])) {
        std::fprintf(stderr, "could not start the scan\n");
        return 1;
    }
    std::string status;
    // Polls every 5 ms until the status reports that no job is running.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        status = take(pm_status_json(session));
    } while (status.find("\"running\":false") == std::string::npos);
    // The trailing comma keeps a revision such as 10 or 11 from matching revision 1.
    if (status.find("\"revision\":1,") == std::string::npos) {
        std::fprintf(stderr, "scan failed: %s\n", status.c_str());
        return 1;
    }
    std::printf("scan: %s\n", status.c_str());

    const bool apparent = false;
    const float header = 36;
    std::string folder_path;
    // This root frame, at 900x650, serves only to find the largest folder; it is not timed.
    const std::string trail =
        largest_folder_trail(take(pm_frame_json(session, apparent, 900, 650, header)), folder_path);
    if (trail.empty() || !pm_navigate(session, 1, trail.c_str())) {
        std::fprintf(stderr, "no folder to zoom into\n");
        return 1;
    }

    std::vector<double> times;
    std::vector<double> cpu_times;
    long faults = 0;
    long first_faults = 0;
    std::string frame;
    for (int call = 0; call < 12; ++call) {
        // Even calls ask for 900 wide and odd calls for 1000, so no two consecutive frames have
        // the same size.
        const float width = call % 2 == 0 ? 900.0f : 1000.0f;
        const long faults_before = thread_page_faults();
        const double cpu_before = thread_cpu_ms();
        const auto started = Clock::now();
        char* text = pm_frame_json(session, apparent, width, 650, header);
        const auto elapsed = Clock::now() - started;
        cpu_times.push_back(thread_cpu_ms() - cpu_before);
        faults += thread_page_faults() - faults_before;
        // After the first call the running total holds that call's faults alone.
        if (call == 0) {
            first_faults = faults;
        }
        if (text == nullptr) {
            std::fprintf(stderr, "frame failed\n");
            return 1;
        }
        times.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
        // Copied only once: the copy is the client's cost, not the frame's.
        if (call == 11) {
            frame = text;
        }
        pm_string_free(text);
    }
    // Taken before sorting, while the first element is still the first frame after the zoom.
    const double first_ms = times.front();
    const double first_cpu_ms = cpu_times.front();
    std::sort(times.begin(), times.end());
    std::sort(cpu_times.begin(), cpu_times.end());
    // With twelve sorted times the median is the mean of the sixth and seventh, indices 5 and 6.
    const double median = (times[5] + times[6]) / 2;
    const std::size_t entries_start = frame.find("\"entries\":[");
    // Entries are counted only up to the tiles array, because each tile's embedded entry also has
    // a trail; tiles are counted by their aggregate key, which each tile carries once.
    const std::size_t tiles_start = frame.find(",\"tiles\":[");
    std::printf("folder=%s entries=%zu measure=%s\n", folder_path.c_str(),
                count(frame.substr(entries_start, tiles_start - entries_start), "{\"trail\":"),
                apparent ? "apparent" : "allocated");
    std::printf("frame_ms_median=%.3f frame_ms_max=%.3f json_bytes=%zu tiles=%zu\n", median, times.back(),
                frame.size(), count(frame.substr(tiles_start), "\"aggregate\":"));
    std::printf("cpu_ms_median=%.3f cpu_ms_max=%.3f page_faults_per_frame=%ld\n",
                (cpu_times[5] + cpu_times[6]) / 2, cpu_times.back(), faults / 12);
    std::printf("first_frame_ms=%.3f first_frame_cpu_ms=%.3f first_frame_page_faults=%ld\n", first_ms,
                first_cpu_ms, first_faults);
    pm_destroy(session);
    return 0;
}
