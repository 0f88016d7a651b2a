// plotmere-scan: scans a folder and writes the scan file, for servers without a display.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <variant>

#include "compare_command.h"
#include "plotmere/scan/path_text.h"
#include "plotmere/scan/saturating.h"
#include "plotmere/scan/scan.h"
#include "plotmere/scanfile/export_writer.h"
#include "progress_line.h"
#include "scan_command.h"

namespace {

using plotmere::scan::ScanControl;

// The control an interrupt cancels (or stops): each is one lock-free atomic operation, safe in
// a handler.
ScanControl* g_interrupt = nullptr;
// The signal that interrupted the run (SIGINT or SIGTERM), or 0, and how many arrived.
std::atomic<int> g_signal{0};
std::atomic<unsigned> g_interrupts{0};

// With --keep-partial the first interrupt stops the scan and lets the file of what was measured
// be written; a second one cancels whatever runs.
enum class OnInterrupt : unsigned char { Cancel, StopScan, FinishWriting };
std::atomic<OnInterrupt> g_on_interrupt{OnInterrupt::Cancel};

extern "C" void on_interrupt(int signal) {
    g_signal.store(signal, std::memory_order_relaxed);
    const unsigned count = g_interrupts.fetch_add(1, std::memory_order_relaxed) + 1;
    if (g_interrupt == nullptr) {
        return;
    }
    const OnInterrupt mode = g_on_interrupt.load(std::memory_order_relaxed);
    if (mode == OnInterrupt::Cancel || count > 1) {
        g_interrupt->cancel();
    } else if (mode == OnInterrupt::StopScan) {
        g_interrupt->stop();
    }
}

// The exit status of an interrupted run, as shells report a process ended by the signal:
// 130 for SIGINT, 143 for SIGTERM.
int interrupted_status() {
    std::fputs("plotmere-scan: interrupted\n", stderr);
    return 128 + g_signal.load();
}

// Installs on_interrupt for SIGINT and SIGTERM. Without SA_RESTART, so a write that blocks on a
// reader that does not read returns and the interrupt is seen.
void catch_interrupts() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a write error, reported as one
}

