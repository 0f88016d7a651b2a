/*
 * Builds and reads the flat entry storage. Rows are filled one at a time with their trail steps,
 * texts and change, CoreEntryView reads them back in place, and CoreEntries shares one storage
 * among its copies, copying it through own() before any change. Storages come from a per-thread
 * pool of two so their vectors' blocks are reused, and one is reused only once no list holds it.
 * Every offset into the trail and text arrays is 32-bit, so each add checks offsetLimit and
 * returns false rather than wrap.
 */
#include "CoreSession/coreentries.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

// Rows keep offsets and sizes as uint32, so no array may pass this many elements.
constexpr std::size_t offsetLimit = std::numeric_limits<std::uint32_t>::max();

// The storages this thread decoded into. Two suffice to reuse blocks from frame to frame: the
// frame on show holds one while the next is decoded into the other.
constexpr std::size_t pooled = 2;
// Each pooled storage is held here as well as by the lists using it, so a use count of 1 means no
// list holds it any more.
thread_local std::vector<std::shared_ptr<EntryColumns>> pool;

// An empty view gives a null QString rather than an empty non-null one.
QString textOf(QStringView text) {
    return text.isEmpty() ? QString() : text.toString();
}

}  // namespace

std::shared_ptr<EntryColumns> EntryColumns::reusable() {
    for (const auto& columns : pool) {
        if (columns.use_count() == 1) {
            // The last list let go of it, perhaps on another thread: its reads come before ours.
            std::atomic_thread_fence(std::memory_order_acquire);
            columns->clear();
            return columns;
        }
    }
    // No pooled storage is free, so a new one is made. It is kept in the pool only while fewer
    // than two are; a third stays unpooled and is freed with its last list.
    auto columns = std::make_shared<EntryColumns>();
    if (pool.size() < pooled) {
        pool.push_back(columns);
    }
    return columns;
}

void EntryColumns::clear() {
    rows_.clear();
    trails_.clear();
    text_.clear();
    changes_.clear();
}

std::vector<prefault::Range> EntryColumns::reserve(qsizetype rows, std::size_t units, std::size_t steps,
                                                   std::size_t likelyUnits) {
    // Grown with headroom, so the next frame of a folder (a little longer after a resize, say)
    // fits in what this one made.
    std::vector<prefault::Range> fresh;
    const auto grow = [&fresh](auto& column, std::size_t needed, std::size_t likely) {
        if (needed > column.capacity()) {
            // A column grows only when it is too small, to a quarter over the need and capped at
            // offsetLimit: needing 1,000 rows reserves 1,250. The range handed back starts at the
            // new block and spans the likely count, capped at the capacity, in bytes.
            column.reserve(std::min(needed + needed / 4, offsetLimit));
            fresh.push_back({column.data(), std::min(likely, column.capacity()) * sizeof(column[0])});
        }
    };
    grow(rows_, std::size_t(rows), std::size_t(rows));
    // Text and trail needs are capped first, so an oversized bound reserves at most offsetLimit
    // elements; the adds then fail past it.
    grow(text_, std::min(units, offsetLimit), likelyUnits);
    grow(trails_, std::min(steps, offsetLimit), steps);
    return fresh;
}

bool EntryColumns::addTrailStep(qint64 step) {
    if (trails_.size() >= offsetLimit) {
        return false;
    }
    Row& row = rows_.back();
    // A row's trail starts where its first step lands. A row with no steps keeps trailAt 0 and
    // size 0, which reads as an empty span.
    if (row.trailSize == 0) {
        row.trailAt = std::uint32_t(trails_.size());
    }
    trails_.push_back(step);
    ++row.trailSize;
    return true;
}

