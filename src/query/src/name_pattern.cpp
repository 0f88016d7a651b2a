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
    case_sensitive_ =
        std::any_of(pattern.begin(), pattern.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (glob_) {
        compile_glob(pattern);
    } else {
        needle_.assign(pattern);
    }
}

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
            if (!closed) {
                tokens_.push_back({Op::Byte, static_cast<unsigned char>('[')});
                ++i;
                continue;
            }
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
    if (glob_) {
        return match_glob(name);
    }
    if (case_sensitive_) {
        return name.find(needle_) != std::string_view::npos;
    }
    // File names are at most 255 bytes; the root's name, a whole path, may be longer.
    std::array<char, 256> local;
    std::string heap;
    char* folded = local.data();
    if (name.size() > local.size()) {
        heap.resize(name.size());
        folded = heap.data();
    }
    std::transform(name.begin(), name.end(), folded, [](char c) { return static_cast<char>(fold(c)); });
    return std::string_view(folded, name.size()).find(needle_) != std::string_view::npos;
}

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
        star_end += decode(name, star_end).length;
        n = star_end;
        p = star + 1;
    }
    while (p < tokens_.size() && tokens_[p].op == Op::AnyRun) {
        ++p;
    }
    return p == tokens_.size();
}

}  // namespace plotmere::query
