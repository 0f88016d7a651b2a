/*
 * A folder dialog that answers with the chosen folder's bytes rather than its text. accept() takes
 * the dialog's single selected local path and asks LocalPath to recover the on-disk bytes behind
 * it. When those bytes differ and name an existing folder, they are kept in recovered_ and the
 * dialog closes through QDialog::accept, which skips QFileDialog's own check. chosen() answers
 * recovered_ when set, otherwise the dialog's selection.
 */
#include "NativeApp/folderchooser.h"

#include <sys/stat.h>

#include "FolderAccess/localpath.h"

namespace {

bool isFolder(const QByteArray& path) {
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The one local path the dialog answers with, as bytes, or nothing.
QByteArray selectedPath(const QFileDialog& dialog) {
    const QList<QUrl> urls = dialog.selectedUrls();
    return urls.size() == 1 && urls.front().isLocalFile() ? LocalPath::bytesOf(urls.front()) : QByteArray();
}

}  // namespace

FolderChooser::FolderChooser(QWidget* parent, const QByteArray& start)
    : QFileDialog(parent, QStringLiteral("Choose a folder or volume")) {
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    if (!start.isEmpty()) {
        setDirectory(LocalPath::display(start));
    }
}

QByteArray FolderChooser::chosen() const {
    return recovered_.isEmpty() ? selectedPath(*this) : recovered_;
}

void FolderChooser::accept() {
    // Cleared first, so a later acceptance is never answered with bytes recovered for an earlier
    // one.
    recovered_.clear();
    const QByteArray path = selectedPath(*this);
    const QByteArray found = LocalPath::recoverDisplayed(path);
    if (!path.isEmpty() && found != path && isFolder(found)) {
        recovered_ = found;
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}
