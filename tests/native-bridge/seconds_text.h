#pragma once
// Status texts carry a measured duration; tests match everything around it exactly.

#include <cctype>
#include <string_view>

namespace plotmere::testing {

// True when `text` is `before`, then seconds with exactly two decimals and "s", then `after`.
inline bool has_seconds_between(std::string_view text, std::string_view before, std::string_view after) {
    if (text.size() < before.size() + after.size() || text.substr(0, before.size()) != before ||
        text.substr(text.size() - after.size()) != after) {
        return false;
    }
    const std::string_view middle = text.substr(before.size(), text.size() - before.size() - after.size());
    const auto point = middle.find('.');
    if (point == std::string_view::npos || point == 0 || middle.size() != point + 4 || middle.back() != 's') {
        return false;
    }
    for (std::size_t i = 0; i + 1 < middle.size(); ++i) {
        if (i != point && !std::isdigit(static_cast<unsigned char>(middle[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace plotmere::testing
