#pragma once
// The parallel tree scan: its options, its shared control, its non-fatal issues, its fatal
// errors and its report.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plotmere/scan/node.h"

namespace plotmere::scan {

// Category of the operating-system error behind an issue. Nothing reads it back; it exists
// so a report can be summarised. Other is the catch-all.
enum class IoKind : std::uint8_t {
    NotFound,
    PermissionDenied,
    NotADirectory,
    NameTooLong,
    TooManyOpenFiles,
    Other
};
IoKind classify_errno(int error);

// An I/O error as the system reports it: "<strerror> (os error N)".
std::string os_error_text(int error);

struct ScanIssue {
    std::string path;  // the entry whose metadata failed, or the folder whose listing failed
    std::string message;
    IoKind kind = IoKind::Other;
};

struct ScanError {
    enum class Case : std::uint8_t { Io, Workers, Cancelled };
    Case which = Case::Cancelled;
    std::string root;   // Io: the root path as given
    std::string error;  // Io and Workers: the error's text
    // "cannot scan '<root>': <error>", "cannot start scan workers: <error>", "scan cancelled".
    std::string text() const;
};

struct ScanReport {
    Tree tree;                      // owns every entry
    std::vector<ScanIssue> issues;  // sorted by path order, then message
    std::uint64_t entries = 0;
    // The scan was stopped: the tree holds only what was measured, its unfinished folders (and
    // every folder above them) partial().
    bool stopped = false;
    Node root() const { return tree.root(); }
};

struct ScanOptions {
    std::optional<unsigned> threads;  // absent or 0: one worker per logical processor
    bool skip_ignored = false;
    bool mark_ignored = false;  // takes precedence over skip_ignored
    bool stop_at_mounts = false;
};

// Shared by the thread that starts a scan and the scan's workers; copies share the same cells.
//
// Two ways to end a scan early, both seen by the workers through the one flag they already read
// per entry: cancel() throws the work away (scan_tree returns ScanError Cancelled); stop() keeps
// it (scan_tree returns a report of what was measured, its unfinished folders partial()). A
// cancel() after a stop() wins; a stop() after a cancel() changes nothing.
class ScanControl {
public:
    ScanControl();
    // Whether the work should end: cancelled or stopped.
    bool is_cancelled() const { return cells_->ending.load(std::memory_order_relaxed) != kRunning; }
    // Whether it ends by stop(), keeping what was measured.
    bool is_stopped() const { return cells_->ending.load(std::memory_order_relaxed) == kStopped; }
    void cancel() const { cells_->ending.store(kCancelled, std::memory_order_relaxed); }
    // False when the work was already cancelled or stopped.
    bool stop() const {
        std::uint8_t running = kRunning;
        return cells_->ending.compare_exchange_strong(running, kStopped, std::memory_order_relaxed);
    }
    std::uint64_t entries_scanned() const { return cells_->entries.load(std::memory_order_relaxed); }
    void count_entry() const { count_entries(1); }
    void count_entries(std::uint64_t n) const { cells_->entries.fetch_add(n, std::memory_order_relaxed); }

private:
    static constexpr std::uint8_t kRunning = 0;
    static constexpr std::uint8_t kCancelled = 1;
    static constexpr std::uint8_t kStopped = 2;
    // On cache lines of their own: every worker reads `ending` once per entry and adds to
    // `entries` once per batch, and sharing a line made each add cost the others their next read.
    struct Cells {
        alignas(64) std::atomic<std::uint8_t> ending{kRunning};
        alignas(64) std::atomic<std::uint64_t> entries{0};
    };
    std::shared_ptr<Cells> cells_;
};

using ScanResult = std::variant<ScanReport, ScanError>;

// Blocks until the scan ends. Never throws for I/O problems: they are issues or a ScanError.
ScanResult scan_tree(const std::string& root, const ScanOptions& options, const ScanControl& control);

// Scans with its own control, the default worker count and stop_at_mounts false; returns the
// report's tree, or the unavailable one-entry tree for `root` on any ScanError. Never fails.
Tree build_tree(const std::string& root, bool skip_ignored, bool mark_ignored);

}  // namespace plotmere::scan
