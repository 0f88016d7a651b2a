#pragma once
// Where past scans are remembered: $XDG_DATA_HOME/plotmere/history (~/.local/share when the
// variable is unset or not absolute). Only the path: nothing here touches the disk.

#include <QByteArray>

namespace HistoryFolder {

// The history folder's path, as bytes.
QByteArray path();

}  // namespace HistoryFolder
