/*
 * Finds which mount a descriptor is on and where that mount sits, using /proc. mountIdOf reads the
 * "mnt_id:" line of the descriptor's fdinfo. mounts and mountPointOf read every line of mountinfo,
 * taking the id from field 0 and the unescaped mount point from field 4. mountPointOf reads the
 * table again on each call, so its answer is the table as it is at that moment.
 */
#include "EntryActions/mounttable.h"

#include <algorithm>
#include <charconv>
#include <fstream>

namespace {

// The field at `index` (from 0) of a space-separated line; empty when the line is shorter.
std::string_view fieldAt(std::string_view line, int index) {
    // Each pass drops one field and the single space after it, so two spaces in a row count as an
    // empty field.
    for (int skip = 0; skip < index; ++skip) {
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            return {};
        line.remove_prefix(space + 1);
    }
    return line.substr(0, line.find(' '));
}

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    // from_chars stops at the first non-digit, so "12:34" yields 12; empty text, a leading
    // non-digit or a value above 2^64−1 gives none.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

}  // namespace

namespace MountTable {

std::optional<std::uint64_t> mountIdOf(int fd) {
    if (fd < 0)
        return std::nullopt;
    // A descriptor /proc cannot describe leaves the stream failed, so the loop never runs and none
    // is returned.
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    std::string line;
    while (std::getline(info, line)) {
        constexpr std::string_view key = "mnt_id:";
        if (!line.starts_with(key))
            continue;
        std::string_view value(line);
        value.remove_prefix(key.size());
        // For an all-blank value find_first_not_of gives npos; the min clamps it to the size,
        // leaving empty text that number() turns into none.
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        return number(value);
    }
    return std::nullopt;
}

std::vector<Mount> mounts() {
    std::vector<Mount> found;
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        // Fields: mount id, parent id, major:minor, root within its file system, mount point, …
        const auto id = number(fieldAt(line, 0));
        std::string point = unescapedField(fieldAt(line, 4));
        // Lines with an unparsable id, or a point that is not absolute (such as an empty one from
        // a short line), are skipped.
        if (id && point.starts_with('/'))
            found.push_back({*id, std::move(point)});
    }
    return found;
}

std::optional<std::string> mountPointOf(std::uint64_t mountId) {
    for (Mount& mount : mounts()) {
        if (mount.id == mountId)
            return std::move(mount.point);
    }
    return std::nullopt;
}

std::string unescapedField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash needs three more characters, all octal digits: "\040" gives (0<<6)|(4<<3)|0
        // = 32, a space. Otherwise the backslash is copied as it stands.
        if (field[i] == '\\' && i + 4 <= field.size()) {
            const auto octal = field.substr(i + 1, 3);
            if (octal.find_first_not_of("01234567") == std::string_view::npos) {
                out +=
                    static_cast<char>(((octal[0] - '0') << 6) | ((octal[1] - '0') << 3) | (octal[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

}  // namespace MountTable
