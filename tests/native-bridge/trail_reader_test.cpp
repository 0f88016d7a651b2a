/*
 * Tests read_trail, which parses a trail from text that must be exactly one JSON array of unsigned
 * 64-bit integers. JSON whitespace is allowed around tokens. Anything else yields no value: signs,
 * fractions, exponents, leading zeros, nested or non-numeric values, trailing bytes, overflow past
 * 2^64-1, or whitespace JSON does not define.
 */
#include "trail_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace plotmere::bridge {
namespace {

TEST(TrailReader, AcceptsOneArrayOfUnsignedIntegers) {
    struct Case {
        std::string text;
        map::Trail trail;
    };
    // Whitespace means only space, tab, CR and LF, and 18446744073709551615 is the largest value
    // accepted.
    const Case cases[] = {
        {"[]", {}},
        {"[0]", {0}},
        {"[0,3,1]", {0, 3, 1}},
        {" \t\r\n[ 0 ,\n3\t, 1 ] \n", {0, 3, 1}},
        {"[ ]", {}},
        {"[18446744073709551615]", {18446744073709551615ull}},
        {"[10,200,3000]", {10, 200, 3000}},
    };
    for (const auto& c : cases) {
        const auto trail = read_trail(c.text);
        ASSERT_TRUE(trail.has_value()) << c.text;
        EXPECT_EQ(*trail, c.trail) << c.text;
    }
}

TEST(TrailReader, RejectsEverythingElse) {
    // The final case is built with an explicit length so that its NUL byte stays in the string as
    // trailing text.
    const std::string cases[] = {
        "",
        " ",
        "0",
        "null",
        "{}",
        "[",
        "]",
        "[0",
        "0]",
        "[-1]",
        "[-0]",
        "[+1]",
        "[1.0]",
        "[1.]",
        "[1e3]",
        "[1E3]",
        "[01]",
        "[00]",
        "[0x1]",
        "[1,]",
        "[,1]",
        "[1,,2]",
        "[,]",
        "[1 2]",
        "[[1]]",
        "[\"1\"]",
        "[true]",
        "[null]",
        "[1][2]",
        "[1] x",
        "[1]]",
        "x[1]",
        "[18446744073709551616]",
        "[99999999999999999999]",
        "[1\x0b]",          // vertical tab is not JSON whitespace
        "\xef\xbb\xbf[1]",  // byte order mark
        "[\xc2\xa0"
        "1]",  // no-break space
        std::string("[1]\0", 4),
    };
    for (const auto& text : cases) {
        EXPECT_FALSE(read_trail(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace plotmere::bridge
