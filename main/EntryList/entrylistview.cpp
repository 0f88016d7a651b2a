/*
 * Shows the viewed folder's entries as a sortable, single-selection table that mirrors the core
 * model's frame. synchronize pushes each frame into EntryTableModel, shows the Change column only
 * while comparing, and makes the entry holding the selected tile the current row; synchronizing_
 * keeps those row moves from being sent back through rowChosen. User choices flow the other way: a
 * changed row becomes a select navigation, Return or a double click opens a folder, Backspace goes
 * up, and the context menu is the map's entry menu. fitColumns refits the Share and Kind widths
 * after every frame and resize.
 */
#include "EntryList/entrylistview.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <algorithm>

#include "CoreModel/coremodel.h"
#include "EntryList/entrytablemodel.h"
#include "EntryList/sharedelegate.h"
#include "StorageMap/entrymenu.h"

EntryListView::EntryListView(CoreModel* model, QWidget* parent)
    : QTableView(parent), model_(model), entries_(new EntryTableModel(this)) {
    setObjectName(QStringLiteral("entryList"));
    setAccessibleName(QStringLiteral("Entries"));
    setModel(entries_);
    setItemDelegateForColumn(EntryTableModel::share, new ShareDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    // Tab leaves the table instead of walking its cells.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // Rows of one height make 20,000 of them as cheap as 20: nothing is measured per row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is the font's line height plus 8 pixels, fixed once from the font at
    // construction.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setSectionResizeMode(EntryTableModel::name, QHeaderView::Stretch);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(true);
    // The figure columns stay resizable by the user; Name alone stretches over whatever width is
    // left.
    for (int column : {int(EntryTableModel::size), int(EntryTableModel::share), int(EntryTableModel::items),
                       int(EntryTableModel::kind), int(EntryTableModel::change)}) {
        horizontalHeader()->setSectionResizeMode(column, QHeaderView::Interactive);
    }
    setColumnWidth(EntryTableModel::size, 80);
    setColumnWidth(EntryTableModel::share, shareWidth);
    setColumnWidth(EntryTableModel::items, 70);
    setColumnWidth(EntryTableModel::kind, 110);
    setColumnWidth(EntryTableModel::change, 90);
    // Change starts hidden; synchronize shows it once the model compares.
    setColumnHidden(EntryTableModel::change, true);
    // Largest first, the model's own order, until a header is clicked; no header shows it, so
    // the first click on Size (or Items) sorts largest first as well, and the next one turns it.
    horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    // Qt sorts by the indicator's section here; EntryTableModel::sort ignores -1, so the rows keep
    // the model's own order.
    setSortingEnabled(true);
    // Called once for the initial order; afterwards each indicator change refreshes the
    // description.
    describeOrder();
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &EntryListView::describeOrder);

    // currentRowChanged also fires when synchronize moves the current row itself; rowChosen drops
    // those through synchronizing_.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowChosen(current); });
    connect(this, &QAbstractItemView::doubleClicked, this, &EntryListView::open);
    if (model_) {
        connect(model_, &CoreModel::frameChanged, this, &EntryListView::synchronize);
    }
    // Fills the list from the frame current at construction, before any frameChanged arrives.
    synchronize();
}

