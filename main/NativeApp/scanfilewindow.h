#pragma once
// What the main window does for scan files: its title says when the map shows a scan file
// (the file's name and when it was written), and a file dropped on it is opened as one.

#include <QObject>
#include <QString>
#include <optional>

#include "CoreSession/scanfilerecords.h"

class CoreModel;
class QWidget;

namespace ScanFileWindow {

// "server.json · scan file of 13 Dec 2026, 08:01 · Plotmere" for a file or stream, `appName`
// alone for a scan of this machine or before the first map.
QString title(const std::optional<SnapshotSource>& source, const QString& appName);

// Keeps `window`'s title with the model's source, and opens a local file dropped on it.
void attach(QWidget& window, CoreModel& model, const QString& appName);

}  // namespace ScanFileWindow
