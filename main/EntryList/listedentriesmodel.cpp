#include "EntryList/listedentriesmodel.h"

ListedEntriesModel::ListedEntriesModel(QObject* parent) : QAbstractTableModel(parent) {}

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
    return parent.isValid() ? 0 : columnCount_;
}

QVariant ListedEntriesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const CoreEntry& e = entries_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
            case name:
                return e.name;
            case size:
                return e.size;
            case path:
                return e.path;
            default:
                return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        return e.label();
    }
    if (role == Qt::TextAlignmentRole && index.column() == size) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant ListedEntriesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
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
