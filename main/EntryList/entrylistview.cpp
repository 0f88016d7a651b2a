#include "EntryList/entrylistview.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include "CoreModel/coremodel.h"
#include "EntryList/entrytablemodel.h"
#include "EntryList/sharedelegate.h"
#include "StorageMap/entrymenu.h"

EntryListView::EntryListView(CoreModel* model, QWidget* parent)
    : QTableView(parent), model_(model), entries_(new EntryTableModel(this)) {
    setObjectName(QStringLiteral("entryList"));
    setAccessibleName(QStringLiteral("Entries"));
    setAccessibleDescription(QStringLiteral("The viewed folder's entries, largest first"));
    setModel(entries_);
    setItemDelegateForColumn(EntryTableModel::share, new ShareDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // Rows of one height make 20,000 of them as cheap as 20: nothing is measured per row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setSectionResizeMode(EntryTableModel::name, QHeaderView::Stretch);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(true);
    for (int column : {int(EntryTableModel::size), int(EntryTableModel::share), int(EntryTableModel::items),
                       int(EntryTableModel::kind), int(EntryTableModel::change)}) {
        horizontalHeader()->setSectionResizeMode(column, QHeaderView::Interactive);
    }
    setColumnWidth(EntryTableModel::size, 80);
    setColumnWidth(EntryTableModel::share, 120);
    setColumnWidth(EntryTableModel::items, 70);
    setColumnWidth(EntryTableModel::kind, 110);
    setColumnWidth(EntryTableModel::change, 90);
    setColumnHidden(EntryTableModel::change, true);
    // Largest first until a header is clicked; the indicator is set first so that turning
    // sorting on sorts by it.
    horizontalHeader()->setSortIndicator(EntryTableModel::size, Qt::DescendingOrder);
    setSortingEnabled(true);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowChosen(current); });
    connect(this, &QAbstractItemView::doubleClicked, this, &EntryListView::open);
    if (model_) {
        connect(model_, &CoreModel::frameChanged, this, &EntryListView::synchronize);
    }
    synchronize();
}

void EntryListView::synchronize() {
    if (!model_) {
        return;
    }
    synchronizing_ = true;
    const CoreFrame& frame = model_->frame();
    entries_->setFrame(frame);
    // The change is a column only while comparing.
    setColumnHidden(EntryTableModel::change, !model_->comparing());
    const int row = frame.selection ? entries_->rowForTrail(frame.selection->trail) : -1;
    if (row < 0) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        const QModelIndex index = entries_->index(row, EntryTableModel::name);
        if (selectionModel()->currentIndex().row() != row || !selectionModel()->isRowSelected(row)) {
            selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        scrollTo(index);
    }
    synchronizing_ = false;
}

void EntryListView::rowChosen(const QModelIndex& current) {
    if (synchronizing_ || !model_ || !current.isValid()) {
        return;
    }
    const CoreEntry& entry = entries_->entry(current.row());
    if (model_->frame().selection && model_->frame().selection->trail == entry.trail) {
        return;
    }
    const QList<qint64> trail = entry.trail;
    if (!model_->navigate(CoreNavigation::select, trail)) {
        // Refused (a Move to Trash runs): the list shows the core's selection again.
        synchronize();
    }
}

void EntryListView::open(const QModelIndex& index) {
    if (!model_ || !index.isValid()) {
        return;
    }
    const CoreEntry entry = entries_->entry(index.row());
    if (entry.folder) {
        model_->navigate(CoreNavigation::open, entry.trail);
    }
}

void EntryListView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            open(currentIndex());
            event->accept();
            return;
        case Qt::Key_Backspace:
            if (model_) {
                model_->navigate(CoreNavigation::up);
            }
            event->accept();
            return;
        default:
            QTableView::keyPressEvent(event);
    }
}

void EntryListView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (!model_ || model_->busy()) {
        return;
    }
    QModelIndex index = currentIndex();
    QPoint anchor = visualRect(index).center();
    if (event->reason() != QContextMenuEvent::Keyboard) {
        index = indexAt(event->pos());
        anchor = event->pos();
        if (index.isValid()) {
            // The entry under the pointer becomes the selection before its menu appears.
            setCurrentIndex(index);
        }
    }
    if (!index.isValid()) {
        return;
    }
    popUpMenu(entries_->entry(index.row()), viewport()->mapToGlobal(anchor));
}

void EntryListView::popUpMenu(const CoreEntry& entry, QPoint globalAnchor) {
    QMenu* menu = buildEntryMenu(model_, entry, this).release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        if (action) {
            runEntryMenuCommand(model_, *action);
        }
    });
    menu->popup(globalAnchor);
}
