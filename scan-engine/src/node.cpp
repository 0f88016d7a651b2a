#include "plotmere/scan/node.h"

namespace plotmere::scan {

std::string_view to_string(EntryType type) {
    switch (type) {
    case EntryType::File: return "File";
    case EntryType::Dir: return "Dir";
    case EntryType::Special: return "Special";
    case EntryType::Unknown: return "Unknown";
    }
    return "Unknown";
}

std::string join_path(std::string_view parent, std::string_view name) {
    std::string out;
    out.reserve(parent.size() + 1 + name.size());
    out.append(parent);
    if (!out.empty() && out.back() != '/') {
        out.push_back('/');
    }
    out.append(name);
    return out;
}

Node unavailable(std::string_view name) {
    Node node;
    node.set_name(name);
    node.set_readable(false);
    node.set_complete(false);
    node.set_entry_type(EntryType::Unknown);
    return node;
}

}  // namespace plotmere::scan
