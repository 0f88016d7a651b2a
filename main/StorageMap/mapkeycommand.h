#pragma once
// What a key press on the map asks for. Kept apart from the widget so the whole key table can be
// checked row by row.

#include <Qt>
#include <cstdint>

struct MapKeyCommand {
    enum class Kind {
        unhandled,     // passed on to the widget's default handling
        navigate,      // send `code` to the model without a trail
        requestTrash,  // ask for the Move to Trash confirmation of the selection
        showMenu,      // open the selected entry's menu
    };
    Kind kind = Kind::unhandled;
    std::uint32_t code = 0;

    friend bool operator==(const MapKeyCommand&, const MapKeyCommand&) = default;
};

// Navigation codes the map sends (the core's numbering).
namespace MapNavigation {
inline constexpr std::uint32_t select = 0;
inline constexpr std::uint32_t open = 1;
inline constexpr std::uint32_t up = 2;
inline constexpr std::uint32_t top = 3;
inline constexpr std::uint32_t next = 4;
inline constexpr std::uint32_t previous = 5;
inline constexpr std::uint32_t openSelection = 6;
}  // namespace MapNavigation

// In this order: Ctrl with Backspace or Delete requests the Trash; Shift-F10 and the Menu key
// show the menu; then, with neither Ctrl, Alt nor Meta held (Shift and the keypad do not
// matter), Return and Enter open the selection, Backspace and Delete go up, Home goes to the
// full scan, Left and Up select the previous entry, Right and Down the next one. Anything else,
// menu shortcuts such as Ctrl+Up included, is unhandled.
MapKeyCommand mapKeyCommand(int key, Qt::KeyboardModifiers modifiers);
