/*
 * Builds the open and export file dialogs for scan files. Both are window-modal, shown with open()
 * so the call returns at once, and deleted when closed. Each connects fileSelected to the model,
 * with the model as context object. The export path is decided by exportPath from the chosen name
 * and the filter picked.
 */
#include "NativeApp/scanfiledialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include "CoreModel/coremodel.h"

namespace {

const QString plainFilter = QStringLiteral("Scan file (*.json)");
// The export handler compares the selected filter against this exact string to decide on
// compression.
const QString compressedFilter = QStringLiteral("Compressed scan file, zstd (*.json.zst)");

QFileDialog* dialog(QWidget* parent, const QString& title) {
    auto* made = new QFileDialog(parent, title);
    // The dialog deletes itself on close, so a returned pointer must not be used after that.
    made->setAttribute(Qt::WA_DeleteOnClose);
    made->setWindowModality(Qt::WindowModal);
    return made;
}

}  // namespace

namespace ScanFileDialogs {

QFileDialog* askOpen(QWidget* parent, CoreModel& model) {
    QFileDialog* open = dialog(parent, QStringLiteral("Open Scan File"));
    open->setAcceptMode(QFileDialog::AcceptOpen);
    open->setFileMode(QFileDialog::ExistingFile);
    open->setNameFilters(
        {QStringLiteral("Scan files (*.json *.json.gz *.json.zst)"), QStringLiteral("All files (*)")});
    open->setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    QObject::connect(open, &QFileDialog::fileSelected, &model,
                     [&model](const QString& file) { model.openScanFile(QFile::encodeName(file)); });
    open->open();
    return open;
}

QFileDialog* askExport(QWidget* parent, CoreModel& model) {
    QFileDialog* save = dialog(parent, QStringLiteral("Export Scan"));
    save->setAcceptMode(QFileDialog::AcceptSave);
    save->setFileMode(QFileDialog::AnyFile);
    save->setNameFilters({plainFilter, compressedFilter});
    save->setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
    // "/home/u/photos" proposes "photos.json". A root path gives an empty dirName, so the name
    // falls back to "scan".
    QString folderName = QDir(model.frame().rootPath).dirName();
    if (folderName.isEmpty()) {
        folderName = QStringLiteral("scan");
    }
    save->selectFile(folderName + QStringLiteral(".json"));
    QObject::connect(save, &QFileDialog::fileSelected, &model, [&model, save](const QString& file) {
        model.exportScan(exportPath(file, save->selectedNameFilter() == compressedFilter));
    });
    save->open();
    return save;
}

QByteArray exportPath(const QString& chosen, bool compressed) {
    QByteArray path = QFile::encodeName(chosen);
    // With the compressed filter, "a.json" becomes "a.json.zst" and "a.json.zst" stays as it is;
    // with the plain filter the name is untouched.
    if (compressed && !path.endsWith(".zst")) {
        path += ".zst";
    }
    return path;
}

}  // namespace ScanFileDialogs
