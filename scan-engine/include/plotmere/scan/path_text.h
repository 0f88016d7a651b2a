#pragma once
// Paths are byte strings; the documents and messages that show them need text.

#include <optional>
#include <string>
#include <string_view>

namespace plotmere::scan {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 with every maximal invalid sequence replaced by one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The last normal component of a path ("b" for "/a/b/", "a" for "a/."), or nothing when
// the path has none ("/", "", a path ending in "..").
std::optional<std::string_view> last_component(std::string_view path);

}  // namespace plotmere::scan