bool EntryColumns::addText(std::string_view utf8, EntryText& out) {
    const std::size_t at = text_.size();
    // Written as a subtraction so that at plus the size cannot overflow; `at` stays within
    // offsetLimit because both text adds check it.
    if (utf8.size() > offsetLimit - at) {
        return false;
    }
    // UTF-16 never needs more code units than UTF-8 has bytes; ASCII, the common case, widens
    // byte by byte.
    text_.resize(at + utf8.size());
    char16_t* write = text_.data() + at;
    for (const char c : utf8) {
        // At the first non-ASCII byte the widened part is dropped and the whole text is converted
        // by QString::fromUtf8 and added as UTF-16. For example, "é" takes 2 bytes but 1 code
        // unit, so the stored size then differs from the byte count.
        if (static_cast<unsigned char>(c) >= 0x80) {
            text_.resize(at);
            return addText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), out);
        }
        *write++ = char16_t(static_cast<unsigned char>(c));
    }
    out = {std::uint32_t(at), std::uint32_t(utf8.size())};
    return true;
}

bool EntryColumns::addText(QStringView text, EntryText& out) {
    const std::size_t at = text_.size();
    if (std::size_t(text.size()) > offsetLimit - at) {
        return false;
    }
    text_.insert(text_.end(), text.utf16(), text.utf16() + text.size());
    out = {std::uint32_t(at), std::uint32_t(text.size())};
    return true;
}

void EntryColumns::addChange(Row& row, CoreChange change) {
    changes_.push_back(std::move(change));
    // Stored as 1 + index: after the push, size() is exactly that, and 0 is left to mean no
    // change.
    row.change = std::uint32_t(changes_.size());
}

bool EntryColumns::append(const CoreEntry& entry) {
    Row& row = beginRow();
    for (const qint64 step : entry.trail) {
        if (!addTrailStep(step)) {
            return false;
        }
    }
    if (!addText(entry.name, row.name) || !addText(entry.path, row.path) || !addText(entry.size, row.size) ||
        !addText(entry.kind, row.kind)) {
        return false;
    }
    // hasKind follows whether the kind is null, not whether it is empty, so an empty but non-null
    // kind still sets it. pathJoined is never set here, so an appended row keeps its path whole.
    row.flags = std::uint8_t((entry.folder ? folder : 0) | (entry.complete ? complete : 0) |
                             (entry.match ? match : 0) | (entry.containsMatch ? containsMatch : 0) |
                             (entry.items ? hasItems : 0) | (entry.bytes ? hasBytes : 0) |
                             (entry.kind.isNull() ? 0 : hasKind));
    // Absent counts are stored as 0 with their flag clear; the flags, not the zeros, tell items()
    // and bytes() whether there is a value.
    row.items = entry.items.value_or(0);
    row.bytes = entry.bytes.value_or(0);
    row.links = storedLinks(entry.links);
    if (entry.change) {
        addChange(row, *entry.change);
    }
    return true;
}

void EntryColumns::removeLast() {
    const Row& row = rows_.back();
    // The last row's trail, texts and change are the last ones added.
    trails_.resize(row.trailSize == 0 ? trails_.size() : row.trailAt);
    // The name is the first text append adds, so cutting the arena back to its start drops the
    // path, size and kind as well.
    text_.resize(row.name.at);
    if (row.change != 0) {
        changes_.pop_back();
    }
    rows_.pop_back();
}

std::optional<std::uint64_t> CoreEntryView::items() const {
    return has(EntryColumns::hasItems) ? std::optional<std::uint64_t>(row_->items) : std::nullopt;
}

std::optional<std::uint64_t> CoreEntryView::bytes() const {
    return has(EntryColumns::hasBytes) ? std::optional<std::uint64_t>(row_->bytes) : std::nullopt;
}

QString CoreEntryView::path() const {
    // A joined path is rebuilt from the folder part and the name, allocating a new string on every
    // call.
    if (has(EntryColumns::pathJoined)) {
        return columns_->text(row_->path) + name();
    }
    return textOf(columns_->text(row_->path));
}

