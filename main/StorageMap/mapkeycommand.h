#pragma once
// What a key press on the map asks for. Kept apart from the widget so the whole key table can be
// checked row by row.

#include <Qt>

#include "CoreSession/coresession.h"

struct MapKeyCommand {
    enum class Kind {
        unhandled,     // passed on to the widget's default handling
        navigate,      // send `navigation` to the model without a trail
        requestTrash,  // ask for the Move to Trash confirmation of the selection
        showMenu,      // open the selected entry's menu
    };
    Kind kind = Kind::unhandled;
    CoreNavigation navigation = CoreNavigation::select;

    friend bool operator==(const MapKeyCommand&, const MapKeyCommand&) = default;
};

// In this order: Ctrl with Backspace or Delete requests the Trash; Shift-F10 and the Menu key
// show the menu; then, with neither Ctrl, Alt nor Meta held (Shift and the keypad do not
// matter), Return and Enter open the selection, Backspace and Delete go up, Home goes to the
// full scan, Left and Up select the previous entry, Right and Down the next one. Anything else,
// menu shortcuts such as Ctrl+Up included, is unhandled.
MapKeyCommand mapKeyCommand(int key, Qt::KeyboardModifiers modifiers);
