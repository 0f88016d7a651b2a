#pragma once
// The rows of the list beside the map: the viewed folder's entries as the current frame lists
// them, with name, size, share of the folder, item count, kind and, while comparing, the change
// since the baseline. The model sorts its own rows
// (by size, largest first, until a header is clicked) and keeps them when a new frame lists the
// same entries, so resizing the map or moving the selection never resets the list.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "CoreSession/corerecords.h"

class EntryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, size, share, items, kind, change, columnCount_ };
    // The share of the folder as a fraction in [0, 1] (a double), for the bar.
    static constexpr int shareRole = Qt::UserRole + 1;

    explicit EntryTableModel(QObject* parent = nullptr);

    // Takes the entries of `frame`; resets the rows only when the entries changed.
    void setFrame(const CoreFrame& frame);

    CoreEntry entry(int row) const { return view(row).value(); }
    CoreEntryView view(int row) const { return entries_.view(order_[std::size_t(row)]); }
    // The row showing the entry with `trail`, or -1.
    int rowForTrail(const QList<qint64>& trail) const;
    // The row showing the entry with `trail` or one that holds it (a deeper tile's), or -1.
    int rowHolding(const QList<qint64>& trail) const;
    // What the Kind column shows for the listed entries, each once.
    const QStringList& kindNames() const { return kindNames_; }
    // The fraction of the listed entries' total the entry at `row` takes.
    double shareOf(int row) const;
    // "12.3%", "< 0.1%" for a sliver that is not nothing, "0%".
    static QString shareText(double share);

    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Name sorts by name, Size and Share by size, Items by item count, Kind by kind, Change by
    // the signed change (entries without one count as unchanged); ties keep the core's order
    // (largest first).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void applySort();
    void collectKindNames();
    static std::uint64_t bytesOf(const CoreEntryView& entry);

    CoreEntries entries_;
    QString since_;           // what the changes are since, for the tooltips
    std::vector<int> order_;  // row -> index in entries_
    QStringList kindNames_;
    std::uint64_t total_ = 0;
    int sortColumn_ = size;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
};