bool CoreEntryView::hasTrail(const QList<qint64>& trail) const {
    const std::span<const qint64> own = this->trail();
    // The four-iterator form also compares lengths, so a prefix of the trail is no match.
    return std::equal(own.begin(), own.end(), trail.begin(), trail.end());
}

CoreEntry CoreEntryView::value() const {
    CoreEntry entry;
    const std::span<const qint64> steps = trail();
    entry.trail = QList<qint64>(steps.begin(), steps.end());
    entry.name = textOf(name());
    entry.path = path();
    entry.size = textOf(size());
    entry.folder = folder();
    entry.complete = complete();
    entry.items = items();
    // An absent kind stays a null QString, while an empty kind that is present comes back empty
    // but non-null.
    if (has(EntryColumns::hasKind)) {
        entry.kind = kind().toString();
    }
    entry.match = match();
    entry.containsMatch = containsMatch();
    entry.bytes = bytes();
    entry.links = links();
    if (const CoreChange* own = change()) {
        entry.change = *own;
    }
    return entry;
}

bool operator==(const CoreEntryView& a, const CoreEntryView& b) {
    const auto sameChange = [](const CoreChange* x, const CoreChange* y) {
        return x == nullptr ? y == nullptr : y != nullptr && *x == *y;
    };
    const std::span<const qint64> at = a.trail();
    const std::span<const qint64> bt = b.trail();
    // The kind's presence is left out (an absent kind and an empty one read alike), and so is
    // how a path is kept (whole or after its folder's): the texts are compared.
    constexpr std::uint8_t compared = std::uint8_t(~(EntryColumns::hasKind | EntryColumns::pathJoined));
    // Items and bytes are compared as stored; an absent one is 0 on both sides, and its flag has
    // already been compared.
    return (a.row_->flags & compared) == (b.row_->flags & compared) && a.row_->items == b.row_->items &&
           a.row_->bytes == b.row_->bytes && a.row_->links == b.row_->links &&
           std::equal(at.begin(), at.end(), bt.begin(), bt.end()) && a.name() == b.name() &&
           a.path() == b.path() && a.size() == b.size() && a.kind() == b.kind() &&
           sameChange(a.change(), b.change());
}

CoreEntries::CoreEntries(std::initializer_list<CoreEntry> entries) {
    for (const CoreEntry& entry : entries) {
        append(entry);
    }
}

CoreEntries::CoreEntries(const QList<CoreEntry>& entries) {
    for (const CoreEntry& entry : entries) {
        append(entry);
    }
}

qsizetype CoreEntries::indexOfTrail(const QList<qint64>& trail) const {
    // A linear scan over every row; the first row with an equal trail wins.
    for (qsizetype i = 0; i < size(); ++i) {
        if (view(i).hasTrail(trail)) {
            return i;
        }
    }
    return -1;
}

EntryColumns& CoreEntries::own() {
    // Copy on write: a storage with no other holder is changed in place. One shared with a copied
    // list or still held by the pool, which includes every storage from reusable(), is copied
    // first, so the other holders keep their rows.
    if (!columns_) {
        columns_ = std::make_shared<EntryColumns>();
    } else if (columns_.use_count() != 1) {
        columns_ = std::make_shared<EntryColumns>(*columns_);
    }
    return *columns_;
}

void CoreEntries::append(const CoreEntry& entry) {
    own().append(entry);
}

void CoreEntries::removeLast() {
    own().removeLast();
}

QList<CoreEntry> CoreEntries::toList() const {
    QList<CoreEntry> list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) {
        // Each row becomes a full value with its own strings.
        list.push_back(view(i).value());
    }
    return list;
}

bool operator==(const CoreEntries& a, const CoreEntries& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Lists sharing one storage are equal without reading any rows. Two empty lists, with or
    // without storage, pass the size test and skip the loop.
    if (a.columns_ == b.columns_) {
        return true;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!(a.view(i) == b.view(i))) {
            return false;
        }
    }
    return true;
}
