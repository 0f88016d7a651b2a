/*
 * Validates UTF-8, repairs invalid byte strings lossily, and splits and orders slash-separated
 * paths. valid_sequence decodes one sequence with bounds on its second byte that depend on the
 * lead byte, and both is_valid_utf8 and lossy_utf8 step through the text with it. last_component
 * and the Components walker split on '/', and compare_path_order ranks paths component by
 * component.
 */
#include "plotmere/scan/path_text.h"

#include <cstdint>

namespace plotmere::scan {
namespace {

// Length of the valid UTF-8 sequence starting at bytes[i], or 0 when it is invalid.
// On failure `bad` is the length of the maximal invalid subpart to replace.
std::size_t valid_sequence(std::string_view bytes, std::size_t i, std::size_t& bad) {
    const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    const std::uint8_t b0 = at(i);
    bad = 1;
    if (b0 < 0x80) {
        return 1;
    }
    std::size_t need = 0;
    // Continuation bytes lie in 0x80..0xBF; some lead bytes narrow the range for the second byte
    // only.
    std::uint8_t lo = 0x80, hi = 0xBF;
    // Lead bytes 0xC0, 0xC1 and 0xF5 and above are rejected. The E0, ED, F0 and F4 bounds reject
    // overlong forms, surrogates and code points past U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        // A truncated sequence: bad covers the lead and the continuation bytes seen so far, so a
        // trailing "E2 82" becomes one replacement.
        if (i + k >= bytes.size()) {
            bad = k;
            return 0;
        }
        const std::uint8_t b = at(i + k);
        const std::uint8_t l = k == 1 ? lo : 0x80;
        const std::uint8_t h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) {
            // bad stops before the failing byte, which is retried as the start of the next
            // sequence: for "E2 41", only E2 is replaced and 'A' is kept.
            bad = k;
            return 0;
        }
    }
    return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0, bad = 0;
    while (i < bytes.size()) {
        const std::size_t n = valid_sequence(bytes, i, bad);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    // Valid input is returned unchanged without a scan for replacements.
    if (is_valid_utf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t i = 0, bad = 0;
    while (i < bytes.size()) {
        const std::size_t n = valid_sequence(bytes, i, bad);
        if (n == 0) {
            // U+FFFD, written once for each maximal invalid subpart.
            out += "\xEF\xBF\xBD";
            i += bad;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Returns the last name of a path, ignoring empty components and interior ".": "a/b/" gives "b",
// and "/" gives nothing.
std::optional<std::string_view> last_component(std::string_view path) {
    std::optional<std::string_view> last;
    std::size_t i = 0;
    bool first = true;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos)
            j = path.size();
        const std::string_view part = path.substr(i, j - i);
        // A leading "." is a component of its own; interior ones are not.
        if (!part.empty() && (part != "." || (first && path[0] != '/'))) {
            last = part;
        }
        first = false;
        i = j + 1;
    }
    // A path ending in ".." or a lone "." names no entry of its own.
    if (last && (*last == ".." || *last == ".")) {
        return std::nullopt;
    }
    return last;
}

namespace {

// Walks the components of a path: a leading "/" is the root component, a leading "." is a
// component of its own, empty components and interior "." are skipped.
class Components {
public:
    explicit Components(std::string_view path) : path_(path) {}

    // Rank orders the kinds of components before their text: root, ".", "..", names.
    bool next(int& rank, std::string_view& text) {
        // The root comes out once, rank 0 with empty text, before any name.
        if (pos_ == 0 && !path_.empty() && path_[0] == '/') {
            pos_ = 1;
            started_ = true;
            rank = 0;
            text = {};
            return true;
        }
        while (pos_ < path_.size()) {
            std::size_t end = path_.find('/', pos_);
            if (end == std::string_view::npos)
                end = path_.size();
            const std::string_view part = path_.substr(pos_, end - pos_);
            const bool first = !started_;
            pos_ = end + 1;
            started_ = true;
            // Empty parts come from "//" or a trailing '/'.
            if (part.empty() || (part == "." && !first)) {
                continue;
            }
            rank = part == "." ? 1 : part == ".." ? 2 : 3;
            text = part;
            return true;
        }
        return false;
    }

private:
    std::string_view path_;
    std::size_t pos_ = 0;
    bool started_ = false;
};

}  // namespace

// Compares kind ranks first and then bytes: "/z" sorts before "a", the root ranking before a name.
// A path that is a prefix of another sorts first: "a/b" before "a/b/c".
int compare_path_order(std::string_view a, std::string_view b) {
    Components ca(a), cb(b);
    for (;;) {
        int ra = 0, rb = 0;
        std::string_view ta, tb;
        const bool ha = ca.next(ra, ta);
        const bool hb = cb.next(rb, tb);
        if (!ha || !hb) {
            // Equal when both run out together, so "a//b" and "a/./b" compare equal.
            return ha == hb ? 0 : (ha ? 1 : -1);
        }
        if (ra != rb) {
            return ra < rb ? -1 : 1;
        }
        const int c = ta.compare(tb);
        if (c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
}

}  // namespace plotmere::scan
