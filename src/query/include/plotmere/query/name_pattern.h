#pragma once
// A name pattern as a person types it in a search field: a plain substring, or a glob when it
// holds "*", "?" or "[". Case is ignored unless the pattern holds a capital letter.
//
// Names and patterns are compared as bytes. Ignoring case folds the ASCII letters A to Z only;
// every other character, other scripts' capitals included, must match exactly as written.
//
// Glob syntax, matched against the whole name:
//   *        any run of characters, none included
//   ?        exactly one character (one UTF-8 sequence, or one byte that is not valid UTF-8)
//   [abc]    one character of the set; ranges as in [a-z]; [!abc] or [^abc] for any other;
//            a "]" right after the opening bracket (or its "!" or "^") stands for itself;
//            a "[" that is never closed stands for itself
//   \c       the character c itself, whatever it is

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plotmere::query {

class NamePattern {
public:
    explicit NamePattern(std::string_view pattern);

    bool empty() const { return empty_; }
    bool glob() const { return glob_; }
    bool case_sensitive() const { return case_sensitive_; }

    // Whether `name` (one file name, no "/") matches. An empty pattern matches nothing.
    bool matches(std::string_view name) const;

private:
    // Most patterns are a literal in some position; those are compared directly, and only the
    // rest go through the general glob matcher.
    enum class Shape : std::uint8_t { Contains, Exact, Prefix, Suffix, Glob };
    enum class Op : std::uint8_t { Byte, AnyRun, AnyOne, Set, NotSet };
    struct Token {
        Op op;
        unsigned char byte = 0;   // Byte: the byte to match
        std::uint32_t first = 0;  // Set, NotSet: the ranges [first, first + count) of ranges_
        std::uint32_t count = 0;
    };
    struct Range {
        std::uint32_t low;
        std::uint32_t high;
    };

    void compile_glob(std::string_view pattern);
    void find_shape();
    bool literal_at(std::string_view name, std::size_t at) const;
    bool contains(std::string_view name) const;
    bool match_glob(std::string_view name) const;
    bool in_set(const Token& token, std::uint32_t character) const;

    bool empty_ = true;
    bool glob_ = false;
    bool case_sensitive_ = false;
    Shape shape_ = Shape::Contains;
    std::string literal_;  // the literal of every shape but Glob (ASCII capitals only when case counts)
    std::vector<Token> tokens_;
    std::vector<Range> ranges_;
};

}  // namespace plotmere::query
