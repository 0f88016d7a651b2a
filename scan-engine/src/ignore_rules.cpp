/*
 * Parses gitignore-style rule text into patterns and matches slash-separated relative paths
 * against them. parse turns each rule line into a Pattern carrying negated, dir_only and anchored
 * flags and its components. match tries the patterns from the last line to the first, so a later
 * line overrides an earlier one. Anchored patterns go through match_components, which expands "**"
 * by trying every split. Each component is compared by glob_component_match, which handles '*' by
 * backtracking and hands every other token to match_single and match_class.
 */
#include "plotmere/scan/ignore_rules.h"

namespace plotmere::scan {
namespace {

// Matches the bracket expression starting at pattern[i] == '[' against `c`. Sets `length` to
// the expression's length; returns false with length 0 when the expression is not closed (the
// '[' is then an ordinary byte).
bool match_class(std::string_view pattern, std::size_t i, unsigned char c, std::size_t& length) {
    // k starts just past '['; a leading '!' or '^' flips the result.
    std::size_t k = i + 1;
    bool negate = false;
    if (k < pattern.size() && (pattern[k] == '!' || pattern[k] == '^')) {
        negate = true;
        ++k;
    }
    bool matched = false;
    bool first = true;
    while (k < pattern.size()) {
        // A ']' directly after "[" or "[!" is a member, not the end: "[]a]" matches ']' or 'a'.
        if (pattern[k] == ']' && !first) {
            length = k + 1 - i;
            return matched != negate;
        }
        first = false;
        // A backslash makes the next byte a plain member. A backslash that is the last byte of the
        // pattern stays a member itself.
        if (pattern[k] == '\\' && k + 1 < pattern.size()) {
            ++k;
        }
        const unsigned char lo = static_cast<unsigned char>(pattern[k]);
        unsigned char hi = lo;
        // A range needs a byte after '-' that is not ']', so "[a-]" holds 'a' and '-'. For
        // "[a-c]", lo is 'a', hi is 'c', and k ends on 'c'.
        if (k + 2 < pattern.size() && pattern[k + 1] == '-' && pattern[k + 2] != ']') {
            k += 2;
            if (pattern[k] == '\\' && k + 1 < pattern.size()) {
                ++k;
            }
            hi = static_cast<unsigned char>(pattern[k]);
        }
        // Bytes compare as unsigned, so a range written high-to-low such as "[z-a]" matches
        // nothing.
        if (lo <= c && c <= hi) {
            matched = true;
        }
        ++k;
    }
    // The pattern ran out before a closing ']'.
    length = 0;
    return false;
}

// Whether pattern[i] (not '*') matches the byte c; `length` is how many pattern bytes it spans.
bool match_single(std::string_view pattern, std::size_t i, unsigned char c, std::size_t& length) {
    // The caller never passes '*' here; glob_component_match handles stars itself.
    const char p = pattern[i];
    if (p == '?') {
        length = 1;
        return true;
    }
    if (p == '[') {
        std::size_t class_length = 0;
        const bool hit = match_class(pattern, i, c, class_length);
        // An unclosed '[' falls through and is matched as a literal '[' byte.
        if (class_length != 0) {
            length = class_length;
            return hit;
        }
    }
    // "\x" matches x literally. A backslash that is the last byte of the pattern falls through and
    // matches a literal backslash.
    if (p == '\\' && i + 1 < pattern.size()) {
        length = 2;
        return static_cast<unsigned char>(pattern[i + 1]) == c;
    }
    length = 1;
    return static_cast<unsigned char>(p) == c;
}

// Splits on '/' and drops empty components, so "a//b/" gives {"a", "b"} while "" and "/" give
// nothing. The loop runs once with i == size, and that pass adds nothing.
std::vector<std::string_view> split_components(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos)
            j = path.size();
        if (j > i)
            out.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Matches pattern components from pi against path components from si; a match needs both lists
// consumed together.
bool match_components(const std::vector<std::string>& pattern, std::size_t pi,
                      const std::vector<std::string_view>& path, std::size_t si) {
    while (pi < pattern.size()) {
        // A "**" in the middle stands for zero or more components: every start position k up to
        // path.size() is tried for the rest of the pattern.
        if (pattern[pi] == "**") {
            if (pi + 1 == pattern.size()) {
                return si < path.size();  // "a/**": everything inside, not "a" itself
            }
            for (std::size_t k = si; k <= path.size(); ++k) {
                if (match_components(pattern, pi + 1, path, k)) {
                    return true;
                }
            }
            return false;
        }
        // Any component other than "**" must match exactly one path component.
        if (si == path.size() || !glob_component_match(pattern[pi], path[si])) {
            return false;
        }
        ++pi;
        ++si;
    }
    return si == path.size();
}

}  // namespace

// Greedy glob with one backtrack point: it remembers where the last star run ended and the name
// position it stood at. On a mismatch, the star takes one more byte and matching resumes. For
// "*.c" against "a.c", '.' fails against 'a', star_si moves to 1, then ".c" matches.
bool glob_component_match(std::string_view pattern, std::string_view name) {
    std::size_t pi = 0, si = 0;
    std::size_t star_pi = std::string_view::npos, star_si = 0;
    while (si < name.size()) {
        if (pi < pattern.size()) {
            if (pattern[pi] == '*') {
                while (pi < pattern.size() && pattern[pi] == '*') ++pi;
                star_pi = pi;
                star_si = si;
                continue;
            }
            std::size_t length = 0;
            if (match_single(pattern, pi, static_cast<unsigned char>(name[si]), length)) {
                pi += length;
                ++si;
                continue;
            }
        }
        // There is a mismatch and no star to give more bytes to.
        if (star_pi == std::string_view::npos) {
            return false;
        }
        pi = star_pi;
        si = ++star_si;
    }
    while (pi < pattern.size() && pattern[pi] == '*') ++pi;
    return pi == pattern.size();
}

IgnoreRules IgnoreRules::parse(std::string_view text) {
    IgnoreRules rules;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // start may step past text.size(), which ends the loop; a last line without '\n' is still
        // read.
        start = end + 1;
        // Strips the '\r' of CRLF line endings.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // Trailing spaces are dropped unless the last one is escaped.
        while (!line.empty() && line.back() == ' ' && !(line.size() >= 2 && line[line.size() - 2] == '\\')) {
            line.remove_suffix(1);
        }
        Pattern pattern;
        // '!' is stripped before the trailing '/' check, so "!build/" is a negated folder-only
        // rule.
        if (!line.empty() && line.front() == '!') {
            pattern.negated = true;
            line.remove_prefix(1);
        }
        // A trailing '/' only limits the rule to folders. It is removed before the anchored test,
        // so "build/" still matches at any depth.
        if (!line.empty() && line.back() == '/' && !(line.size() >= 2 && line[line.size() - 2] == '\\')) {
            pattern.dir_only = true;
            line.remove_suffix(1);
        }
        // Any remaining '/', leading or interior, anchors the rule to its file's folder: "/a" and
        // "a/b" are anchored, "a" is not.
        pattern.anchored = line.find('/') != std::string_view::npos;
        if (!line.empty() && line.front() == '/')
            line.remove_prefix(1);
        for (std::string_view part : split_components(line)) {
            pattern.components.emplace_back(part);
        }
        // Lines such as "/" or "!" leave no components and are dropped.
        if (pattern.components.empty())
            continue;
        rules.patterns_.push_back(std::move(pattern));
    }
    return rules;
}

// Returns the verdict of the last matching line, Keep for a negated one, or None when nothing
// matches or the path has no components.
IgnoreMatch IgnoreRules::match(std::string_view relative, bool is_dir) const {
    if (patterns_.empty()) {
        return IgnoreMatch::None;
    }
    const std::vector<std::string_view> path = split_components(relative);
    if (path.empty()) {
        return IgnoreMatch::None;
    }
    for (auto it = patterns_.rbegin(); it != patterns_.rend(); ++it) {
        const Pattern& pattern = *it;
        if (pattern.dir_only && !is_dir)
            continue;
        // An unanchored pattern has exactly one component, since its line had no '/', and it is
        // tried only against the entry's own name.
        const bool hit = pattern.anchored ? match_components(pattern.components, 0, path, 0)
                                          : glob_component_match(pattern.components.front(), path.back());
        if (hit) {
            return pattern.negated ? IgnoreMatch::Keep : IgnoreMatch::Ignore;
        }
    }
    return IgnoreMatch::None;
}

}  // namespace plotmere::scan
