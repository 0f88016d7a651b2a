// Size texts: unit choice before rounding, one decimal rounded from the exact binary value
// with ties to even.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

#include "plotmere/map/layout.h"

namespace plotmere::map {
namespace {

TEST(SizeLabel, Table) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1, "1 B"},
        {1023, "1023 B"},
        {1024, "1.0 KiB"},
        {1280, "1.2 KiB"},  // 1.25: a tie, rounded to even
        {1792, "1.8 KiB"},  // 1.75: a tie, rounded to even (up)
        {1536, "1.5 KiB"},
        {2304, "2.2 KiB"},        // 2.25
        {1126, "1.1 KiB"},        // 1.0996…
        {1048575, "1024.0 KiB"},  // unit chosen before rounding
        {1048576, "1.0 MiB"},
        {std::uint64_t{5} << 29, "2.5 GiB"},
        {std::uint64_t{1} << 40, "1.0 TiB"},
        {std::uint64_t{1} << 50, "1.0 PiB"},
        {std::uint64_t{1} << 60, "1024.0 PiB"},  // PiB is the largest unit
        {~std::uint64_t{0}, "16384.0 PiB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(size_label(bytes), text) << bytes;
    }
}

// An independent rounding in integers: the double value d (bytes converted to double) is
// split as q * 2^shift + rem exactly, the tenths are q * 10 + rem * 10 / 2^shift, and the
// remainder decides the rounding with ties to even.
std::string reference_label(std::uint64_t bytes) {
    if (bytes < 1024) {
        return std::to_string(bytes) + " B";
    }
    static constexpr std::array<const char*, 5> kUnits = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    const double d = static_cast<double>(bytes);
    int unit = 0;
    while (unit < 4 && d >= std::ldexp(1.0, 10 * (unit + 2))) {
        ++unit;
    }
    const int shift = 10 * (unit + 1);
    const double q_double = std::floor(std::ldexp(d, -shift));
    const auto q = static_cast<std::uint64_t>(q_double);
    const auto rem = static_cast<std::uint64_t>(d - std::ldexp(q_double, shift));
    const std::uint64_t scaled = rem * 10;
    std::uint64_t tenths = q * 10 + (scaled >> shift);
    const std::uint64_t left = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (left > half || (left == half && tenths % 2 == 1)) {
        ++tenths;
    }
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + kUnits[unit];
}

TEST(SizeLabel, MatchesExactRoundingAcrossRanges) {
    std::mt19937_64 rng(7);
    for (int shift = 10; shift <= 63; ++shift) {
        const std::uint64_t base = std::uint64_t{1} << shift;
        for (int i = 0; i < 300; ++i) {
            // Random values, and exact ties near them: at one decimal the only exact ties in
            // binary are x.25 and x.75 of the unit.
            const std::uint64_t value = base + rng() % base;
            EXPECT_EQ(size_label(value), reference_label(value)) << value;
            const int unit_shift = 10 * std::min(shift / 10, 5);
            const std::uint64_t quarter = std::uint64_t{1} << (unit_shift - 2);
            const std::uint64_t tie =
                (value >> unit_shift << unit_shift) + (rng() % 2 == 0 ? 1 : 3) * quarter;
            EXPECT_EQ(size_label(tie), reference_label(tie)) << tie;
        }
    }
}

}  // namespace
}  // namespace plotmere::map
