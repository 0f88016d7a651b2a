#include "compare_command.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <variant>

#include "plotmere/compare/comparison.h"
#include "plotmere/query/snapshot_index.h"
#include "plotmere/scanfile/export_reader.h"

namespace plotmere::server {

bool is_folder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

LoadedSide load_side(const std::string& path, const scan::ScanOptions& options,
                     const scan::ScanControl& control) {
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

std::optional<std::string> print_changes(const scan::ScanReport& old_tree, const scan::ScanReport& new_tree,
                                         bool apparent, std::optional<std::size_t> top, std::FILE* out) {
    const std::optional<query::SnapshotIndex> index = query::SnapshotIndex::build(new_tree.root());
    if (!index) {
        return std::string("the new tree holds too many entries");
    }
    const compare::Comparison comparison = compare::Comparison::build(*index, old_tree.root());
    const compare::ChangeList changes = compare::ranked_changes(comparison, *index, 0, apparent, top, true);
    std::string line;
    for (const compare::RankedChange& row : changes.rows) {
        const compare::Change change = row.is_gone ? comparison.gone_change(row.ref, apparent)
                                                   : comparison.change(*index, row.ref, apparent);
        char number[24];
        const auto written = std::to_chars(number, number + sizeof number, change.signed_change());
        line.assign(number, written.ptr);
        line += '\t';
        line += compare::status_name(change.status);
        line += '\t';
        line += compare::row_path(comparison, *index, row);
        line += '\n';
        if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) {
            return "cannot write to standard output: " + scan::os_error_text(errno);
        }
    }
    if (std::fflush(out) != 0) {
        return "cannot write to standard output: " + scan::os_error_text(errno);
    }
    return std::nullopt;
}

}  // namespace plotmere::server
