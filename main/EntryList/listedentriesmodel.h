#pragma once
// Rows of found entries (search results, largest files): name, size and path, in the order the
// core listed them (largest first). Each list remembers the snapshot revision it was made under,
// so choosing a row of an older snapshot can be refused. Listed changes (Biggest Changes) show
// path, change, size then and size now instead.

#include <QAbstractTableModel>
#include <QList>
#include <cstdint>

#include "CoreSession/corerecords.h"

class ListedEntriesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, size, path, columnCount_ };
    // The columns of listed changes.
    enum ChangeColumn { changePath, changeAmount, sizeThen, sizeNow, changeColumnCount_ };
    enum class Rows { found, changes };

    explicit ListedEntriesModel(QObject* parent = nullptr, Rows rows = Rows::found);

    Rows rows() const { return rows_; }
    // Whether the entry at `row` is gone: it has no place in today's map.
    bool gone(int row) const;

    void setEntries(const QList<CoreEntry>& entries, std::uint64_t revision);
    void clear() { setEntries({}, 0); }

    const CoreEntry& entry(int row) const { return entries_[row]; }
    std::uint64_t revision() const { return revision_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant foundData(const CoreEntry& entry, int column) const;
    QVariant changeData(const CoreEntry& entry, int column) const;

    Rows rows_;
    QList<CoreEntry> entries_;
    std::uint64_t revision_ = 0;
};
