#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "plotmere/map/layout.h"

namespace plotmere::map {

std::string size_label(std::uint64_t bytes) {
    if (bytes < 1024) {
        return std::to_string(bytes) + " B";
    }
    static constexpr std::array<std::string_view, 5> kUnits = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    // Scaling by powers of two is exact, so the only rounding before formatting is the
    // conversion of the integer to double.
    double value = std::ldexp(static_cast<double>(bytes), -10);
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < kUnits.size()) {
        value = std::ldexp(value, -10);
        ++unit;
    }
    // to_chars with a precision rounds the exact binary value correctly, ties to even.
    std::array<char, 32> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
    std::string text(buffer.data(), result.ptr);
    text += ' ';
    text += kUnits[unit];
    return text;
}

}  // namespace plotmere::map