void EntryListView::synchronize() {
    if (!model_) {
        return;
    }
    // Raised for the whole update so row changes made here are not sent back to the core as new
    // selections.
    synchronizing_ = true;
    const CoreFrame& frame = model_->frame();
    entries_->setFrame(frame);
    // The change is a column only while comparing.
    const bool hideChange = !model_->comparing();
    // Widths are refitted only when Change actually appears or disappears, since the fixed width
    // includes it.
    if (isColumnHidden(EntryTableModel::change) != hideChange) {
        setColumnHidden(EntryTableModel::change, hideChange);
        fitColumns();
    }
    // A tile deeper than the list's entries is marked by the row of the entry that holds it.
    const int row = frame.selection ? entries_->rowHolding(frame.selection->trail) : -1;
    if (row < 0) {
        // With no matching row both the selection and the current index are cleared, so the list
        // marks nothing.
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        const QModelIndex index = entries_->index(row, EntryTableModel::name);
        // An already current and selected row is left alone, so the selection model emits nothing
        // needless.
        if (selectionModel()->currentIndex().row() != row || !selectionModel()->isRowSelected(row)) {
            selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        // The row is scrolled into view on every frame, even when it was already current.
        scrollTo(index);
    }
    synchronizing_ = false;
    // Refitted after every frame because Kind's wanted width depends on the names present in the
    // new entries.
    fitColumns();
}

void EntryListView::describeOrder() {
    // The section is -1 before any header click, which falls to the default branch: the model's
    // own largest-first order.
    const int column = horizontalHeader()->sortIndicatorSection();
    const bool descending = horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
    QString order;
    switch (column) {
        case EntryTableModel::name:
            order = descending ? QStringLiteral("by name, Z to A") : QStringLiteral("by name, A to Z");
            break;
        case EntryTableModel::items:
            order = descending ? QStringLiteral("most items first") : QStringLiteral("fewest items first");
            break;
        case EntryTableModel::kind:
            order = descending ? QStringLiteral("by kind, Z to A") : QStringLiteral("by kind, A to Z");
            break;
        case EntryTableModel::size:
        // Share is each entry's bytes over the total, so it reads like Size.
        case EntryTableModel::share:
            order = descending ? QStringLiteral("largest first") : QStringLiteral("smallest first");
            break;
        default:
            order = QStringLiteral("largest first");
            break;
    }
    setAccessibleDescription(QStringLiteral("The viewed folder's entries, ") + order);
}

void EntryListView::fitColumns() {
    // Kind takes the width its longest name needs while Name keeps nameMinimum of the room the
    // figures leave; in a narrow list the share's bar gives way first, then Kind (which
    // shortens its names).
    const QFontMetrics metrics = fontMetrics();
    // The focus frame's margin on both sides plus 12 pixels; the Kind header's title gets 16
    // pixels more than the names.
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 12;
    int kindWanted =
        metrics.horizontalAdvance(
            horizontalHeader()->model()->headerData(EntryTableModel::kind, Qt::Horizontal).toString()) +
        padding + 16;
    // kindNames holds only the kinds present in this folder, so Kind's width follows the folder
    // being viewed.
    for (const QString& kind : entries_->kindNames()) {
        kindWanted = std::max(kindWanted, metrics.horizontalAdvance(kind) + padding);
    }
    // In a narrow list the share's bar gives way before the names do: the percentage alone
    // still reads, a name cut to "…" does not.
    const int fixed = columnWidth(EntryTableModel::size) + columnWidth(EntryTableModel::items) +
                      (isColumnHidden(EntryTableModel::change) ? 0 : columnWidth(EntryTableModel::change));
    // Example with Change hidden: fixed is 80 + 70 = 150, Kind's floor 70; at width 600, 600 − 150
    // − 70 − 120 = 260 clamps to 120; at 400 it is 60; at 350 it stays at the 60 minimum.
    const int share =
        std::clamp(viewport()->width() - fixed - std::min(kindMinimum, kindWanted) - nameMinimum,
                   shareMinimum, shareWidth);
    // Set only on a change, so repeated fits leave the header untouched.
    if (columnWidth(EntryTableModel::share) != share) {
        setColumnWidth(EntryTableModel::share, share);
    }
    // Example: width 400, fixed 150 and share 60 leave room 190; Kind gets clamp(190 − 120, 70,
    // 110) = 70 and Name stretches over the remaining 120.
    const int room = viewport()->width() - fixed - share;
    const int kind = std::clamp(room - nameMinimum, std::min(kindMinimum, kindWanted), kindWanted);
    if (columnWidth(EntryTableModel::kind) != kind) {
        setColumnWidth(EntryTableModel::kind, kind);
    }
}

void EntryListView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // Refits after the base class has resized, so the widths use the new viewport width.
    fitColumns();
}

void EntryListView::rowChosen(const QModelIndex& current) {
    // Ignores row moves made by synchronize itself and cleared current indexes.
    if (synchronizing_ || !model_ || !current.isValid()) {
        return;
    }
    const CoreEntry& entry = entries_->entry(current.row());
    // Equal trails mean the core already has this selection, so no navigation is sent.
    if (model_->frame().selection && model_->frame().selection->trail == entry.trail) {
        return;
    }
    // Copied first, because navigate may deliver a new frame that resets the table model under the
    // referenced entry.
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
    // Copied by value, since opening replaces the table's entries while navigate runs.
    const CoreEntry entry = entries_->entry(index.row());
    // Only folders open; Return or a double click on a file does nothing.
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
            // Backspace is accepted even without a model, so the table's own handling never sees
            // it.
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
    // While the model is busy no menu appears; the event is still accepted so no parent shows its
    // own.
    if (!model_ || model_->busy()) {
        return;
    }
    // A keyboard-invoked menu belongs to the current row and appears at its centre; a pointer menu
    // uses the row under the pointer.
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
    // A click on empty space, or no current row, shows no menu.
    if (!index.isValid()) {
        return;
    }
    popUpMenu(entries_->entry(index.row()), viewport()->mapToGlobal(anchor));
}

void EntryListView::popUpMenu(const CoreEntry& entry, QPoint globalAnchor) {
    // Ownership leaves the unique_ptr here; WA_DeleteOnClose makes the menu delete itself once it
    // closes.
    QMenu* menu = buildEntryMenu(model_, entry, this).release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        if (action) {
            runEntryMenuCommand(model_, *action);
        }
    });
    // popup returns at once, unlike exec, so this handler does not block while the menu is open.
    menu->popup(globalAnchor);
}
