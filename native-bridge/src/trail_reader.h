#pragma once
// Reads a trail given as JSON text: exactly one array of non-negative integers that fit in
// 64 bits, with optional JSON whitespace around the tokens. Anything else (signs, fractions,
// exponents, leading zeros, nested values, trailing text, overflow) is refused.

#include <optional>
#include <string_view>

#include "plotmere/map/layout.h"

namespace plotmere::bridge {

std::optional<map::Trail> read_trail(std::string_view text);

}  // namespace plotmere::bridge
