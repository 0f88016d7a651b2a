/*
 * Loads each side of a comparison, either by scanning a folder or by reading an export file, and
 * prints the ranked changes between two reports. print_changes() indexes the new tree, compares
 * the old root against it and formats each row as signed change, status name and path, each record
 * ending in a NUL or, with its path escaped, a newline. RecordOutput gathers records and writes
 * them in batches of 64 KiB, checking the control before every write so that a cancellation stops
 * the output.
 */
#include "compare_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <variant>

#include "path_escape.h"
#include "plotmere/compare/comparison.h"
#include "plotmere/query/snapshot_index.h"
#include "plotmere/scanfile/export_reader.h"

namespace plotmere::server {

bool is_folder(const std::string& path) {
    struct stat info {};
    // Symbolic links are followed. Any failure of stat gives false, so the path is then read as an
    // export file and the reader's error is what is reported.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

LoadedSide load_side(const std::string& path, const scan::ScanOptions& options,
                     const scan::ScanControl& control) {
    // Exactly one of error and report is set on return.
    LoadedSide out;
    if (is_folder(path)) {
        scan::ScanResult result = scan::scan_tree(path, options, control);
        if (auto* error = std::get_if<scan::ScanError>(&result)) {
            out.error = error->text();
        } else {
            out.report =
                std::make_shared<const scan::ScanReport>(std::move(std::get<scan::ScanReport>(result)));
        }
        return out;
    }
    scanfile::LoadResult result = scanfile::read_export_file(path, control);
    if (auto* error = std::get_if<scanfile::LoadError>(&result)) {
        out.error = "cannot read " + path + ": " + error->text();
    } else {
        out.report = std::make_shared<const scan::ScanReport>(
            std::move(std::get<scanfile::LoadedScan>(result).report));
    }
    return out;
}

namespace {

// Collects records and hands them to the descriptor in large writes. A write interrupted by a
// signal returns (the handlers are installed without SA_RESTART), so an interrupt is seen even
// while the reader does not read.
class RecordOutput {
public:
    RecordOutput(int fd, const scan::ScanControl& control) : fd_(fd), control_(control) {
        // The reserve is a little above the flush threshold, so a record that takes the buffer
        // past it usually needs no reallocation.
        pending_.reserve(kFlushAt + 4096);
    }

    std::string& pending() { return pending_; }

    // Writes what is pending once there is enough of it (or everything with `all`). False on an
    // error (error() says which) or a cancellation, after which nothing more is written.
    bool flush(bool all) {
        // With `all`, only an empty buffer is left alone; otherwise writing waits for 64 KiB.
        if (pending_.size() < (all ? 1 : kFlushAt)) {
            return true;
        }
        std::size_t written = 0;
        while (written < pending_.size()) {
            // Checked before every attempt, so a write that keeps being interrupted or refused
            // still ends on a cancellation; what is pending stays unwritten.
            if (control_.is_cancelled()) {
                return false;
            }
            const ssize_t n = ::write(fd_, pending_.data() + written, pending_.size() - written);
            if (n < 0) {
                // Both are retried without counting anything as written.
                if (errno == EINTR || errno == EAGAIN) {
                    continue;
                }
                error_ = "cannot write to standard output: " + scan::os_error_text(errno);
                return false;
            }
            written += static_cast<std::size_t>(n);
        }
        pending_.clear();
        return true;
    }

    const std::optional<std::string>& error() const { return error_; }

private:
    static constexpr std::size_t kFlushAt = 64 * 1024;
    int fd_;
    const scan::ScanControl& control_;
    std::string pending_;
    std::optional<std::string> error_;
};

}  // namespace

PrintOutcome print_changes(const scan::ScanReport& old_tree, const scan::ScanReport& new_tree, bool apparent,
                           std::optional<std::size_t> top, const ChangePrinting& printing,
                           const scan::ScanControl& control) {
    PrintOutcome outcome;
    const std::optional<query::SnapshotIndex> index = query::SnapshotIndex::build(new_tree.root());
    // The index cannot be built when the new tree holds too many entries.
    if (!index) {
        outcome.error = "the new tree holds too many entries";
        return outcome;
    }
    const compare::Comparison comparison = compare::Comparison::build(*index, old_tree.root());
    const compare::ChangeList changes = compare::ranked_changes(comparison, *index, 0, apparent, top, true);
    RecordOutput output(printing.fd, control);
    std::string path;  // reused: a deep tree's paths are long, and there is one per record
    for (const compare::RankedChange& row : changes.rows) {
        if (control.is_cancelled()) {
            outcome.cancelled = true;
            return outcome;
        }
        // A gone row exists only in the old tree, so its change comes from the comparison alone;
        // any other row also needs the new tree's index.
        const compare::Change change = row.is_gone ? comparison.gone_change(row.ref, apparent)
                                                   : comparison.change(*index, row.ref, apparent);
        std::string& record = output.pending();
        char number[24];
        const auto written = std::to_chars(number, number + sizeof number, change.signed_change());
        // Only the characters to_chars wrote are appended.
        record.append(number, written.ptr);
        record += '\t';
        record += compare::status_name(change.status);
        record += '\t';
        if (printing.null_separated) {
            // A NUL cannot occur in a path, so NUL-ended records hold the path raw; a
            // newline-ended record escapes it, so a newline in a name cannot split the record.
            compare::append_row_path(record, comparison, *index, row);
            record += '\0';
        } else {
            path.clear();
            compare::append_row_path(path, comparison, *index, row);
            append_escaped_path(record, path);
            record += '\n';
        }
        if (!output.flush(false)) {
            outcome.error = output.error();
            // A failed flush with no error text was a cancellation.
            outcome.cancelled = !outcome.error;
            return outcome;
        }
    }
    // Writes whatever is left below the threshold.
    if (!output.flush(true)) {
        outcome.error = output.error();
        outcome.cancelled = !outcome.error;
    }
    return outcome;
}

}  // namespace plotmere::server
