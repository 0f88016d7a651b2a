#pragma once
// The patterns of one ignore file (".ignore" or ".gitignore"), with gitignore rules:
// blank lines and "#" comments are skipped; "!" re-includes; a trailing "/" matches folders
// only; a "/" at the start or inside anchors the pattern to the ignore file's folder, otherwise
// it matches an entry's name at any depth; "*" and "?" never match "/"; "[...]" is a byte class
// ("!" or "^" negates, ranges allowed); "\" escapes the next byte; "**" as a whole component
// matches any number of folders ("a/**" needs at least one component below "a"). Matching is
// case-sensitive and byte-wise, so names that are not UTF-8 match like any other.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plotmere::scan {

enum class IgnoreMatch : std::uint8_t {
    None,    // no pattern matches
    Ignore,  // the last matching pattern ignores the entry
    Keep,    // the last matching pattern is a "!" pattern
};

class IgnoreRules {
public:
    static IgnoreRules parse(std::string_view text);

    // `relative` is the entry's path below the ignore file's folder ("a/b.txt"), `is_dir`
    // whether the entry itself (not a link's target) is a folder. The last matching line wins.
    IgnoreMatch match(std::string_view relative, bool is_dir) const;

    bool empty() const { return patterns_.empty(); }

private:
    struct Pattern {
        std::vector<std::string> components;
        bool negated = false;
        bool dir_only = false;
        bool anchored = false;
    };
    std::vector<Pattern> patterns_;
};

// Whether one path component matches one glob component ("*", "?", "[...]", "\" escapes).
bool glob_component_match(std::string_view pattern, std::string_view name);

}  // namespace plotmere::scan
