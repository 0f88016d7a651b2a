#include <gtest/gtest.h>

#include "plotmere/scan/path_text.h"

namespace plotmere::scan {
namespace {

struct Order {
    const char* a;
    const char* b;
    int expected;  // sign of compare_path_order(a, b)
};

class PathOrderTest : public ::testing::TestWithParam<Order> {};

TEST_P(PathOrderTest, ComparesComponentWise) {
    const Order& o = GetParam();
    const int sign = [](int v) { return (v > 0) - (v < 0); }(compare_path_order(o.a, o.b));
    EXPECT_EQ(sign, o.expected) << o.a << " vs " << o.b;
    const int reverse = [](int v) { return (v > 0) - (v < 0); }(compare_path_order(o.b, o.a));
    EXPECT_EQ(reverse, -o.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathOrderTest,
    ::testing::Values(Order{"/r/a/x", "/r/a-b", -1},  // component order, unlike plain byte order
                      Order{"/r/a", "/r/a/b", -1},    // a proper prefix first
                      Order{"/r/B", "/r/a", -1}, Order{"/r/a", "/r/a.txt", -1}, Order{"/r/a.txt", "/r/b", -1},
                      Order{"/r//a/", "/r/a", 0}, Order{"/r/./a", "/r/a", 0}, Order{"r/a", "r/a", 0},
                      Order{"/r/\x7F", "/r/\xC3\xA9", -1}));  // bytes compare unsigned

TEST(PathText, LossyUtf8ReplacesEachInvalidSequence) {
    EXPECT_EQ(lossy_utf8("ok"), "ok");
    EXPECT_EQ(lossy_utf8("a\xFF"
                         "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(lossy_utf8("\xE2\x82"), "\xEF\xBF\xBD");  // a truncated sequence is one replacement
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));        // surrogates are not UTF-8
}

}  // namespace
}  // namespace plotmere::scan
