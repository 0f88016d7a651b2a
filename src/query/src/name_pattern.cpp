/*
 * Matches entry names against a user pattern: plain text, or a glob with '*', '?', bracket sets
 * and backslash escapes. The constructor decides once: an empty pattern matches nothing, a pattern
 * without glob characters is kept whole in literal_, and a glob is compiled into tokens_, with its
 * set ranges pooled in ranges_. find_shape then turns a glob made only of plain bytes, with at
 * most a leading and a trailing '*', into a literal test, and leaves every other glob to the
 * backtracking match_glob. Matching ignores ASCII case unless the pattern holds an upper-case
 * letter, and '?' and sets take whole UTF-8 characters.
 */
#include "plotmere/query/name_pattern.h"

#include <algorithm>
#include <array>

namespace plotmere::query {
namespace {

// Bytes that are not valid UTF-8 are characters of their own, numbered above every code point
// so that no range of real characters can take them in.
constexpr std::uint32_t kStrayByte = 0x110000;

struct Decoded {
    std::uint32_t character;
    std::size_t length;
};

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The character starting at `at` (which must be inside `text`).
Decoded decode(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    std::uint32_t character = 0;
    std::uint32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, character = lead & 0x1Fu, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, character = lead & 0x0Fu, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, character = lead & 0x07u, smallest = 0x10000;
    } else {
        return {kStrayByte + lead, 1};
    }
    if (at + length > text.size()) {
        return {kStrayByte + lead, 1};
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if (!is_continuation(next)) {
            return {kStrayByte + lead, 1};
        }
        character = (character << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values beyond Unicode are not characters either.
    if (character < smallest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
        return {kStrayByte + lead, 1};
    }
    return {character, length};
}

// Only ASCII A to Z fold; bytes at or above 0x80 stay as they are, so non-ASCII letters compare
// with their case.
constexpr std::array<unsigned char, 256> make_fold_table() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return table;
}

constexpr std::array<unsigned char, 256> kFold = make_fold_table();

unsigned char fold(char c) {
    return kFold[static_cast<unsigned char>(c)];
}

}  // namespace

NamePattern::NamePattern(std::string_view pattern) {
    empty_ = pattern.empty();
    glob_ = pattern.find_first_of("*?[") != std::string_view::npos;
    // When the pattern has no upper-case letter, every literal byte and set bound is already lower
    // case, which is what lets the matchers compare them with folded name bytes: "readme*" matches
    // "README.md", while "Readme*" does not.
    case_sensitive_ =
        std::any_of(pattern.begin(), pattern.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (glob_) {
        compile_glob(pattern);
        find_shape();
    } else {
        literal_.assign(pattern);
    }
}

// Example: "*.log" compiles to a run, '.', 'l', 'o', 'g' and becomes Suffix ".log"; "a*" becomes
// Prefix "a", "*a*" becomes Contains "a", and "[ab]x" stays Glob. A lone '*' counts only as a
// leading run, so it becomes Suffix with an empty literal, which every name matches.
void NamePattern::find_shape() {
    shape_ = Shape::Glob;
    const bool leading_run = !tokens_.empty() && tokens_.front().op == Op::AnyRun;
    const bool trailing_run = tokens_.size() > (leading_run ? 1u : 0u) && tokens_.back().op == Op::AnyRun;
    const auto first = tokens_.begin() + (leading_run ? 1 : 0);
    const auto last = tokens_.end() - (trailing_run ? 1 : 0);
    if (!std::all_of(first, last, [](const Token& token) { return token.op == Op::Byte; })) {
        return;
    }
    for (auto token = first; token != last; ++token) {
        literal_.push_back(static_cast<char>(token->byte));
    }
    shape_ = leading_run ? (trailing_run ? Shape::Contains : Shape::Suffix)
                         : (trailing_run ? Shape::Prefix : Shape::Exact);
}

// Callers make sure at + literal_.size() fits in name; no bounds are checked here.
bool NamePattern::literal_at(std::string_view name, std::size_t at) const {
    const char* bytes = name.data() + at;
    if (case_sensitive_) {
        return std::equal(literal_.begin(), literal_.end(), bytes);
    }
    return std::equal(literal_.begin(), literal_.end(), bytes,
                      [](char wanted, char c) { return static_cast<unsigned char>(wanted) == fold(c); });
}

// Only reached with a non-empty literal_, because matches answers an empty one itself, so front()
// below is valid.
bool NamePattern::contains(std::string_view name) const {
    if (literal_.size() > name.size()) {
        return false;
    }
    if (case_sensitive_) {
        return name.find(literal_) != std::string_view::npos;
    }
    // Names are short: a plain pass beats setting up a faster search.
    const auto first = static_cast<unsigned char>(literal_.front());
    const std::size_t last_start = name.size() - literal_.size();
    for (std::size_t at = 0; at <= last_start; ++at) {
        if (fold(name[at]) == first && literal_at(name, at)) {
            return true;
        }
    }
    return false;
}

// Consecutive '*' become one run token, so match_glob keeps one backtrack point per run. A
// backslash escapes the next byte; a lone backslash at the end falls to the last branch and stands
// for itself.
void NamePattern::compile_glob(std::string_view pattern) {
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '*') {
            if (tokens_.empty() || tokens_.back().op != Op::AnyRun) {
                tokens_.push_back({Op::AnyRun});
            }
            ++i;
        } else if (c == '?') {
            tokens_.push_back({Op::AnyOne});
            ++i;
        } else if (c == '\\' && i + 1 < pattern.size()) {
            tokens_.push_back({Op::Byte, static_cast<unsigned char>(pattern[i + 1])});
            i += 2;
        } else if (c == '[') {
            // Parsed into a scratch list first: an unclosed set leaves no ranges behind.
            std::size_t j = i + 1;
            const bool negated = j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^');
            j += negated ? 1 : 0;
            std::vector<Range> ranges;
            bool closed = false;
            bool first = true;
            while (j < pattern.size()) {
                // A ']' right after '[' or after the negation mark is a member, not the end:
                // "[]a]" matches ']' or 'a'.
                if (pattern[j] == ']' && !first) {
                    closed = true;
                    ++j;
                    break;
                }
                first = false;
                if (pattern[j] == '\\' && j + 1 < pattern.size()) {
                    ++j;
                }
                const Decoded low = decode(pattern, j);
                j += low.length;
                Decoded high = low;
                // A '-' forms a range only between two characters. Before ']' it is a member
                // itself, as in "[a-]".
                if (j + 1 < pattern.size() && pattern[j] == '-' && pattern[j + 1] != ']') {
                    ++j;
                    if (pattern[j] == '\\' && j + 1 < pattern.size()) {
                        ++j;
                    }
                    high = decode(pattern, j);
                    j += high.length;
                }
                ranges.push_back({low.character, high.character});
            }
            // An unclosed set becomes a literal '[' and parsing restarts just after it, so "[ab"
            // matches those three bytes.
            if (!closed) {
                tokens_.push_back({Op::Byte, static_cast<unsigned char>('[')});
                ++i;
                continue;
            }
            // The token keeps where its ranges start in ranges_ and how many there are.
            tokens_.push_back({negated ? Op::NotSet : Op::Set, 0, static_cast<std::uint32_t>(ranges_.size()),
                               static_cast<std::uint32_t>(ranges.size())});
            ranges_.insert(ranges_.end(), ranges.begin(), ranges.end());
            i = j;
        } else {
            tokens_.push_back({Op::Byte, static_cast<unsigned char>(c)});
            ++i;
        }
    }
}

