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

// Path order: paths compared component by component, each pair of components as byte strings
// (a proper prefix first); when one path's components are a prefix of the other's, the shorter
// path comes first. Empty components and interior "." are not components, so "/r/a/x" sorts
// before "/r/a-b". Returns <0, 0 or >0.
int compare_path_order(std::string_view a, std::string_view b);

}  // namespace plotmere::scan
