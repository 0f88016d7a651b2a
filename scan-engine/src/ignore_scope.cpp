/*
 * Links ignore scopes into a parent chain and decides whether an entry is ignored by walking that
 * chain upward, rebuilding the entry's path relative to each ancestor folder as it goes.
 */
#include "ignore_scope.h"

namespace plotmere::scan {

void IgnoreScope::attach(const IgnoreScope* parent_scope) {
    parent = parent_scope;
    // Flags are inherited, so attach must run after has_git and both rule sets are filled in, and
    // after the parent itself was attached.
    in_git = has_git || (parent && parent->in_git);
    const bool own_rules = (dot_ignore && !dot_ignore->empty()) || (git_ignore && !git_ignore->empty());
    any_rules = own_rules || (parent && parent->any_rules);
}

bool IgnoreScope::ignores(std::string_view entry_name, bool is_dir) const {
    if (!any_rules) {
        return false;
    }
    IgnoreMatch from_ignore = IgnoreMatch::None;
    IgnoreMatch from_git = IgnoreMatch::None;
    bool git_open = in_git;
    std::string relative(entry_name);
    // Because any_rules is inherited, a scope without it means no folder above has rules either,
    // so the walk stops there.
    for (const IgnoreScope* scope = this; scope && scope->any_rules; scope = scope->parent) {
        if (from_ignore == IgnoreMatch::None && scope->dot_ignore) {
            from_ignore = scope->dot_ignore->match(relative, is_dir);
        }
        // The folder holding ".git" is still consulted; only the scopes above it are closed off by
        // git_open.
        if (git_open && from_git == IgnoreMatch::None && scope->git_ignore) {
            from_git = scope->git_ignore->match(relative, is_dir);
        }
        if (scope->has_git) {
            git_open = false;  // .gitignore files above the work tree do not apply
        }
        // An ".ignore" verdict overrides any ".gitignore" one, so nothing above needs checking.
        if (from_ignore != IgnoreMatch::None) {
            break;
        }
        if (scope->parent) {
            // Prepends this folder's name for the next ancestor: entry "x" of folder "b" under "a"
            // is tested against a's rules as "b/x".
            relative.insert(0, 1, '/');
            relative.insert(0, scope->name);
        }
    }
    const IgnoreMatch decision = from_ignore != IgnoreMatch::None ? from_ignore : from_git;
    // A Keep verdict from either file, as well as None, leaves the entry in.
    return decision == IgnoreMatch::Ignore;
}

}  // namespace plotmere::scan
