/*
 * A non-modal window that lists the largest changes in the compared folder, under a heading that
 * counts them or explains why there are none. refresh() fills the list from the model's
 * biggestChanges() and records the snapshot revision and comparing state it listed. The model's
 * signals call refresh() again only while the window is shown, and present() refreshes before
 * showing. A context-menu request builds a menu for the row through rowMenu().
 */
#include "BiggestChanges/biggestchangeswindow.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "CoreModel/coremodel.h"
#include "CoreSession/displaytext.h"
#include "EntryActions/entryaction.h"
#include "EntryActions/pathclipboard.h"
#include "EntryList/listedentriesmodel.h"
#include "EntryList/listedentriesview.h"
#include "StorageMap/entrymenu.h"

BiggestChangesWindow::BiggestChangesWindow(CoreModel* model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("biggestChanges"));
    setWindowTitle(QStringLiteral("Biggest Changes"));
    setAccessibleName(QStringLiteral("Biggest Changes"));
    setModal(false);
    resize(720, 420);
    auto* column = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setWordWrap(true);
    column->addWidget(heading_);
    list_ = new ListedEntriesView(model, QStringLiteral("Biggest changes"),
                                  new ListedEntriesModel(nullptr, ListedEntriesModel::Rows::changes), this);
    list_->setObjectName(QStringLiteral("biggestChangesList"));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    heading_->setBuddy(list_);
    column->addWidget(list_, 1);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A request away from any row falls back to the current row. With neither, rowMenu() gets
        // -1 and no menu appears.
        const QModelIndex index = list_->indexAt(at).isValid() ? list_->indexAt(at) : list_->currentIndex();
        if (auto menu = rowMenu(index.row())) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // The menu deletes itself when closed, so ownership is released to it before the
            // non-blocking popup.
            menu.release()->popup(list_->viewport()->mapToGlobal(at));
        }
    });
    if (model_) {
        // A new snapshot makes the listed trails stale, and a comparison that ends or starts
        // changes what there is to list: list again while the window is open.
        connect(model_, &CoreModel::frameChanged, this, [this] {
            // Frame changes that keep the same snapshot revision and comparing state would list
            // the same rows, so they are skipped.
            if (isVisible() && model_ &&
                (model_->snapshotRevision() != listedRevision_ || model_->comparing() != listedComparing_)) {
                refresh();
            }
        });
        connect(model_, &CoreModel::comparisonChanged, this, [this] {
            // A hidden window is not refreshed; present() catches up when it is shown.
            if (isVisible()) {
                refresh();
            }
        });
    }
}

void BiggestChangesWindow::refresh() {
    if (!model_) {
        return;
    }
    // Recorded first, so that the frameChanged check compares against this listing even when the
    // method returns early below.
    listedRevision_ = model_->snapshotRevision();
    listedComparing_ = model_->comparing();
    ListedEntriesModel* rows = list_->entries();
    const auto changes = model_->biggestChanges();
    // With no result, the heading explains how to start a comparison when none is running, and
    // otherwise says that nothing changed in the current frame's folder.
    if (!changes) {
        rows->clear();
        heading_->setText(
            !model_->comparing()
                ? QStringLiteral(
                      "Compare with an earlier scan (Navigate ▸ Compare With…) to list what changed.")
                : QString(QStringLiteral("Nothing changed in ") + model_->frame().path));
        return;
    }
    rows->setEntries(changes->results, changes->revision);
    const QString since = model_->comparison().since();
    if (changes->results.isEmpty()) {
        heading_->setText(QStringLiteral("Nothing changed in ") + changes->folder.path +
                          QStringLiteral(" since ") + since);
        return;
    }
    // For example, 5 results out of 12 changed entries read "The 5 largest changes of 12 in
    // <folder> since <since>", with the numbers as DisplayText::count formats them. A single
    // result reads "The largest change of …".
    const QString count =
        changes->results.size() == 1
            ? QStringLiteral("The largest change")
            : QString(QStringLiteral("The ") + DisplayText::count(std::uint64_t(changes->results.size())) +
                      QStringLiteral(" largest changes"));
    heading_->setText(count + QStringLiteral(" of ") + DisplayText::count(changes->changed) +
                      QStringLiteral(" in ") + changes->folder.path + QStringLiteral(" since ") + since);
}

void BiggestChangesWindow::present() {
    // Refreshing before show() means the first paint already has current rows.
    refresh();
    show();
    raise();
    activateWindow();
    list_->setFocus(Qt::OtherFocusReason);
    // Only when nothing is current, so that a row chosen on an earlier visit stays selected.
    if (list_->entries()->rowCount() > 0 && !list_->currentIndex().isValid()) {
        list_->setCurrentIndex(list_->entries()->index(0, 0));
    }
}

std::unique_ptr<QMenu> BiggestChangesWindow::rowMenu(int row) {
    ListedEntriesModel* rows = list_->entries();
    if (row < 0 || row >= rows->rowCount()) {
        return nullptr;
    }
    const CoreEntry& entry = rows->entry(row);
    // Entries still on disk get the full entry menu from buildEntryMenu().
    if (!rows->gone(row)) {
        return buildEntryMenu(model_, entry, this);
    }
    // Gone from the disk: nothing to reveal or move, only the path to copy.
    auto menu = std::make_unique<QMenu>(this);
    QAction* copy = menu->addAction(label(EntryAction::copyPath));
    // The path is captured by value, so the action still works if the list is refilled while the
    // menu is open.
    connect(copy, &QAction::triggered, this, [path = entry.path] { copyPathToClipboard(path); });
    return menu;
}
