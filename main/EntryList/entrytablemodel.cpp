/*
 * Presents one frame's entries as a table whose rows map through order_, a permutation of the
 * frame's entry indexes. setFrame takes the entries and the change baseline, sums their bytes for
 * the share column, sorts with the current column and order, and collects the kinds present. sort
 * rebuilds the permutation and moves persistent indexes by their entries' trails so selections
 * follow their entries. Core selections are matched to rows by trail, exactly in rowForTrail or by
 * prefix in rowHolding.
 */
#include "EntryList/entrytablemodel.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <array>
#include <functional>
#include <numeric>

#include "CoreModel/coremodel.h"
#include "CoreSession/displaytext.h"

EntryTableModel::EntryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void EntryTableModel::setFrame(const CoreFrame& frame) {
    // An identical frame resets nothing, so the view keeps its scroll position and selection.
    if (frame.entries == entries_ && frame.changeSince == since_) {
        return;
    }
    beginResetModel();
    entries_ = frame.entries;
    since_ = frame.changeSince;
    // Example: entries of 300, 100 and unknown bytes total 400; the unknown one counts as 0.
    total_ = 0;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        total_ += bytesOf(entries_.view(i));
    }
    // Sorts with the last chosen column and order, so a new folder keeps the user's sort.
    applySort();
    collectKindNames();
    endResetModel();
}

std::uint64_t EntryTableModel::bytesOf(const CoreEntryView& entry) {
    // Entries without a known byte count weigh nothing in the total, the shares and the size
    // order.
    return entry.bytes().value_or(0);
}

int EntryTableModel::rowForTrail(const QList<qint64>& trail) const {
    // Linear search in displayed order; the first exact trail match wins, -1 when none matches.
    for (std::size_t row = 0; row < order_.size(); ++row) {
        if (entries_.view(order_[row]).hasTrail(trail)) {
            return int(row);
        }
    }
    return -1;
}

int EntryTableModel::rowHolding(const QList<qint64>& trail) const {
    for (std::size_t row = 0; row < order_.size(); ++row) {
        const std::span<const qint64> own = entries_.view(order_[row]).trail();
        // The row's trail must be a prefix of `trail`, equal length included. Example: a row [2,
        // 5] holds [2, 5, 9]; a row [2, 6] does not.
        if (own.size() <= std::size_t(trail.size()) && std::equal(own.begin(), own.end(), trail.begin())) {
            return int(row);
        }
    }
    return -1;
}

void EntryTableModel::collectKindNames() {
    QStringList& names = kindNames_;
    names.clear();
    // One flag per kind index plus one for folders; names are listed in the order entries first
    // show them.
    std::array<bool, coreKindCount + 1> seen{};
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const CoreEntryView e = entries_.view(i);
        // Folders are counted in the slot past the kinds.
        const int index = e.folder() ? coreKindCount : coreKindIndex(e.kind());
        // A negative kind index is left out of the list.
        if (index >= 0 && !seen[std::size_t(index)]) {
            seen[std::size_t(index)] = true;
            names << (e.folder() ? QStringLiteral("Folder") : coreKindName(index));
        }
    }
}

double EntryTableModel::shareOf(int row) const {
    // Example: 100 bytes of a 400-byte total is 0.25; a zero total gives 0 for every row instead
    // of dividing by zero.
    return total_ == 0 ? 0.0 : double(bytesOf(view(row))) / double(total_);
}

QString EntryTableModel::shareText(double share) {
    if (share <= 0) {
        return QStringLiteral("0%");
    }
    if (share < 0.0005) {
        return QStringLiteral("< 0.1%");
    }
    // A fixed British English locale keeps a decimal point whatever the system locale; 0.25 reads
    // 25.0%, 0.002 reads 0.2%.
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(share * 100, 'f', 1) + QLatin1Char('%');
}

int EntryTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no rows.
    return parent.isValid() ? 0 : int(order_.size());
}

int EntryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant EntryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const CoreEntryView e = view(index.row());
    const int column = index.column();
    // Screen readers get the same text the cells display.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (column) {
            case name: {
                const QString mark = namesMark(e.links());
                return mark.isEmpty() ? e.name().toString()
                                      : QString(e.name().toString() + QStringLiteral(" · ") + mark);
            }
            case size:
                return e.size().toString();
            case share:
                return shareText(shareOf(index.row()));
            case items:
                return e.items() ? DisplayText::count(*e.items()) : QString();
            case kind:
                return e.folder() ? QStringLiteral("Folder") : coreKindName(coreKindIndex(e.kind()));
            case change:
                return e.change() ? e.change()->text : QString();
            default:
                return {};
        }
    }
    // shareRole gives the unrounded fraction, while the display role gives the rounded text.
    if (role == shareRole && column == share) {
        return shareOf(index.row());
    }
    if (role == Qt::ToolTipRole) {
        // The tooltip is the entry's label measured against the frame's change baseline.
        return e.value().label(since_);
    }
    if (role == Qt::TextAlignmentRole &&
        (column == size || column == share || column == items || column == change)) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant EntryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Qt asks this role for a header's first order: Size, Share and Items start descending, the
    // other columns ascending.
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole) {
        // Figures are read largest first, names from A.
        const bool figure = section == size || section == share || section == items;
        return int(figure ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
        case name:
            return QStringLiteral("Name");
        case size:
            return QStringLiteral("Size");
        case share:
            return QStringLiteral("Share");
        case items:
            return QStringLiteral("Items");
        case kind:
            return QStringLiteral("Kind");
        case change:
            return QStringLiteral("Change");
        default:
            return {};
    }
}

void EntryTableModel::sort(int column, Qt::SortOrder order) {
    // A column of -1 (no sort indicator) or past the table leaves the order unchanged.
    if (column < 0 || column >= columnCount_) {
        return;
    }
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes point at rows; their entries' trails are saved so each can be found again
    // after the reorder.
    const QModelIndexList before = persistentIndexList();
    std::vector<QList<qint64>> trails;
    trails.reserve(std::size_t(before.size()));
    for (const QModelIndex& index : before) {
        const std::span<const qint64> trail = view(index.row()).trail();
        trails.emplace_back(trail.begin(), trail.end());
    }
    sortColumn_ = column;
    sortOrder_ = order;
    applySort();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        // Each persistent index moves to the row now holding its entry and keeps its column.
        after.push_back(this->index(rowForTrail(trails[std::size_t(i)]), before[i].column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void EntryTableModel::applySort() {
    // Starts from the core's order 0..n−1, which the stable sort keeps among equal entries.
    order_.resize(std::size_t(entries_.size()));
    std::iota(order_.begin(), order_.end(), 0);
    const auto bytesAt = [this](int i) { return bytesOf(entries_.view(i)); };
    // Compares in ascending order; the direction is applied below so ties stay in the core's order.
    std::function<int(int, int)> compare;
    switch (sortColumn_) {
        case name: {
            QCollator collator;
            // Numeric mode puts "file2" before "file10"; case is ignored.
            collator.setNumericMode(true);
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            compare = [this, collator](int a, int b) {
                return collator.compare(entries_.view(a).name(), entries_.view(b).name());
            };
            break;
        }
        case items:
            compare = [this](int a, int b) {
                // Files (no count) come before every folder.
                const auto left = entries_.view(a).items() ? qint64(*entries_.view(a).items()) : -1;
                const auto right = entries_.view(b).items() ? qint64(*entries_.view(b).items()) : -1;
                return left < right ? -1 : left > right ? 1 : 0;
            };
            break;
        case kind:
            compare = [this](int a, int b) {
                return coreKindName(coreKindIndex(entries_.view(a).kind()))
                    .compare(coreKindName(coreKindIndex(entries_.view(b).kind())));
            };
            break;
        case change:
            // Entries without a change compare as a change of 0.
            compare = [this](int a, int b) {
                const CoreChange* left = entries_.view(a).change();
                const CoreChange* right = entries_.view(b).change();
                const std::int64_t l = left ? left->change : 0;
                const std::int64_t r = right ? right->change : 0;
                return l < r ? -1 : l > r ? 1 : 0;
            };
            break;
        default:
            // Size, Share and any other column compare by bytes, unknown sizes as 0.
            compare = [bytesAt](int a, int b) {
                const auto left = bytesAt(a);
                const auto right = bytesAt(b);
                return left < right ? -1 : left > right ? 1 : 0;
            };
            break;
    }
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    // Example: sizes 5, 9, 5 in core order sort descending as 9, then both 5s in their core order.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    });
}
