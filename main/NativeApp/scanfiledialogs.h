#pragma once
// The file dialogs of scan files: Open Scan File… (export files plain, gzip or zstd, or any
// file) and Export Scan… (a ".json" file, or ".json.zst" for zstd). Both are window-modal and
// answer asynchronously; the chosen file goes to the model, which opens or writes it on the
// core's worker.

#include <QByteArray>
#include <QString>

class CoreModel;
class QFileDialog;
class QWidget;

namespace ScanFileDialogs {

// Shows the open dialog over `parent`; an accepted file is opened by `model`.
QFileDialog* askOpen(QWidget* parent, CoreModel& model);
// Shows the save dialog over `parent`, proposing "<scanned folder's name>.json"; the chosen
// file is written by `model`.
QFileDialog* askExport(QWidget* parent, CoreModel& model);

// The path to write for `chosen`: with the compressed filter picked, ".zst" is added to a name
// that lacks it.
QByteArray exportPath(const QString& chosen, bool compressedFilter);

}  // namespace ScanFileDialogs
