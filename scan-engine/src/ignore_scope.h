#pragma once
// The ignore files that apply to one folder: its own ".ignore" and ".gitignore" and, through
// the parent chain, those of every folder above it. Scopes live on the walkers' stacks for as
// long as the folder's entries are being visited, so a child scope can point at its parent.

#include <optional>
#include <string>
#include <string_view>

#include "plotmere/scan/ignore_rules.h"

namespace plotmere::scan {

struct IgnoreScope {
    const IgnoreScope* parent = nullptr;
    std::string name;  // this folder's name inside its parent, for paths relative to an ancestor
    std::optional<IgnoreRules> dot_ignore;
    std::optional<IgnoreRules> git_ignore;
    bool has_git = false;    // the folder holds ".git": it is the top of a git work tree
    bool in_git = false;     // this folder or one above it holds ".git"
    bool any_rules = false;  // this scope or one above it has a non-empty rule set

    // Links this scope below `parent_scope` once its own files are known.
    void attach(const IgnoreScope* parent_scope);

    // Whether the entry `name` of this folder is dropped by the ignore files: the nearest
    // folder's decision wins; ".ignore" decisions win over ".gitignore" ones; ".gitignore"
    // files count only inside a git work tree and only up to its top.
    bool ignores(std::string_view entry_name, bool is_dir) const;
};

}  // namespace plotmere::scan
