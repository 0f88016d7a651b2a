/*
 * Shows a ListedEntriesModel as a read-only table with single-row selection, and turns a click or
 * Return on a row into a request to the core model to show that entry. choose refuses gone entries
 * and anything the core model turns down. It emits chosen only after a successful show.
 */
#include "EntryList/listedentriesview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

#include "CoreModel/coremodel.h"
#include "EntryList/listedentriesmodel.h"

ListedEntriesView::ListedEntriesView(CoreModel* model, const QString& accessibleName, QWidget* parent)
    : ListedEntriesView(model, accessibleName, new ListedEntriesModel(), parent) {}

ListedEntriesView::ListedEntriesView(CoreModel* model, const QString& accessibleName,
                                     ListedEntriesModel* entries, QWidget* parent)
    : QTableView(parent), model_(model), entries_(entries) {
    // Parenting to the view ties the entries model's lifetime to it, including the one the shorter
    // constructor creates without a parent.
    entries_->setParent(this);
    setAccessibleName(accessibleName);
    setModel(entries_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed rows a little taller than one text line keep row height independent of content.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    if (entries_->rows() == ListedEntriesModel::Rows::changes) {
        horizontalHeader()->setSectionResizeMode(ListedEntriesModel::changePath, QHeaderView::Stretch);
        for (int column : {ListedEntriesModel::sizeThen, ListedEntriesModel::sizeNow}) {
            setColumnWidth(column, 96);
        }
        // Wide enough for the longest change a row can show, a gone entry's, whole.
        setColumnWidth(
            ListedEntriesModel::changeAmount,
            std::max(96, fontMetrics().horizontalAdvance(QStringLiteral("\u2212999.9 GiB · gone")) + 16));
    } else {
        horizontalHeader()->setSectionResizeMode(ListedEntriesModel::path, QHeaderView::Stretch);
        setColumnWidth(ListedEntriesModel::name, 160);
        setColumnWidth(ListedEntriesModel::size, 80);
    }
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { choose(index.row()); });
}

bool ListedEntriesView::choose(int row) {
    // model_ is a QPointer, so once the core model is destroyed every choice fails here instead of
    // calling through a dangling pointer.
    if (!model_ || row < 0 || row >= entries_->rowCount() || entries_->gone(row)) {
        return false;
    }
    if (!model_->showEntry(entries_->entry(row), entries_->revision())) {
        return false;
    }
    Q_EMIT chosen();
    return true;
}

void ListedEntriesView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With no current row this passes -1, which choose refuses; the key is accepted either way
        // so the base table does not act on it as well.
        choose(currentIndex().row());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
