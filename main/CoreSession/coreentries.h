#pragma once
// A frame's listed entries, stored flat: one array of fixed-size rows, one array of trail
// steps, one UTF-16 text arena, and the changes out of line. A folder of twenty thousand
// entries decodes into a handful of large blocks instead of a hundred thousand small strings and
// lists, so its first frame touches little fresh memory, a later frame reuses the blocks of one
// that is gone, and freeing a frame frees a few blocks.
//
// `CoreEntries` shares its storage when copied, like a QList. Reading a row through a
// `CoreEntryView` costs nothing; `operator[]` and iteration hand out whole `CoreEntry` values,
// which allocate their strings, for the places that keep or pass on one entry.

#include <QList>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "CoreSession/coreentry.h"
#include "CoreSession/prefault.h"

// Where a text lies in the arena, in UTF-16 code units.
struct EntryText {
    std::uint32_t at = 0;
    std::uint32_t size = 0;
};

// The storage behind CoreEntries. The decoder fills it; after that it is only read.
class EntryColumns {
public:
    struct Row {
        std::uint64_t items = 0;
        std::uint64_t bytes = 0;
        EntryText name, path, size, kind;
        std::uint32_t trailAt = 0;
        std::uint32_t trailSize = 0;
        std::uint32_t change = 0;  // 1 + its index in changes, 0 for none
        std::uint8_t flags = 0;
        std::uint16_t links = 0;  // storedLinks(): 0 for none, else the count up to 65,535
    };
    // A link count as a row keeps it, in the room the row has to spare: 0 for none, counts of
    // 65,535 names or more as 65,535.
    static std::uint16_t storedLinks(std::optional<std::uint64_t> links) {
        return links ? std::uint16_t(std::min<std::uint64_t>(std::max<std::uint64_t>(*links, 1), 65535)) : 0;
    }
    enum Flag : std::uint8_t {
        folder = 1,
        complete = 2,
        match = 4,
        containsMatch = 8,
        hasItems = 16,
        hasBytes = 32,
        hasKind = 64,
        // `path` holds only the folder part ("/r/d/"): the path is that followed by the name,
        // as for every child of a frame's viewed folder, which then share one copy of it.
        pathJoined = 128,
    };

    // A cleared storage for this thread to fill: one whose last list is gone, with its blocks
    // kept, or a new one.
    static std::shared_ptr<EntryColumns> reusable();

    void clear();
    qsizetype size() const { return qsizetype(rows_.size()); }
    // Room for `rows` rows, `units` code units of text and `steps` trail steps. Room that
    // stays unused costs no memory, so a generous bound is cheaper than growing, which touches
    // the old and the new block. Returns what of the blocks made anew `rows` rows with about
    // `likelyUnits` of text will fill, for the caller to fault in early.
    std::vector<prefault::Range> reserve(qsizetype rows, std::size_t units, std::size_t steps,
                                         std::size_t likelyUnits = 0);

    // Building, row by row: begin a row, add its trail steps and texts, set its fields. False
    // when the storage's 32-bit offsets would overflow.
    Row& beginRow() { return rows_.emplace_back(); }
    bool addTrailStep(qint64 step);
    // Appends UTF-8 text (as QString::fromUtf8 reads it) or UTF-16 text to the arena.
    bool addText(std::string_view utf8, EntryText& out);
    bool addText(QStringView text, EntryText& out);
    void addChange(Row& row, CoreChange change);
    bool append(const CoreEntry& entry);
    void removeLast();

    const Row& row(qsizetype index) const { return rows_[std::size_t(index)]; }
    std::span<const qint64> trail(const Row& row) const {
        return {trails_.data() + row.trailAt, row.trailSize};
    }
    QStringView text(EntryText text) const { return {text_.data() + text.at, qsizetype(text.size)}; }
    const CoreChange* change(const Row& row) const {
        return row.change == 0 ? nullptr : &changes_[row.change - 1];
    }

private:
    std::vector<Row> rows_;
    std::vector<qint64> trails_;
    std::vector<char16_t> text_;
    std::vector<CoreChange> changes_;
};

// One row of a CoreEntries, read in place. Valid while the list it came from lives.
class CoreEntryView {
public:
    CoreEntryView(const EntryColumns& columns, qsizetype index)
        : columns_(&columns), row_(&columns.row(index)) {}

    std::span<const qint64> trail() const { return columns_->trail(*row_); }
    QStringView name() const { return columns_->text(row_->name); }
    QString path() const;
    QStringView size() const { return columns_->text(row_->size); }
    QStringView kind() const { return columns_->text(row_->kind); }
    bool folder() const { return has(EntryColumns::folder); }
    bool complete() const { return has(EntryColumns::complete); }
    bool match() const { return has(EntryColumns::match); }
    bool containsMatch() const { return has(EntryColumns::containsMatch); }
    std::optional<std::uint64_t> items() const;
    std::optional<std::uint64_t> bytes() const;
    const CoreChange* change() const { return columns_->change(*row_); }
    std::optional<std::uint64_t> links() const {
        return row_->links == 0 ? std::nullopt : std::optional<std::uint64_t>(row_->links);
    }

    // Whether the entry's trail is `trail`.
    bool hasTrail(const QList<qint64>& trail) const;
    // The whole entry as a value.
    CoreEntry value() const;

    friend bool operator==(const CoreEntryView& a, const CoreEntryView& b);

private:
    bool has(EntryColumns::Flag flag) const { return (row_->flags & flag) != 0; }

    const EntryColumns* columns_;
    const EntryColumns::Row* row_;
};

class CoreEntries {
public:
    CoreEntries() = default;
    // Takes a filled storage, which nothing changes after.
    explicit CoreEntries(std::shared_ptr<EntryColumns> columns) : columns_(std::move(columns)) {}
    CoreEntries(std::initializer_list<CoreEntry> entries);
    CoreEntries(const QList<CoreEntry>& entries);

    qsizetype size() const { return columns_ ? columns_->size() : 0; }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }

    CoreEntryView view(qsizetype index) const { return {*columns_, index}; }
    CoreEntry operator[](qsizetype index) const { return view(index).value(); }
    CoreEntry at(qsizetype index) const { return view(index).value(); }
    CoreEntry first() const { return view(0).value(); }
    CoreEntry last() const { return view(size() - 1).value(); }

    // The index of the entry whose trail is `trail`, or -1.
    qsizetype indexOfTrail(const QList<qint64>& trail) const;

    // Adds an entry; a storage shared with another list is copied first.
    void append(const CoreEntry& entry);
    void removeLast();
    QList<CoreEntry> toList() const;

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CoreEntry;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = CoreEntry;

        const_iterator() = default;
        const_iterator(const CoreEntries* list, qsizetype index) : list_(list), index_(index) {}
        CoreEntry operator*() const { return (*list_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.index_ == b.index_;
        }

    private:
        const CoreEntries* list_ = nullptr;
        qsizetype index_ = 0;
    };
    using iterator = const_iterator;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const CoreEntries& a, const CoreEntries& b);

private:
    // Makes the storage this list's alone, copying it when another list or the pool holds it.
    EntryColumns& own();

    std::shared_ptr<EntryColumns> columns_;
};
