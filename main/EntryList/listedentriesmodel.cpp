/*
 * Serves core entries to Qt views in one of two layouts fixed at construction: found rows or
 * change rows. setEntries swaps the whole list under a model reset. data sends display and
 * accessible text through foundData or changeData according to the layout, so the same column
 * number means different things in each. The revision stored with the rows tells callers which
 * snapshot they came from.
 */
#include "EntryList/listedentriesmodel.h"

ListedEntriesModel::ListedEntriesModel(QObject* parent, Rows rows)
    : QAbstractTableModel(parent), rows_(rows) {}

// Bounds come first, so a row of -1 from an empty selection answers false instead of indexing the
// list; an entry without a change record is never gone.
bool ListedEntriesModel::gone(int row) const {
    if (row < 0 || row >= rowCount()) {
        return false;
    }
    const auto& change = entries_[row].change;
    return change && change->status == CoreChange::Status::gone;
}

// Identical rows under the same revision leave the view untouched, keeping its selection and
// scroll; the same rows under a new revision still reset, so they carry the newer revision.
void ListedEntriesModel::setEntries(const QList<CoreEntry>& entries, std::uint64_t revision) {
    if (entries == entries_ && revision == revision_) {
        return;
    }
    beginResetModel();
    entries_ = entries;
    revision_ = revision;
    endResetModel();
}

int ListedEntriesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

int ListedEntriesModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return rows_ == Rows::changes ? int(changeColumnCount_) : int(columnCount_);
}

QVariant ListedEntriesModel::foundData(const CoreEntry& e, int column) const {
    switch (column) {
        case name: {
            const QString mark = namesMark(e.links);
            // When namesMark gives text for the entry's links, it follows the name after a middle
            // dot; an empty mark leaves the bare name.
            return mark.isEmpty() ? e.name : QString(e.name + QStringLiteral(" · ") + mark);
        }
        case size:
            return e.size;
        case path:
            return e.path;
        default:
            return {};
    }
}

QVariant ListedEntriesModel::changeData(const CoreEntry& e, int column) const {
    // An entry without a change reads this default-constructed record, so the cases below need no
    // null checks.
    const CoreChange none;
    const CoreChange& c = e.change ? *e.change : none;
    switch (column) {
        case changePath:
            return e.path;
        case changeAmount:
            // "gone" says what the change alone does not: the entry is no longer there.
            return c.status == CoreChange::Status::gone ? QString(c.text + QStringLiteral(" · gone"))
                                                        : c.text;
        case sizeThen:
            return c.thenSize.isEmpty() ? QStringLiteral("–") : c.thenSize;
        case sizeNow:
            return c.nowSize.isEmpty() ? QStringLiteral("–") : c.nowSize;
        default:
            return {};
    }
}

QVariant ListedEntriesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const CoreEntry& e = entries_[index.row()];
    const bool changes = rows_ == Rows::changes;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return changes ? changeData(e, index.column()) : foundData(e, index.column());
    }
    if (role == Qt::ToolTipRole) {
        return changes && gone(index.row()) ? QString(e.path + QStringLiteral(" · gone")) : e.label();
    }
    // Change rows right-align every column except the path; found rows right-align only Size.
    const bool sizeColumn = changes ? index.column() != changePath : index.column() == size;
    if (role == Qt::TextAlignmentRole && sizeColumn) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant ListedEntriesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (rows_ == Rows::changes) {
        // Titles are indexed by ChangeColumn, so their order must follow that enum; sections
        // outside it get an empty variant.
        static const char* const titles[] = {"Path", "Change", "Then", "Now"};
        return section >= 0 && section < changeColumnCount_ ? QString::fromLatin1(titles[section])
                                                            : QVariant();
    }
    switch (section) {
        case name:
            return QStringLiteral("Name");
        case size:
            return QStringLiteral("Size");
        case path:
            return QStringLiteral("Path");
        default:
            return {};
    }
}
