#include "StorageMap/mapkeycommand.h"

MapKeyCommand mapKeyCommand(int key, Qt::KeyboardModifiers modifiers) {
    using Kind = MapKeyCommand::Kind;
    const bool deleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    if (deleting && modifiers.testFlag(Qt::ControlModifier)) {
        return {Kind::requestTrash};
    }
    if ((key == Qt::Key_F10 && modifiers.testFlag(Qt::ShiftModifier)) || key == Qt::Key_Menu) {
        return {Kind::showMenu};
    }
    // The plain keys are the map's only without Ctrl, Alt or Meta: with one of those held they
    // belong to the window (Ctrl+Up is the Up command, Ctrl+0 the full map), whatever has focus.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return {};
    }
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return {Kind::navigate, CoreNavigation::openSelection};
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            return {Kind::navigate, CoreNavigation::up};
        case Qt::Key_Home:
            return {Kind::navigate, CoreNavigation::top};
        case Qt::Key_Left:
        case Qt::Key_Up:
            return {Kind::navigate, CoreNavigation::previous};
        case Qt::Key_Right:
        case Qt::Key_Down:
            return {Kind::navigate, CoreNavigation::next};
        default:
            return {};
    }
}