// Loads OLD and NEW (each a folder to scan or a scan file) and prints their changes.
int compare_main(const plotmere::server::ScanCommand& command) {
    using namespace plotmere;
    catch_interrupts();
    scan::ScanOptions options;
    options.threads = command.threads;
    options.stop_at_mounts = !command.cross_file_systems;
    server::LoadedSide sides[2];
    const std::string* paths[2] = {&command.compare->first, &command.compare->second};
    for (int k = 0; k < 2; ++k) {
        ScanControl control;
        g_interrupt = &control;
        if (g_signal.load() != 0) {
            control.cancel();
        }
        {
            server::ProgressLine progress(server::is_folder(*paths[k]) ? "Scanning" : "Reading", control);
            sides[k] = server::load_side(*paths[k], options, control);
        }
        g_interrupt = nullptr;
        if (g_signal.load() != 0) {
            return interrupted_status();
        }
        if (!sides[k].report) {
            std::fprintf(stderr, "plotmere-scan: %s\n", sides[k].error.c_str());
            return 1;
        }
    }
    ScanControl print_control;
    g_interrupt = &print_control;
    if (g_signal.load() != 0) {
        print_control.cancel();
    }
    const server::PrintOutcome printed =
        server::print_changes(*sides[0].report, *sides[1].report, command.apparent, command.top,
                              server::ChangePrinting{command.null_separated, STDOUT_FILENO}, print_control);
    g_interrupt = nullptr;
    if (g_signal.load() != 0) {
        return interrupted_status();
    }
    if (printed.error) {
        std::fprintf(stderr, "plotmere-scan: %s\n", printed.error->c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace plotmere;
    const server::ParsedCommand parsed =
        server::parse_scan_command(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.command) {
        std::fprintf(stderr, "plotmere-scan: %s\nTry 'plotmere-scan --help'.\n", parsed.error.c_str());
        return 2;
    }
    const server::ScanCommand& command = *parsed.command;
    if (command.help) {
        std::fputs(server::scan_help_text().c_str(), stdout);
        return 0;
    }
    if (command.version) {
        std::printf("plotmere-scan %s\n", PLOTMERE_VERSION);
        return 0;
    }
    if (command.compare) {
        return compare_main(command);
    }
    if (command.output && *command.output == "-" && ::isatty(STDOUT_FILENO)) {
        std::fputs("plotmere-scan: not writing a scan file to a terminal; redirect standard output\n",
                   stderr);
        return 2;
    }

    ScanControl scan_control;
    g_on_interrupt.store(command.keep_partial ? OnInterrupt::StopScan : OnInterrupt::Cancel);
    g_interrupt = &scan_control;
    catch_interrupts();

    const auto started = std::chrono::steady_clock::now();
    scan::ScanOptions options;
    options.threads = command.threads;
    options.stop_at_mounts = !command.cross_file_systems;
    scan::ScanResult result = [&] {
        server::ProgressLine progress("Scanning", scan_control);
        return scan::scan_tree(command.root, options, scan_control);
    }();
    g_on_interrupt.store(command.keep_partial ? OnInterrupt::FinishWriting : OnInterrupt::Cancel);
    // Whether an interrupt now ends the program without writing.
    const auto give_up = [&command] {
        return command.keep_partial ? g_interrupts.load() > 1 : g_signal.load() != 0;
    };
    if (give_up() || (g_signal.load() != 0 && !std::holds_alternative<scan::ScanReport>(result))) {
        return interrupted_status();
    }
    if (auto* error = std::get_if<scan::ScanError>(&result)) {
        std::fprintf(stderr, "plotmere-scan: %s\n", error->text().c_str());
        return 1;
    }
    const scan::ScanReport& report = std::get<scan::ScanReport>(result);

    if (command.output && !report.root().is_dir()) {
        // Nothing was written, nor would anything be: the fault is the root, not the output.
        std::fprintf(stderr, "plotmere-scan: '%s' is not a folder: a scan file holds a folder's tree\n",
                     scan::lossy_utf8(command.root).c_str());
        return 1;
    }
    if (command.output) {
        ScanControl write_control;
        g_interrupt = &write_control;
        if (give_up()) {
            write_control.cancel();
        }
        scanfile::ExportOptions export_options;
        export_options.progver = PLOTMERE_VERSION;
        export_options.timestamp = static_cast<std::int64_t>(std::time(nullptr));
        export_options.zstd = command.zstd || scanfile::has_zstd_suffix(*command.output);
        std::optional<std::string> error;
        {
            server::ProgressLine progress("Writing", write_control);
            error = *command.output == "-"
                        ? scanfile::write_export(STDOUT_FILENO, report.root(), export_options, write_control)
                        : scanfile::write_export_file(*command.output, report.root(), export_options,
                                                      write_control);
        }
        if (give_up()) {
            return interrupted_status();
        }
        if (error) {
            std::fprintf(stderr, "plotmere-scan: cannot write %s: %s\n",
                         *command.output == "-" ? "to standard output" : command.output->c_str(),
                         error->c_str());
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "entries=%llu apparent_bytes=%llu allocated_bytes=%llu issues=%zu seconds=%.2f\n",
                 static_cast<unsigned long long>(report.entries),
                 static_cast<unsigned long long>(report.root().total_bytes()),
                 static_cast<unsigned long long>(scan::blocks_to_bytes(report.root().total_blocks())),
                 report.issues.size(), seconds);
    if (g_signal.load() != 0) {  // with --keep-partial: what was measured is written
        std::fputs(command.output ? "plotmere-scan: interrupted; wrote what was measured\n"
                                  : "plotmere-scan: interrupted; the summary counts what was measured\n",
                   stderr);
        return 128 + g_signal.load();
    }
    return 0;
}
