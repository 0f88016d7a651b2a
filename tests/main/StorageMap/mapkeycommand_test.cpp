// The map's key table, one row per key and modifier combination.
#include "StorageMap/mapkeycommand.h"

#include <gtest/gtest.h>

namespace {

using Kind = MapKeyCommand::Kind;

// One table row: what names the case in failure messages, and expected holds the command kind and,
// for navigate rows only, the navigation the lookup must return.
struct KeyCase {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    MapKeyCommand expected;
};

// Runs the key lookup over each row. The rows show that Ctrl-Delete and Ctrl-Backspace request
// trash while the bare keys navigate up, that Shift and the keypad modifier leave a key's meaning
// as it is, and that Ctrl, Alt or Meta turn a navigation key into no command. A {} row expects the
// kind of a default-constructed command.
TEST(MapKeyCommand, Table) {
    const KeyCase cases[] = {
        {"Ctrl-Delete", Qt::Key_Delete, Qt::ControlModifier, {Kind::requestTrash}},
        {"Ctrl-Backspace", Qt::Key_Backspace, Qt::ControlModifier, {Kind::requestTrash}},
        {"Ctrl-Shift-Delete", Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier, {Kind::requestTrash}},
        {"Shift-F10", Qt::Key_F10, Qt::ShiftModifier, {Kind::showMenu}},
        {"Menu key", Qt::Key_Menu, Qt::NoModifier, {Kind::showMenu}},
        {"F10 alone", Qt::Key_F10, Qt::NoModifier, {}},
        {"Return", Qt::Key_Return, Qt::NoModifier, {Kind::navigate, CoreNavigation::openSelection}},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, {Kind::navigate, CoreNavigation::openSelection}},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, {Kind::navigate, CoreNavigation::up}},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, {Kind::navigate, CoreNavigation::up}},
        {"Shift-Delete", Qt::Key_Delete, Qt::ShiftModifier, {Kind::navigate, CoreNavigation::up}},
        {"Home", Qt::Key_Home, Qt::NoModifier, {Kind::navigate, CoreNavigation::top}},
        {"Left", Qt::Key_Left, Qt::NoModifier, {Kind::navigate, CoreNavigation::previous}},
        {"Up", Qt::Key_Up, Qt::NoModifier, {Kind::navigate, CoreNavigation::previous}},
        {"Right", Qt::Key_Right, Qt::NoModifier, {Kind::navigate, CoreNavigation::next}},
        {"Down", Qt::Key_Down, Qt::NoModifier, {Kind::navigate, CoreNavigation::next}},
        {"keypad Down", Qt::Key_Down, Qt::KeypadModifier, {Kind::navigate, CoreNavigation::next}},
        {"Shift-Right", Qt::Key_Right, Qt::ShiftModifier, {Kind::navigate, CoreNavigation::next}},
        // With Ctrl, Alt or Meta a key is the window's: menu shortcuts work while the map has focus.
        {"Ctrl-Up (the Up command)", Qt::Key_Up, Qt::ControlModifier, {}},
        {"Ctrl-Down", Qt::Key_Down, Qt::ControlModifier, {}},
        {"Ctrl-Home", Qt::Key_Home, Qt::ControlModifier, {}},
        {"Ctrl-Return", Qt::Key_Return, Qt::ControlModifier, {}},
        {"Alt-Right", Qt::Key_Right, Qt::AltModifier, {}},
        {"Alt-Backspace", Qt::Key_Backspace, Qt::AltModifier, {}},
        {"Meta-Left", Qt::Key_Left, Qt::MetaModifier, {}},
        {"Ctrl-0 (the Full Map command)", Qt::Key_0, Qt::ControlModifier, {}},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, {}},
        {"a letter", Qt::Key_A, Qt::NoModifier, {}},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, {}},
    };
    // Each row is looked up on its own, so one wrong row is reported by its name without hiding
    // the others.
    for (const KeyCase& c : cases) {
        const MapKeyCommand command = mapKeyCommand(c.key, c.modifiers);
        EXPECT_EQ(command.kind, c.expected.kind) << c.what;
        // Navigation is compared only for navigate rows, the only rows that set one; "Home", for
        // example, must give navigate with top.
        if (c.expected.kind == Kind::navigate) {
            EXPECT_EQ(command.navigation, c.expected.navigation) << c.what;
        }
    }
}

}  // namespace
