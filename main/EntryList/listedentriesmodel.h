#pragma once
// Rows of found entries (search results, largest files): name, size and path, in the order the
// core listed them (largest first). Each list remembers the snapshot revision it was made under,
// so choosing a row of an older snapshot can be refused.

#include <QAbstractTableModel>
#include <QList>
#include <cstdint>

#include "CoreSession/corerecords.h"

class ListedEntriesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, size, path, columnCount_ };

    explicit ListedEntriesModel(QObject* parent = nullptr);

    void setEntries(const QList<CoreEntry>& entries, std::uint64_t revision);
    void clear() { setEntries({}, 0); }

    const CoreEntry& entry(int row) const { return entries_[row]; }
    std::uint64_t revision() const { return revision_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<CoreEntry> entries_;
    std::uint64_t revision_ = 0;
};