// NotSet inverts the answer, so a character in none of the ranges matches.
bool NamePattern::in_set(const Token& token, std::uint32_t character) const {
    const auto begin = ranges_.begin() + token.first;
    const bool found = std::any_of(begin, begin + token.count, [character](const Range& range) {
        return range.low <= character && character <= range.high;
    });
    return found != (token.op == Op::NotSet);
}

bool NamePattern::matches(std::string_view name) const {
    if (empty_) {
        return false;
    }
    switch (shape_) {
        case Shape::Contains:
            return literal_.empty() || contains(name);
        case Shape::Exact:
            return name.size() == literal_.size() && literal_at(name, 0);
        case Shape::Prefix:
            return name.size() >= literal_.size() && literal_at(name, 0);
        case Shape::Suffix:
            return name.size() >= literal_.size() && literal_at(name, name.size() - literal_.size());
        case Shape::Glob:
            break;
    }
    return match_glob(name);
}

// Example with the tokens '*', 'x', '?' on "axbxc": the run first takes nothing, and 'x' fails on
// 'a', so the run grows to "a" and 'x', '?' match "xb". The tokens are then spent with "xc" left,
// so the run grows twice more, and 'x', '?' match the final "xc".
bool NamePattern::match_glob(std::string_view name) const {
    const auto folded = [this](char c) { return case_sensitive_ ? static_cast<unsigned char>(c) : fold(c); };
    std::size_t p = 0;
    std::size_t n = 0;
    // The last "*" seen and where in the name its run now ends: on a mismatch the run grows by
    // one character and matching resumes after it. One such point suffices for a glob.
    std::size_t star = tokens_.size();
    std::size_t star_end = 0;
    while (n < name.size()) {
        bool advanced = false;
        if (p < tokens_.size()) {
            const Token& token = tokens_[p];
            switch (token.op) {
                case Op::AnyRun:
                    star = p++;
                    star_end = n;
                    continue;
                case Op::Byte:
                    if (folded(name[n]) == token.byte) {
                        ++n;
                        advanced = true;
                    }
                    break;
                case Op::AnyOne:
                    n += decode(name, n).length;
                    advanced = true;
                    break;
                case Op::Set:
                case Op::NotSet: {
                    Decoded character = decode(name, n);
                    // Sets fold only ASCII, like fold does; when matching ignores case, the ranges
                    // already hold lower case.
                    if (!case_sensitive_ && character.character < 0x80) {
                        character.character = fold(static_cast<char>(character.character));
                    }
                    if (in_set(token, character.character)) {
                        n += character.length;
                        advanced = true;
                    }
                    break;
                }
            }
        }
        if (advanced) {
            ++p;
            continue;
        }
        if (star == tokens_.size()) {
            return false;
        }
        // The run takes one more whole character, never half of a UTF-8 sequence.
        star_end += decode(name, star_end).length;
        n = star_end;
        p = star + 1;
    }
    // Runs left at the end of the pattern match the empty rest of the name.
    while (p < tokens_.size() && tokens_[p].op == Op::AnyRun) {
        ++p;
    }
    return p == tokens_.size();
}

}  // namespace plotmere::query
