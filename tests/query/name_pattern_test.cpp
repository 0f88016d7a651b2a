// Name patterns as a table: substrings, globs, case and bytes that are not UTF-8.

#include "plotmere/query/name_pattern.h"

#include <gtest/gtest.h>

namespace plotmere::query {
namespace {

TEST(NamePattern, MatchesAsTabled) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        // Substrings, anywhere in the name; lower case ignores case.
        {"iso", "debian.iso", true},
        {"iso", "Debian.ISO", true},
        {"node_modules", "node_modules", true},
        {"modules", "node_modules", true},
        {"nodes", "node_modules", false},
        // A capital makes the whole pattern exact.
        {"ISO", "debian.iso", false},
        {"ISO", "debian.ISO", true},
        {"Debian", "debian", false},
        // Only ASCII letters fold: other capitals must be typed as they are named.
        {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", false},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9T\xc3\xa9", true},
        // Globs match the whole name.
        {"*.iso", "debian.iso", true},
        {"*.iso", "debian.iso.part", false},
        {"*.ISO", "debian.iso", false},
        {"*.iso", "DEBIAN.ISO", true},
        {"node*", "node_modules", true},
        {"node*", "a_node", false},
        {"*mod*", "node_MODULES", true},
        {"*mod*", "nodule", false},
        {"Node*", "node_modules", false},
        {"*.tar.gz", "x.tar.gz", true},
        {"*.tar.gz", ".tar.g", false},
        {"a*b*c", "a-b-c", true},
        {"a*b*c", "abcbc", true},
        {"a*b*c", "acb", false},
        {"*", "", true},
        {"*", "anything", true},
        {"**x", "x", true},
        {"?", "a", true},
        {"?", "ab", false},
        {"?", "\xc3\xa9", true},  // one character of two bytes
        {"??", "\xc3\xa9", false},
        {"?", "\xff", true},  // a byte that is not UTF-8 counts as one
        {"caf?", "caf\xc3\xa9", true},
        {"*?", "\xc3\xa9", true},
        {"*??", "\xc3\xa9", false},  // a run never ends inside a character
        {"[abc]x", "bx", true},
        {"[abc]x", "dx", false},
        {"[a-c]x", "Bx", true},
        {"[!a-c]x", "dx", true},
        {"[^a-c]x", "ax", false},
        {"[]]", "]", true},
        {"[!]]", "a", true},
        {"[a-]", "-", true},
        {"[\xc3\xa0-\xc3\xbf]", "\xc3\xa9", true},
        {"[\xc3\xa0-\xc3\xbf]", "\xc3\x80", false},
        {"[\xc3\xa0-\xc3\xbf]", "\xe9", false},  // the stray byte E9 is not U+00E9
        {"[z-a]", "m", false},
        {"[abc", "[abc", true},  // never closed: a plain bracket
        {"[abc", "a", false},
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"a\\?", "a?", true},
        {"a\\", "a\\", true},
        {"[\\]]", "]", true},
        // Names are bytes: invalid UTF-8 is matched byte for byte.
        {"\xff", "bad\xff", true},
        {"*\xff*", "bad\xffname", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamePattern(c.pattern).matches(c.name), c.matches) << c.pattern << " on " << c.name;
    }
}

TEST(NamePattern, TellsItsForm) {
    const struct {
        const char* pattern;
        bool glob;
        bool case_sensitive;
    } cases[] = {
        {"iso", false, false}, {"Iso", false, true},  {"*.iso", true, false},
        {"a?", true, false},   {"[A-Z]", true, true}, {"\xc3\x89", false, false},
    };
    for (const auto& c : cases) {
        const NamePattern pattern(c.pattern);
        EXPECT_EQ(pattern.glob(), c.glob) << c.pattern;
        EXPECT_EQ(pattern.case_sensitive(), c.case_sensitive) << c.pattern;
        EXPECT_FALSE(pattern.empty());
    }
    EXPECT_TRUE(NamePattern("").empty());
    EXPECT_FALSE(NamePattern("").matches(""));
    EXPECT_FALSE(NamePattern("").matches("a"));
}

TEST(NamePattern, LongNamesAreFoldedWhole) {
    const std::string name = std::string(300, 'x') + "Needle";
    EXPECT_TRUE(NamePattern("needle").matches(name));
    EXPECT_FALSE(NamePattern("needles").matches(name));
}

}  // namespace
}  // namespace plotmere::query
