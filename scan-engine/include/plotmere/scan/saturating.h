#pragma once
// Size arithmetic that stops at 2^64 - 1 instead of wrapping. Sparse files can claim up to
// 2^63 - 1 bytes each, so a handful of them already exceeds what 64 bits hold; a total that
// wrapped would show a folder smaller than its own children.

#include <cstdint>
#include <limits>

namespace plotmere::scan {

inline constexpr std::uint64_t kLargestSize = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? kLargestSize : sum;
}

// `blocks` 512-byte blocks in bytes.
constexpr std::uint64_t blocks_to_bytes(std::uint64_t blocks) noexcept {
    return blocks > (kLargestSize >> 9) ? kLargestSize : blocks << 9;
}

}  // namespace plotmere::scan
