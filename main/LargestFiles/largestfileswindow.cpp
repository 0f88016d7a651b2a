/*
 * A non-modal dialog with a heading above a list of the model's largest files. refresh records the
 * snapshot revision it listed, so frameChanged relists only while the window is visible and the
 * revision has moved on. present refreshes, raises and focuses the list, and selects its first row
 * when none is current.
 */
#include "LargestFiles/largestfileswindow.h"

#include <QLabel>
#include <QVBoxLayout>

#include "CoreModel/coremodel.h"
#include "CoreSession/displaytext.h"
#include "EntryList/listedentriesmodel.h"
#include "EntryList/listedentriesview.h"

LargestFilesWindow::LargestFilesWindow(CoreModel* model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("largestFiles"));
    setWindowTitle(QStringLiteral("Largest Files"));
    setAccessibleName(QStringLiteral("Largest Files"));
    setModal(false);
    resize(640, 420);
    auto* column = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setWordWrap(true);
    column->addWidget(heading_);
    list_ = new ListedEntriesView(model, QStringLiteral("Largest files"), this);
    list_->setObjectName(QStringLiteral("largestFilesList"));
    heading_->setBuddy(list_);
    column->addWidget(list_, 1);
    if (model_) {
        // A new snapshot makes the listed trails stale: list again while the window is open.
        connect(model_, &CoreModel::frameChanged, this, [this] {
            // A hidden window is left stale; present lists again when it is next shown.
            if (isVisible() && model_ && model_->snapshotRevision() != listedRevision_) {
                refresh();
            }
        });
    }
}

void LargestFilesWindow::refresh() {
    if (!model_) {
        return;
    }
    // Recorded before asking, even when nothing comes back, so the same revision is not asked for
    // again.
    listedRevision_ = model_->snapshotRevision();
    const auto largest = model_->largestFiles();
    // No result: the list is emptied, and the heading depends on whether any folder is viewed.
    if (!largest) {
        list_->entries()->clear();
        heading_->setText(model_->frame().path.isEmpty()
                              ? QStringLiteral("Scan a folder to list its largest files.")
                              : QString(QStringLiteral("No files in ") + model_->frame().path));
        return;
    }
    list_->entries()->setEntries(largest->results, largest->revision);
    // One result reads "The largest file"; more read "The " plus the count and " largest files".
    const QString count =
        largest->results.size() == 1
            ? QStringLiteral("The largest file")
            : QString(QStringLiteral("The ") + DisplayText::count(std::uint64_t(largest->results.size())) +
                      QStringLiteral(" largest files"));
    heading_->setText(count + QStringLiteral(" of ") + DisplayText::count(largest->fileCount) +
                      QStringLiteral(" in ") + largest->folder.path + QStringLiteral(" · ") +
                      largest->folder.size);
    // An empty list overrides the heading just set.
    if (largest->results.isEmpty()) {
        heading_->setText(QStringLiteral("No files in ") + largest->folder.path);
    }
}

void LargestFilesWindow::present() {
    refresh();
    show();
    raise();
    activateWindow();
    list_->setFocus(Qt::OtherFocusReason);
    // An existing current row is kept; the first row is chosen only when there is none.
    if (list_->entries()->rowCount() > 0 && !list_->currentIndex().isValid()) {
        list_->setCurrentIndex(list_->entries()->index(0, 0));
    }
}
