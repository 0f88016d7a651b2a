// plotmere-query-bench FIXTURE [--repeat K]
// Scans FIXTURE through the C interface, then times the questions about the whole snapshot K
// times each (default 15), in the allocated measure, JSON included:
//   scan: {status}
//   largest_files root limit=100 ms_median=F ms_min=F ms_max=F cpu_ms_median=F file_count=N
//   search pattern=P ms_median=F ms_min=F ms_max=F cpu_ms_median=F matches=N   (per pattern)
//   frame_by_kind ms_first=F ms_median=F ms_min=F ms_max=F plain_ms_median=F
//     (the root at 900x650 with kinds and the legend; the first frame sums the legend, later
//     frames of the same folder reuse it; plain is pm_frame_json for comparison)
// Wall-clock times vary with the load of a shared machine; cpu_ms is the CPU time of all the
// process's threads per call (idle worker threads spinning briefly included), which the load
// changes less: with two free cores a parallel call takes about half of it.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "plotmere.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of every thread of the process: what the work cost whatever else the machine runs.
double process_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string take(char* text) {
    std::string copy = text ? text : "";
    pm_string_free(text);
    return copy;
}

struct Timing {
    double first = 0;  // before anything the session keeps between calls
    double median = 0;
    double min = 0;
    double max = 0;
    double cpu_median = 0;
};

double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs `call` `repeat` times; false as soon as one call fails. `last` keeps the last reply.
bool time_calls(int repeat, const std::function<char*()>& call, Timing& timing, std::string& last) {
    std::vector<double> times;
    std::vector<double> cpu_times;
    for (int i = 0; i < repeat; ++i) {
        const double cpu_before = process_cpu_ms();
        const auto started = Clock::now();
        char* text = call();
        const auto elapsed = Clock::now() - started;
        cpu_times.push_back(process_cpu_ms() - cpu_before);
        if (text == nullptr) {
            return false;
        }
        times.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
        if (i + 1 == repeat) {
            last = text;
        }
        pm_string_free(text);
    }
    timing.first = times.front();
    timing.median = median_of(times);
    timing.cpu_median = median_of(cpu_times);
    std::sort(times.begin(), times.end());
    timing.min = times.front();
    timing.max = times.back();
    return true;
}

// The unsigned number after `"key":` in a reply, as text.
std::string number_after(const std::string& reply, const std::string& key) {
    const std::string marker = "\"" + key + "\":";
    const std::size_t at = reply.find(marker);
    if (at == std::string::npos) {
        return "?";
    }
    const std::size_t start = at + marker.size();
    return reply.substr(start, reply.find_first_not_of("0123456789", start) - start);
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 15;
    if (argc == 4 && std::strcmp(argv[2], "--repeat") == 0) {
        repeat = std::atoi(argv[3]);
    }
    if ((argc != 2 && argc != 4) || repeat < 1) {
        std::fprintf(stderr, "usage: plotmere-query-bench FIXTURE [--repeat K]\n");
        return 2;
    }
    pm_session* session = pm_create();
    if (session == nullptr || !pm_start(session, argv[1])) {
        std::fprintf(stderr, "could not start the scan\n");
        return 1;
    }
    std::string status;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        status = take(pm_status_json(session));
    } while (status.find("\"running\":false") == std::string::npos);
    if (status.find("\"revision\":1,") == std::string::npos) {
        std::fprintf(stderr, "scan failed: %s\n", status.c_str());
        pm_destroy(session);
        return 1;
    }
    std::printf("scan: %s\n", status.c_str());

    const bool apparent = false;
    const std::uint64_t revision = 1;
    Timing timing;
    std::string reply;
    if (!time_calls(
            repeat, [&] { return pm_largest_files_json(session, revision, "[]", apparent, 100); }, timing,
            reply)) {
        std::fprintf(stderr, "largest files failed\n");
        pm_destroy(session);
        return 1;
    }
    std::printf(
        "largest_files root limit=100 ms_median=%.3f ms_min=%.3f ms_max=%.3f cpu_ms_median=%.3f "
        "file_count=%s\n",
        timing.median, timing.min, timing.max, timing.cpu_median, number_after(reply, "file_count").c_str());

    // A substring, a suffix glob, a general glob with a set, a name case counts for, and a
    // pattern that matches nothing (the cost of looking at every name alone).
    const char* const patterns[] = {"core", "*.ts", "p*r_[0-9]*", "Parser", "no such name"};
    for (const char* pattern : patterns) {
        if (!time_calls(
                repeat, [&] { return pm_search_json(session, pattern, apparent, 100); }, timing, reply)) {
            std::fprintf(stderr, "search failed: %s\n", pattern);
            pm_destroy(session);
            return 1;
        }
        std::printf(
            "search pattern=\"%s\" ms_median=%.3f ms_min=%.3f ms_max=%.3f cpu_ms_median=%.3f matches=%s\n",
            pattern, timing.median, timing.min, timing.max, timing.cpu_median,
            number_after(reply, "matches").c_str());
    }
    pm_string_free(pm_search_json(session, "", apparent, 0));

    // The map coloured by file type asks every frame for kinds and the legend of the view.
    Timing plain;
    const bool framed =
        time_calls(
            repeat,
            [&] {
                return pm_frame_with_options_json(session, apparent, 900, 650, 36,
                                                  PM_FRAME_KINDS | PM_FRAME_LEGEND);
            },
            timing, reply) &&
        time_calls(
            repeat, [&] { return pm_frame_json(session, apparent, 900, 650, 36); }, plain, reply);
    if (!framed) {
        std::fprintf(stderr, "frame failed\n");
        pm_destroy(session);
        return 1;
    }
    std::printf("frame_by_kind ms_first=%.3f ms_median=%.3f ms_min=%.3f ms_max=%.3f plain_ms_median=%.3f\n",
                timing.first, timing.median, timing.min, timing.max, plain.median);
    pm_destroy(session);
    return 0;
}
