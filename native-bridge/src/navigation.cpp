// Moving the view and the selection of a session. Every refusal leaves both untouched.

#include <algorithm>
#include <vector>

#include "session.h"
#include "tree_path.h"

namespace plotmere::bridge {
namespace {

// Path components as the file system reads them: empty components (repeated or trailing
// separators) and interior "." are dropped; a leading "/" or a leading "." is a component.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    if (!path.empty() && path.front() == '/') {
        parts.push_back("/");
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && (part != "." || (start == 0 && parts.empty()))) {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

}  // namespace

bool Session::open(const map::Trail& trail) {
    const std::optional<scan::Node> node = resolve_node(snapshot_->root(), trail);
    if (!node || node->entry_type() != scan::EntryType::Dir) {
        return false;
    }
    map::Trail next = trail;  // copied first: a failed copy must leave the view as it was
    view_ = std::move(next);
    selection_.reset();
    return true;
}

bool Session::step(bool forward) {
    const std::optional<scan::Node> folder = resolve_node(snapshot_->root(), view_);
    if (!folder) {
        return false;
    }
    const std::vector<std::size_t> order = map::ordered_children(*folder, apparent_);
    if (order.empty()) {
        return false;
    }
    std::size_t position = 0;
    // Only a selection directly inside the viewed folder has a place in its order.
    if (selection_ && selection_->size() == view_.size() + 1 &&
        std::equal(view_.begin(), view_.end(), selection_->begin())) {
        const auto found = std::find(order.begin(), order.end(), selection_->back());
        if (found != order.end()) {
            const auto current = static_cast<std::size_t>(found - order.begin());
            position = forward ? std::min(current + 1, order.size() - 1) : (current == 0 ? 0 : current - 1);
        }
    }
    map::Trail selected = view_;
    selected.push_back(order[position]);
    selection_ = std::move(selected);
    return true;
}

bool Session::navigate(std::int32_t command, const std::optional<map::Trail>& trail) {
    synchronize();
    if (!snapshot_) {
        return false;
    }
    switch (static_cast<NavigationCommand>(command)) {
        case NavigationCommand::Select: {
            if (!trail || !resolve_node(snapshot_->root(), *trail)) {
                return false;
            }
            map::Trail next = *trail;
            selection_ = std::move(next);
            return true;
        }
        case NavigationCommand::Open:
            return trail && open(*trail);
        case NavigationCommand::Up: {
            if (view_.empty()) {
                return false;
            }
            map::Trail left = view_;
            view_.pop_back();
            selection_ = std::move(left);
            return true;
        }
        case NavigationCommand::Top:
            view_.clear();
            selection_.reset();
            return true;
        case NavigationCommand::Next:
            return step(true);
        case NavigationCommand::Previous:
            return step(false);
        case NavigationCommand::OpenSelection: {
            if (!selection_) {
                return false;
            }
            const map::Trail target = *selection_;
            return open(target);
        }
    }
    return false;
}

bool Session::focus_path(std::string_view path) {
    synchronize();
    if (!snapshot_) {
        return false;
    }
    const scan::Node root = snapshot_->root();
    const std::vector<std::string_view> wanted = components(path);
    const std::vector<std::string_view> prefix = components(root.name());
    if (wanted.size() < prefix.size() || !std::equal(prefix.begin(), prefix.end(), wanted.begin())) {
        return false;
    }
    map::Trail trail;
    scan::Node node = root;
    for (std::size_t k = prefix.size(); k < wanted.size(); ++k) {
        const std::string_view part = wanted[k];
        if (part == "." || part == ".." || part == "/") {
            return false;
        }
        // Every child's path is its parent's path joined with its name, and a name is a single
        // plain component, so comparing paths component-wise reduces to comparing names.
        const auto children = node.children();
        const auto found = std::find_if(children.begin(), children.end(),
                                        [&](scan::Node child) { return child.name() == part; });
        if (found == children.end()) {
            return false;
        }
        trail.push_back(static_cast<std::uint64_t>(found - children.begin()));
        node = *found;
    }
    if (node.entry_type() != scan::EntryType::Dir) {
        return false;
    }
    view_ = std::move(trail);
    selection_.reset();
    return true;
}

}  // namespace plotmere::bridge
