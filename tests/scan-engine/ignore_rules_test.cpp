/*
 * A parameterised table of gitignore-style rules. Each Case parses its rules text, matches one
 * path relative to the ignore file's folder and compares the result with Ignore, Keep or None.
 * Keep comes only from a negated line that matched last. None means that no line matched.
 */
#include "plotmere/scan/ignore_rules.h"

#include <gtest/gtest.h>

namespace plotmere::scan {
namespace {

// is_dir stands in for what the scan knows about the entry, since rules ending in a slash apply to
// folders only.
struct Case {
    const char* rules;
    const char* path;  // relative to the ignore file's folder
    bool is_dir;
    IgnoreMatch expected;
};

// gtest picks up this overload to print a failing parameter as its rules, path and folder flag,
// instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << "rules=\"" << c.rules << "\" path=\"" << c.path << "\" dir=" << c.is_dir;
}

class IgnoreRulesTest : public ::testing::TestWithParam<Case> {};

TEST_P(IgnoreRulesTest, Matches) {
    const Case& c = GetParam();
    EXPECT_EQ(IgnoreRules::parse(c.rules).match(c.path, c.is_dir), c.expected);
}

// One-letter aliases keep each table row on a single line.
constexpr auto I = IgnoreMatch::Ignore;
constexpr auto K = IgnoreMatch::Keep;
constexpr auto N = IgnoreMatch::None;

INSTANTIATE_TEST_SUITE_P(
    Gitignore, IgnoreRulesTest,
    ::testing::Values(
        // plain names match at any depth
        Case{"foo", "foo", false, I}, Case{"foo", "a/b/foo", false, I}, Case{"foo", "foobar", false, N},
        Case{"foo", "a/foo/b", false, N},
        // comments, blank lines, escapes
        Case{"# foo\n\n", "# foo", false, N}, Case{"\\#foo", "#foo", false, I},
        Case{"\\!foo", "!foo", false, I}, Case{"foo   ", "foo", false, I}, Case{"foo\\ ", "foo ", false, I},
        Case{"foo\r\n", "foo", false, I},
        // negation: the last matching line wins
        Case{"*.log\n!keep.log", "keep.log", false, K}, Case{"*.log\n!keep.log", "other.log", false, I},
        Case{"!keep.log\n*.log", "keep.log", false, I},
        // trailing slash: folders only
        Case{"build/", "build", true, I}, Case{"build/", "build", false, N},
        Case{"build/", "src/build", true, I},
        // anchoring by a leading or inner slash
        Case{"/foo", "foo", false, I}, Case{"/foo", "a/foo", false, N}, Case{"a/foo", "a/foo", false, I},
        Case{"a/foo", "b/a/foo", false, N}, Case{"a/*.c", "a/x.c", false, I},
        Case{"a/*.c", "a/b/x.c", false, N},
        // wildcards never cross a slash
        Case{"*.c", "x.c", false, I}, Case{"*.c", "dir/x.c", false, I}, Case{"*.c", "x.cc", false, N},
        Case{"f?o", "foo", false, I}, Case{"f?o", "fo", false, N}, Case{"a?b", "a/b", false, N},
        Case{"*", "anything", true, I},
        // bracket expressions
        Case{"[abc].txt", "b.txt", false, I}, Case{"[abc].txt", "d.txt", false, N},
        Case{"[a-c]x", "bx", false, I}, Case{"[!a-c]x", "bx", false, N}, Case{"[!a-c]x", "dx", false, I},
        Case{"[^a]x", "ax", false, N}, Case{"[]]x", "]x", false, I}, Case{"[x", "[x", false, I},
        // double stars
        Case{"**/foo", "foo", false, I}, Case{"**/foo", "a/b/foo", false, I}, Case{"a/**", "a/x", false, I},
        Case{"a/**", "a/x/y", false, I}, Case{"a/**", "a", true, N}, Case{"a/**/b", "a/b", false, I},
        Case{"a/**/b", "a/x/y/b", false, I}, Case{"a/**/b", "a/x/c", false, N},
        Case{"a**b", "axxb", false, I},
        // case-sensitive, byte-wise
        Case{"Foo", "foo", false, N}, Case{"*.TXT", "a.txt", false, N},
        Case{"caf\xC3\xA9", "caf\xC3\xA9", false, I}, Case{"bad\xFF*", "bad\xFFname", false, I},
        // nothing to match
        Case{"", "foo", false, N}, Case{"/", "foo", true, N}));

}  // namespace
}  // namespace plotmere::scan
