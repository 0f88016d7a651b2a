/*
 * Parses trail text with a hand-written cursor over a string_view, whose only state is the read
 * position `pos_`, advanced by skip_space() and take(). read() expects "[", then integers
 * separated by commas, then "]", and finally requires the whole text to be consumed. Any failure
 * returns nothing. For example, " [0, 12 ] " gives {0, 12} and "[]" gives an empty trail, while
 * "[1,]" fails because integer() finds no digit after the comma.
 */
#include "trail_reader.h"

#include <limits>

namespace plotmere::bridge {
namespace {

class TrailReader {
public:
    explicit TrailReader(std::string_view text) : text_(text) {}

    std::optional<map::Trail> read() {
        map::Trail trail;
        skip_space();
        if (!take('[')) {
            return std::nullopt;
        }
        skip_space();
        // An immediate "]" is the empty trail, the root itself; otherwise at least one integer
        // must follow.
        if (!take(']')) {
            for (;;) {
                const auto index = integer();
                if (!index) {
                    return std::nullopt;
                }
                trail.push_back(*index);
                skip_space();
                if (take(']')) {
                    break;
                }
                if (!take(',')) {
                    return std::nullopt;
                }
                skip_space();
            }
        }
        skip_space();
        // Whitespace after the closing bracket is allowed, but any other text, such as a second
        // array, makes the whole input refused.
        if (pos_ != text_.size()) {
            return std::nullopt;
        }
        return trail;
    }

private:
    static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    void skip_space() {
        while (pos_ < text_.size() && is_space(text_[pos_])) {
            ++pos_;
        }
    }

    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // A JSON integer without sign, fraction or exponent; "0" may not be followed by digits.
    std::optional<std::uint64_t> integer() {
        const std::size_t start = pos_;
        std::uint64_t value = 0;
        while (pos_ < text_.size() && is_digit(text_[pos_])) {
            const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
            // Refuses the digit when value * 10 + digit would pass 2^64 - 1. For value
            // 1844674407370955161, the digit 5 passes because (max - 5) / 10 equals value, giving
            // exactly 18446744073709551615, while 6 fails.
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                return std::nullopt;
            }
            value = value * 10 + digit;
            ++pos_;
        }
        const std::size_t length = pos_ - start;
        // No digits at all ("-1", "x", "") or a leading zero with more digits ("007") is refused;
        // a lone "0" is accepted.
        if (length == 0 || (length > 1 && text_[start] == '0')) {
            return std::nullopt;
        }
        // A fraction or exponent would make the number a non-integer in JSON terms.
        if (pos_ < text_.size() && (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E')) {
            return std::nullopt;
        }
        return value;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// A fresh reader per call, so every parse starts at position 0 with no state left from an earlier
// one.
std::optional<map::Trail> read_trail(std::string_view text) {
    return TrailReader(text).read();
}

}  // namespace plotmere::bridge
