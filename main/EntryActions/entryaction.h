#pragma once
// The four things a user can do with an entry of the map. The raw values are stable; the order
// of `allEntryActions` is the order of menu items and accessibility actions.

#include <QString>
#include <array>

enum class EntryAction { openFolder = 0, showInFinder = 1, copyPath = 2, trash = 3 };

inline constexpr std::array<EntryAction, 4> allEntryActions{
    EntryAction::openFolder, EntryAction::showInFinder, EntryAction::copyPath, EntryAction::trash};

// "Open Folder", "Show in File Manager", "Copy Path", "Move to Trash…".
QString label(EntryAction action);

inline int rawValue(EntryAction action) {
    return static_cast<int>(action);
}
