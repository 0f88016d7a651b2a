/*
 * Decodes the JSON documents the core writes into the session's records. Each document is parsed
 * with simdjson into a per-thread workspace, and its tree is walked by small reader functions, one
 * per record type, that RecordReader picks for decodeCoreText. A reader first gathers an object's
 * members by name through Members, which turns snake_case keys into camelCase. It then reads them
 * with field (required) or optionalField, and on failure prepends each member name or list index
 * to the path kept in Failure. A frame first goes to a one-pass reader; otherwise it is read here,
 * with a large frame's tiles read on a second thread while its entries fill a reused column store.
 * Every failure comes back as a CoreDecodeError, and running out of memory is reported as
 * noMemory.
 */
#include "CoreSession/coredecoding.h"

#include <simdjson.h>

#include <array>
#include <cmath>
#include <future>
#include <limits>
#include <new>
#include <system_error>
#include <type_traits>
#include <vector>

#include "CoreSession/decodeworkspace.h"
#include "CoreSession/flattexts.h"
#include "CoreSession/frameinonepass.h"
#include "CoreSession/prefault.h"

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// From this many tiles on, a frame's tiles are read on a second thread.
constexpr std::size_t parallelTiles = 1000;

// The length in bytes of the document this thread is reading: a bound on what any part of it
// decodes to.
thread_local std::size_t readingLength = 0;

// Where and why decoding stopped; the member path is built while the failure travels up.
struct Failure {
    // Malformed is the kind left when a reader sets no other. wrongType and missing are set where
    // they arise, and readFlatEntry's storage overflow sets malformed again.
    CoreDecodeError::Kind kind = CoreDecodeError::Kind::malformed;
    // The member path, innermost last, for example "results[3].size"; it is empty when the failure
    // is at the top level.
    std::string where;

    // Called on the way back up, from the innermost member outward. Take a bad "size" in item 3 of
    // "results". where is first "size". Adding "[3]" gives "[3].size", because the dot is added
    // only before a name. Adding "results" then gives "results[3].size", with no dot, since the
    // path now starts with "[".
    void inside(std::string_view member) {
        if (where.empty()) {
            where = std::string(member);
        } else if (where.front() == '[') {
            where = std::string(member) + where;
        } else {
            where = std::string(member) + '.' + where;
        }
    }
};

// Sets only the kind and leaves where to the callers above. It returns false so a reader can write
// `return wrongType(f)`.
bool wrongType(Failure& failure) {
    failure.kind = CoreDecodeError::Kind::wrongType;
    return false;
}

bool readBool(element value, bool& out, Failure& failure) {
    if (value.type() != element_type::BOOL) {
        return wrongType(failure);
    }
    out = bool(value.get_bool().value_unsafe());
    return true;
}

// The string_view points into the parsed document, so the text is copied into the QString before
// the workspace is reused.
bool readText(element value, QString& out, Failure& failure) {
    if (value.type() != element_type::STRING) {
        return wrongType(failure);
    }
    const std::string_view text = value.get_string().value_unsafe();
    out = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return true;
}

// Integers of either sign are accepted and widened. Integers beyond 2^53 may lose precision in the
// conversion.
bool readDouble(element value, double& out, Failure& failure) {
    switch (value.type()) {
        case element_type::DOUBLE:
            out = value.get_double().value_unsafe();
            return true;
        case element_type::INT64:
            out = double(value.get_int64().value_unsafe());
            return true;
        case element_type::UINT64:
            out = double(value.get_uint64().value_unsafe());
            return true;
        default:
            return wrongType(failure);
    }
}

// A whole number written with a fraction or exponent ("3.0", "1e3") is still a whole number;
// anything with a fractional part or outside [low, high) is not.
bool wholeDoubleInRange(double d, double low, double highExclusive) {
    // Some traces: 3.0 and 1e3 pass, 2.5 fails the trunc test, and NaN and infinity fail isfinite.
    // A value equal to highExclusive fails too, which keeps the later integer cast within the
    // target type's range.
    return std::isfinite(d) && std::trunc(d) == d && d >= low && d < highExclusive;
}

// Accepts any non-negative integer, or a whole double below 2^64. For example, 4.0 gives 4, while
// -1 and 4.5 fail as wrongType.
bool readU64(element value, std::uint64_t& out, Failure& failure) {
    switch (value.type()) {
        case element_type::UINT64:
            out = value.get_uint64().value_unsafe();
            return true;
        case element_type::INT64: {
            const std::int64_t v = value.get_int64().value_unsafe();
            if (v < 0) {
                return wrongType(failure);
            }
            out = std::uint64_t(v);
            return true;
        }
        case element_type::DOUBLE: {
            const double d = value.get_double().value_unsafe();
            // The upper bound is 2^64, the first value a uint64 cannot hold; casting a double at
            // or above it would be undefined behaviour.
            if (!wholeDoubleInRange(d, 0.0, 18446744073709551616.0)) {
                return wrongType(failure);
            }
            out = std::uint64_t(d);
            return true;
        }
        default:
            return wrongType(failure);
    }
}

// Accepts integers that fit int64, and whole doubles in [-2^63, 2^63).
bool readI64(element value, std::int64_t& out, Failure& failure) {
    switch (value.type()) {
        case element_type::INT64:
            out = value.get_int64().value_unsafe();
            return true;
        case element_type::UINT64:
            // simdjson uses this type only for values above INT64_MAX.
            return wrongType(failure);
        case element_type::DOUBLE: {
            const double d = value.get_double().value_unsafe();
            // Bounds of -2^63 and 2^63: the low one is exactly representable and included, the
            // high one is excluded, so the cast below stays in range.
            if (!wholeDoubleInRange(d, -9223372036854775808.0, 9223372036854775808.0)) {
                return wrongType(failure);
            }
            out = std::int64_t(d);
            return true;
        }
        default:
            return wrongType(failure);
    }
}

// The members of one object, matched to a record's field names after the snake-case rule.
template <std::size_t N>
class Members {
public:
    // Keeps a reference to the names, so the array must outlive this object. Each reader here
    // passes a function-local static constexpr array.
    Members(const std::array<std::string_view, N>& names) : names_(names) {}

    // Walks every member of the object once. Keys not among the names are ignored, and a key that
    // appears twice keeps its later value. Only a non-object fails here; missing members are
    // caught later by required().
    bool collect(element value, Failure& failure) {
        if (value.type() != element_type::OBJECT) {
            return wrongType(failure);
        }
        const object fields = value.get_object().value_unsafe();
        for (auto field : fields) {
            const std::string_view key = field.key;
            // Most keys have no underscore and are compared as they stand, with no allocation.
            // Only snake_case keys go through the conversion, for example "folder_bytes" to
            // "folderBytes".
            if (key.find('_') == std::string_view::npos) {
                match(key, field.value);
            } else {
                match(camelCaseMemberName(key), field.value);
            }
        }
        return true;
    }

    // A required member: present and not null.
    bool required(std::size_t index, element& out, Failure& failure) const {
        // A null member counts as absent. The failure's path is set to this member's name,
        // replacing anything there, and field() then returns without calling inside() for it.
        if (!present_[index] || found_[index].type() == element_type::NULL_VALUE) {
            failure.kind = CoreDecodeError::Kind::missing;
            failure.where = std::string(names_[index]);
            return false;
        }
        out = found_[index];
        return true;
    }

    // An optional member: false when absent or null.
    bool optional(std::size_t index, element& out) const {
        // Returns false for absent and null alike, so callers treat both as "not given" and leave
        // or reset their field.
        if (!present_[index] || found_[index].type() == element_type::NULL_VALUE) {
            return false;
        }
        out = found_[index];
        return true;
    }

    std::string_view name(std::size_t index) const { return names_[index]; }

private:
    void match(std::string_view key, element value) {
        // The core writes members in the order of the names, so the search starts after the
        // last match: one comparison per member instead of half the names.
        for (std::size_t step = 0; step < N; ++step) {
            // A circular search starting at next_. With N = 4 and next_ = 2, the indices tried are
            // 2, 3, 0, 1. A key in the expected order therefore matches on the first comparison.
            const std::size_t i = next_ + step < N ? next_ + step : next_ + step - N;
            if (names_[i] == key) {
                found_[i] = value;
                present_[i] = true;
                // Wraps to 0 after the last name, so a member after the final one restarts the
                // search at the beginning.
                next_ = i + 1 < N ? i + 1 : 0;
                return;
            }
        }
    }

    const std::array<std::string_view, N>& names_;
    // Elements here are meaningful only where present_ is true; the default ones are never handed
    // out.
    std::array<element, N> found_{};
    std::array<bool, N> present_{};
    std::size_t next_ = 0;
};

// Reads required member `index` with `read`, recording the member name on failure.
template <std::size_t N, typename T, typename Read>
bool field(const Members<N>& members, std::size_t index, T& out, Failure& failure, Read read) {
    // Reads a required member; a missing or null member fails with kind missing and the member's
    // name.
    element value;
    if (!members.required(index, value, failure)) {
        return false;
    }
    // Only a failure inside the read adds this member's name to the path. A missing member already
    // has its name set by required().
    if (!read(value, out, failure)) {
        failure.inside(members.name(index));
        return false;
    }
    return true;
}

// Reads every item of the array `value` with `read(item, index)`; a failure is marked with the
// index of the item that failed.
template <typename Read>
bool readEach(element value, Failure& failure, Read read) {
    // Anything but an array is wrongType with no index in the path. An empty array succeeds
    // without calling `read`.
    if (value.type() != element_type::ARRAY) {
        return wrongType(failure);
    }
    qsizetype index = 0;
    const auto array = value.get_array().value_unsafe();
    for (element item : array) {
        if (!read(item, index)) {
            // The failing item's index is prepended as "[n]", so the path shows which element of a
            // list was bad.
            failure.inside("[" + std::to_string(index) + "]");
            return false;
        }
        ++index;
    }
    return true;
}

template <typename T, typename Read>
bool readList(element value, QList<T>& out, Failure& failure, Read read) {
    // Builds into a local list and assigns to `out` only after every item is read, so a failed
    // read leaves `out` as it was.
    QList<T> list;
    if (value.type() == element_type::ARRAY) {
        // The array's size is known from the parsed tree, so the list is allocated once. A
        // non-array skips this and fails in readEach.
        list.reserve(qsizetype(value.get_array().value_unsafe().size()));
    }
    if (!readEach(value, failure, [&](element item, qsizetype) {
            T decoded{};
            if (!read(item, decoded, failure)) {
                return false;
            }
            list.push_back(std::move(decoded));
            return true;
        })) {
        return false;
    }
    out = std::move(list);
    return true;
}

bool readStatus(element value, CoreStatus& out, Failure& failure) {
    // The position of each name is the index the field() calls below use. The && chain reads
    // members in that order and stops at the first failure.
    static constexpr std::array<std::string_view, 4> names{"running", "revision", "entries", "message"};
    Members members(names);
    return members.collect(value, failure) && field(members, 0, out.running, failure, readBool) &&
           field(members, 1, out.revision, failure, readU64) &&
           field(members, 2, out.entries, failure, readU64) &&
           field(members, 3, out.message, failure, readText);
}

// Trail steps and tile depths are read as signed 64-bit integers. Non-whole or out-of-range values
// fail as wrongType.
bool readTrailIndex(element value, qint64& out, Failure& failure) {
    std::int64_t v = 0;
    if (!readI64(value, v, failure)) {
        return false;
    }
    out = v;
    return true;
}

// An optional member read with `read` into `out` (a std::optional or a Boxed value) when present
// and not null; a member of the wrong type still fails the document.
template <std::size_t N, typename Optional, typename Read>
bool optionalField(const Members<N>& members, std::size_t index, Optional& out, Failure& failure, Read read) {
    // Works for std::optional and Boxed alike, because both offer reset(), operator* and
    // assignment from a value.
    element value;
    if (!members.optional(index, value)) {
        out.reset();
        return true;
    }
    // The element type is taken from dereferencing `out`, so one template serves each optional
    // kind. The value is decoded into a temporary first, and `out` changes only on success.
    std::remove_cvref_t<decltype(*out)> decoded{};
    if (!read(value, decoded, failure)) {
        failure.inside(members.name(index));
        return false;
    }
    out = std::move(decoded);
    return true;
}

bool readChange(element value, CoreChange& out, Failure& failure);

// Decodes one entry into a CoreEntry. When `sharing` is given (only for tile entries), the raw
// texts of size and kind are also handed to it, together with the decoded strings.
bool readEntryShared(element value, CoreEntry& out, Failure& failure, FrameSharing* sharing) {
    static constexpr std::array<std::string_view, 15> names{
        "trail", "name",          "path",  "size",   "folder", "complete", "items",    "kind",
        "match", "containsMatch", "bytes", "change", "links",  "id",       "shortened"};
    Members members(names);
    const auto readTrail = [](element v, QList<qint64>& trail, Failure& f) {
        return readList(v, trail, f, readTrailIndex);
    };
    // A shortened found entry carries no trail; every other entry must.
    std::optional<bool> shortened;
    // Holds the trail of a shortened entry, which may be absent. For any other entry, the trail is
    // read straight into out.trail as a required member.
    std::optional<QList<qint64>> trail;
    // shortened (index 14) is read first because it decides whether trail is required. The member
    // order in the document does not matter, since collect() has already gathered everything.
    if (!(members.collect(value, failure) && optionalField(members, 14, shortened, failure, readBool) &&
          (shortened.value_or(false) ? optionalField(members, 0, trail, failure, readTrail)
                                     : field(members, 0, out.trail, failure, readTrail)) &&
          field(members, 1, out.name, failure, readText) && field(members, 2, out.path, failure, readText) &&
          field(members, 3, out.size, failure, readText) &&
          field(members, 4, out.folder, failure, readBool) &&
          field(members, 5, out.complete, failure, readBool))) {
        return false;
    }
    std::optional<QString> kind;
    std::optional<bool> match;
    std::optional<bool> containsMatch;
    // Members that may be absent or null. items, bytes, change, links and id go straight into
    // optional fields of `out`. kind, match and containsMatch go into locals first and then get
    // defaults.
    if (!(optionalField(members, 6, out.items, failure, readU64) &&
          optionalField(members, 7, kind, failure, readText) &&
          optionalField(members, 8, match, failure, readBool) &&
          optionalField(members, 9, containsMatch, failure, readBool) &&
          optionalField(members, 10, out.bytes, failure, readU64) &&
          optionalField(members, 11, out.change, failure, readChange) &&
          optionalField(members, 12, out.links, failure, readU64) &&
          optionalField(members, 13, out.id, failure, readU64))) {
        return false;
    }
    out.shortened = shortened.value_or(false);
    // A shortened entry without a trail keeps whatever out.trail held before. Callers pass a fresh
    // entry, so that is an empty list.
    if (trail) {
        out.trail = *std::move(trail);
    }
    out.kind = kind.value_or(QString());
    // members.optional is called again only to get the raw elements back. Both were already read
    // as strings above, so value_unsafe() is used on known string elements.
    if (sharing != nullptr) {
        element text;
        members.optional(3, text);  // present: the size was read above
        sharing->share(text.get_string().value_unsafe(), out.size);
        // kind is shared only when it was present and not null; absent, out.kind stays the empty
        // string.
        if (kind && members.optional(7, text)) {
            sharing->share(text.get_string().value_unsafe(), out.kind);
        }
    }
    // Absent or null flags read as false.
    out.match = match.value_or(false);
    out.containsMatch = containsMatch.value_or(false);
    return true;
}

// The plain entry reader, used for selections, search and largest-file results, and targets; it
// does no frame sharing.
bool readEntry(element value, CoreEntry& out, Failure& failure) {
    return readEntryShared(value, out, failure, nullptr);
}

// One row of the legend: a kind's name, its byte total and its size text, all required.
bool readLegendKind(element value, CoreLegendKind& out, Failure& failure) {
    static constexpr std::array<std::string_view, 3> names{"kind", "bytes", "size"};
    Members members(names);
    return members.collect(value, failure) && field(members, 0, out.kind, failure, readText) &&
           field(members, 1, out.bytes, failure, readU64) && field(members, 2, out.size, failure, readText);
}

// The legend's totals and its kinds. Any bad kind fails the whole legend, with its index in the
// path, such as "kinds[2].bytes".
bool readLegend(element value, CoreLegend& out, Failure& failure) {
    static constexpr std::array<std::string_view, 4> names{"bytes", "size", "folderBytes", "kinds"};
    Members members(names);
    const auto readKinds = [](element v, QList<CoreLegendKind>& list, Failure& f) {
        return readList(v, list, f, readLegendKind);
    };
    return members.collect(value, failure) && field(members, 0, out.bytes, failure, readU64) &&
           field(members, 1, out.size, failure, readText) &&
           field(members, 2, out.folderBytes, failure, readU64) &&
           field(members, 3, out.kinds, failure, readKinds);
}

bool readEntryList(element value, QList<CoreEntry>& list, Failure& failure) {
    return readList(value, list, failure, readEntry);
}

// A search result: the query, its options, the totals, and the matching entries. All eight members
// are required.
bool readSearch(element value, CoreSearch& out, Failure& failure) {
    static constexpr std::array<std::string_view, 8> names{"revision", "pattern", "glob", "caseSensitive",
                                                           "matches",  "bytes",   "size", "results"};
    Members members(names);
    return members.collect(value, failure) && field(members, 0, out.revision, failure, readU64) &&
           field(members, 1, out.pattern, failure, readText) &&
           field(members, 2, out.glob, failure, readBool) &&
           field(members, 3, out.caseSensitive, failure, readBool) &&
           field(members, 4, out.matches, failure, readU64) &&
           field(members, 5, out.bytes, failure, readU64) && field(members, 6, out.size, failure, readText) &&
           field(members, 7, out.results, failure, readEntryList);
}

// The largest files below one folder: the folder entry, its file count and the listed files.
bool readLargestFiles(element value, CoreLargestFiles& out, Failure& failure) {
    static constexpr std::array<std::string_view, 4> names{"revision", "folder", "fileCount", "results"};
    Members members(names);
    return members.collect(value, failure) && field(members, 0, out.revision, failure, readU64) &&
           field(members, 1, out.folder, failure, readEntry) &&
           field(members, 2, out.fileCount, failure, readU64) &&
           field(members, 3, out.results, failure, readEntryList);
}

// One entry into a flat list: the same members and rules as readEntryShared.
bool readFlatEntry(element value, EntryColumns& columns, Failure& failure, FlatTexts& texts) {
    // The same rules as readEntryShared, but without id and shortened, so trail is always
    // required. Values go into one row of a column store rather than into a CoreEntry.
    static constexpr std::array<std::string_view, 13> names{
        "trail", "name",  "path",          "size",  "folder", "complete", "items",
        "kind",  "match", "containsMatch", "bytes", "change", "links"};
    Members members(names);
    if (!members.collect(value, failure)) {
        return false;
    }
    // The row is begun before any member is read, and the readers below write into it and into the
    // column store directly.
    EntryColumns::Row& row = columns.beginRow();
    // A store or text call returns false when it cannot take more. That is reported as a malformed
    // document, not as wrongType.
    const auto overflow = [&failure] {
        failure.kind = CoreDecodeError::Kind::malformed;
        return false;
    };
    // Each trail step is appended to the column store as it is read. The bool parameter is only
    // there to fit field()'s signature.
    const auto readTrail = [&columns, &overflow](element v, bool&, Failure& f) {
        return readEach(v, f, [&](element item, qsizetype) {
            qint64 step = 0;
            return readTrailIndex(item, step, f) && (columns.addTrailStep(step) || overflow());
        });
    };
    // Reads a string member and stores it with `store(text)`.
    const auto readTextWith = [&overflow](auto store) {
        // Wraps a string store as a field reader: a non-string is wrongType, and a rejected store
        // is overflow.
        return [&overflow, store](element v, bool&, Failure& f) {
            if (v.type() != element_type::STRING) {
                return wrongType(f);
            }
            return store(v.get_string().value_unsafe()) || overflow();
        };
    };
    // The name's raw text is kept for the path reader, which gets it as an argument.
    std::string_view name;
    bool joined = false;
    const auto readName = readTextWith([&](std::string_view text) {
        name = text;
        return columns.addText(text, row.name);
    });
    // addPath is given the entry's name and may set `joined`, which becomes the pathJoined flag
    // below. name is set by then because field() reads name (index 1) before path (index 2).
    const auto readPath =
        readTextWith([&](std::string_view path) { return texts.addPath(path, name, row.path, joined); });
    // size and kind are stored through addRepeated, so they land in their own slots of the row.
    const auto readRepeated = [&](EntryText& out) {
        return readTextWith([&texts, &out](std::string_view text) { return texts.addRepeated(text, out); });
    };
    // The target of field() for members whose readers store into the columns themselves; its value
    // is never read.
    bool unused = false;
    bool folder = false;
    bool complete = false;
    if (!(field(members, 0, unused, failure, readTrail) && field(members, 1, unused, failure, readName) &&
          field(members, 2, unused, failure, readPath) &&
          field(members, 3, unused, failure, readRepeated(row.size)) &&
          field(members, 4, folder, failure, readBool) && field(members, 5, complete, failure, readBool))) {
        return false;
    }
    // Here only presence matters for items, bytes and links. For kind, the bool target is unused,
    // since readRepeated stores its text into row.kind.
    std::optional<std::uint64_t> items;
    std::optional<bool> kind;
    std::optional<bool> match;
    std::optional<bool> containsMatch;
    std::optional<std::uint64_t> bytes;
    std::optional<CoreChange> change;
    std::optional<std::uint64_t> links;
    if (!(optionalField(members, 6, items, failure, readU64) &&
          optionalField(members, 7, kind, failure, readRepeated(row.kind)) &&
          optionalField(members, 8, match, failure, readBool) &&
          optionalField(members, 9, containsMatch, failure, readBool) &&
          optionalField(members, 10, bytes, failure, readU64) &&
          optionalField(members, 11, change, failure, readChange) &&
          optionalField(members, 12, links, failure, readU64))) {
        return false;
    }
    // links is passed on as an optional, so its absence is kept in whatever form storedLinks uses.
    row.links = EntryColumns::storedLinks(links);
    // Every yes/no fact about the row is packed into one byte. These include presence flags for
    // items, bytes and kind, so a stored 0 can be told from an absent value.
    row.flags = std::uint8_t((folder ? EntryColumns::folder : 0) | (complete ? EntryColumns::complete : 0) |
                             (match.value_or(false) ? EntryColumns::match : 0) |
                             (containsMatch.value_or(false) ? EntryColumns::containsMatch : 0) |
                             (items ? EntryColumns::hasItems : 0) | (bytes ? EntryColumns::hasBytes : 0) |
                             (kind ? EntryColumns::hasKind : 0) | (joined ? EntryColumns::pathJoined : 0));
    // Absent counts are stored as 0; hasItems and hasBytes above tell the two apart.
    row.items = items.value_or(0);
    row.bytes = bytes.value_or(0);
    // Only entries with a change add one to the store; the others add nothing.
    if (change) {
        columns.addChange(row, *std::move(change));
    }
    return true;
}

// Decodes a frame's entries into a column store taken from a reusable pool, then wraps the store
// as the CoreEntries result.
bool readFlatEntries(element value, CoreEntries& out, Failure& failure) {
    if (value.type() != element_type::ARRAY) {
        return wrongType(failure);
    }
    std::shared_ptr<EntryColumns> columns = EntryColumns::reusable();
    const auto rows = qsizetype(value.get_array().value_unsafe().size());
    // No text decodes to more code units than the document has bytes; the entries of a frame
    // are the children of one folder, so their trails are as long as the first one's (reserved
    // once that is read). A large list's fresh blocks are faulted in on a helper thread while
    // this one fills them. Its text (names, a few sizes and kinds, one folder path) takes about a
    // code unit per ten bytes of the document: each name is written twice there, within some
    // hundred bytes of entry and tile. Faulting in more would only keep the helper busy.
    std::future<void> faulting;
    // For a 2,000,000-byte document, the text room asked for is 200,000 code units. The returned
    // ranges are the newly reserved memory that may still need faulting in.
    std::vector<prefault::Range> fresh = columns->reserve(rows, readingLength, 0, readingLength / 10);
    // Below 1000 rows, or with no fresh memory, faulting runs on no helper thread and this thread
    // just fills the store.
    if (rows >= 1000 && !fresh.empty()) {
        faulting = prefault::inBackground(std::move(fresh));
    }
    // The text writer for this frame's names, paths and repeated sizes and kinds. It is used
    // through readFlatEntry.
    FlatTexts texts(*columns);
    if (!readEach(value, failure, [&](element item, qsizetype index) {
            if (!readFlatEntry(item, *columns, failure, texts)) {
                return false;
            }
            // The trail space can be sized only once the first row's trail length is known. For
            // example, 300 rows with a first trail of 5 steps reserve 1,500 steps; the 0 passes
            // nothing new for the document length.
            if (index == 0) {
                columns->reserve(rows, 0, std::size_t(rows) * columns->trail(columns->row(0)).size());
            }
            return true;
        })) {
        return false;
    }
    // The store moves into the result only when every row was read. On failure, `out` keeps its
    // former entries.
    out = CoreEntries(std::move(columns));
    return true;
}

// One tile: its entry, its rectangle, its depth and whether it is an aggregate. The entry is read
// with the frame's shared texts.
bool readTile(element value, CoreTile& out, Failure& failure, FrameSharing& sharing) {
    static constexpr std::array<std::string_view, 7> names{"entry", "x", "y", "w", "h", "depth", "aggregate"};
    Members members(names);
    const auto readDepth = [](element v, qint64& depth, Failure& f) { return readTrailIndex(v, depth, f); };
    const auto readTileEntry = [&sharing](element v, CoreEntry& entry, Failure& f) {
        return readEntryShared(v, entry, f, &sharing);
    };
    // The rectangle values accept integers as well as doubles, through readDouble.
    return members.collect(value, failure) && field(members, 0, out.entry, failure, readTileEntry) &&
           field(members, 1, out.x, failure, readDouble) && field(members, 2, out.y, failure, readDouble) &&
           field(members, 3, out.w, failure, readDouble) && field(members, 4, out.h, failure, readDouble) &&
           field(members, 5, out.depth, failure, readDepth) &&
           field(members, 6, out.aggregate, failure, readBool);
}

// Reads a frame the general way. rootPath, path, size and canUp are required. The selection is
// optional. Entries and tiles are required unless tiles are read on the second thread. revision,
// search, legend and change are optional.
bool readFrame(element value, CoreFrame& out, Failure& failure) {
    static constexpr std::array<std::string_view, 11> names{"rootPath",  "path",    "size",  "canUp",
                                                            "selection", "entries", "tiles", "revision",
                                                            "search",    "legend",  "change"};
    Members members(names);
    if (!members.collect(value, failure) || !field(members, 0, out.rootPath, failure, readText) ||
        !field(members, 1, out.path, failure, readText) || !field(members, 2, out.size, failure, readText) ||
        !field(members, 3, out.canUp, failure, readBool)) {
        return false;
    }
    // The selection is read without frame sharing. Being optional, it is left unset when absent or
    // null.
    element selection;
    if (members.optional(4, selection)) {
        CoreEntry entry;
        if (!readEntry(selection, entry, failure)) {
            failure.inside("selection");
            return false;
        }
        out.selection = std::move(entry);
    }
    // One sharing object serves every tile of this frame. On the threaded path it is used only by
    // the tile thread.
    FrameSharing sharing;
    const auto readTiles = [&sharing](element v, QList<CoreTile>& list, Failure& f) {
        return readList(v, list, f, [&sharing](element item, CoreTile& tile, Failure& itemFailure) {
            return readTile(item, tile, itemFailure, sharing);
        });
    };
    // A large map's tiles are read on a second thread while this one reads the entries: each
    // takes milliseconds, neither needs the other, and the parsed document is only read. The
    // entries' failure comes first, as it would read in order. Without a thread to spare, they
    // are read in order.
    element tiles;
    // The tile thread gets its own Failure, so it never writes to the one this thread uses for
    // entries.
    Failure tilesFailure;
    std::future<bool> tilesRead;
    // The threaded path is taken only for a tiles array of at least parallelTiles items. Absent,
    // null, non-array or small tiles go to the sequential path, where a missing tiles member fails
    // as missing.
    if (members.optional(6, tiles) && tiles.type() == element_type::ARRAY &&
        tiles.get_array().value_unsafe().size() >= parallelTiles) {
        // std::async throws std::system_error when it cannot start a thread. The error is
        // swallowed, tilesRead stays invalid, and the frame is read in order.
        try {
            tilesRead = std::async(std::launch::async,
                                   [&] { return field(members, 6, out.tiles, tilesFailure, readTiles); });
        } catch (const std::system_error&) {
        }
    }
    // Both paths read entries before judging tiles. So when both fail, the entries' failure is the
    // one reported, as in the sequential order.
    if (tilesRead.valid()) {
        const bool entriesRead = field(members, 5, out.entries, failure, readFlatEntries);
        // The tile thread's lambda holds references to members, out, sharing and tilesFailure.
        // Waiting for it here, before either early return, keeps all of them alive until it ends.
        const bool tilesOk = tilesRead.get();
        if (!entriesRead) {
            return false;
        }
        if (!tilesOk) {
            failure = std::move(tilesFailure);
            return false;
        }
    } else if (!field(members, 5, out.entries, failure, readFlatEntries) ||
               !field(members, 6, out.tiles, failure, readTiles)) {
        return false;
    }
    // Absent members leave the default frame values. A present member of the wrong type still
    // fails the frame.
    return optionalField(members, 7, out.revision, failure, readU64) &&
           optionalField(members, 8, out.search, failure, readText) &&
           optionalField(members, 9, out.legend, failure, readLegend) &&
           optionalField(members, 10, out.change, failure, readChange);
}

// A scanned file's device and inode numbers, both required unsigned integers.
bool readIdentity(element value, ScannedIdentity& out, Failure& failure) {
    static constexpr std::array<std::string_view, 2> names{"device", "inode"};
    Members members(names);
    return members.collect(value, failure) && field(members, 0, out.device, failure, readU64) &&
           field(members, 1, out.inode, failure, readU64);
}

// One node of a target's chain: its path, the identity recorded by the scan (optional), and the
// required yes/no facts about its type.
bool readNode(element value, ActionNode& out, Failure& failure) {
    static constexpr std::array<std::string_view, 6> names{"path",    "identity", "folder",
                                                           "symlink", "regular",  "skippedMount"};
    Members members(names);
    if (!members.collect(value, failure) || !field(members, 0, out.path, failure, readText)) {
        return false;
    }
    element identity;
    // identity is left untouched when absent or null. A bad one fails with "identity" prefixed to
    // the path.
    if (members.optional(1, identity)) {
        ScannedIdentity decoded;
        if (!readIdentity(identity, decoded, failure)) {
            failure.inside("identity");
            return false;
        }
        out.identity = decoded;
    }
    return field(members, 2, out.folder, failure, readBool) &&
           field(members, 3, out.symlink, failure, readBool) &&
           field(members, 4, out.regular, failure, readBool) &&
           field(members, 5, out.skippedMount, failure, readBool);
}

// What an action acts on: the snapshot revision, the scan root, the entry, and the chain of nodes
// that reaches it.
bool readTarget(element value, ActionTarget& out, Failure& failure) {
    static constexpr std::array<std::string_view, 4> names{"revision", "rootPath", "entry", "chain"};
    Members members(names);
    const auto readChain = [](element v, QList<ActionNode>& list, Failure& f) {
        return readList(v, list, f, readNode);
    };
    return members.collect(value, failure) && field(members, 0, out.revision, failure, readU64) &&
           field(members, 1, out.rootPath, failure, readText) &&
           field(members, 2, out.entry, failure, readEntry) &&
           field(members, 3, out.chain, failure, readChain);
}

// A JSON null means no target and decodes successfully to an empty optional; anything else must be
// a full target.
bool readOptionalTarget(element value, std::optional<ActionTarget>& out, Failure& failure) {
    if (value.type() == element_type::NULL_VALUE) {
        out.reset();
        return true;
    }
    ActionTarget target;
    if (!readTarget(value, target, failure)) {
        return false;
    }
    out = std::move(target);
    return true;
}

// Maps each record type to its reader, so decodeInGeneral<T> can call RecordReader<T>::read. A
// type without a specialization does not compile.
template <typename T>
struct RecordReader;
template <>
struct RecordReader<CoreStatus> {
    static constexpr auto read = readStatus;
};
template <>
struct RecordReader<CoreFrame> {
    static constexpr auto read = readFrame;
};
template <>
struct RecordReader<CoreSearch> {
    static constexpr auto read = readSearch;
};
template <>
struct RecordReader<CoreLargestFiles> {
    static constexpr auto read = readLargestFiles;
};
template <>
struct RecordReader<std::optional<ActionTarget>> {
    static constexpr auto read = readOptionalTarget;
};

// --- scan files: the job document and the snapshot's source ---

// One of `words` by its JSON text; `out` is the value at the same place of `values`.
template <typename E, std::size_t N>
bool readWord(element value, E& out, Failure& failure, const std::array<std::string_view, N>& words,
              const std::array<E, N>& values) {
    // Maps a fixed set of JSON words to enum values by position: words[i] gives values[i].
    if (value.type() != element_type::STRING) {
        return wrongType(failure);
    }
    const std::string_view text = value.get_string().value_unsafe();
    for (std::size_t i = 0; i < N; ++i) {
        if (words[i] == text) {
            out = values[i];
            return true;
        }
    }
    // A word not in the list is reported as wrongType, the same as a non-string.
    return wrongType(failure);
}

// The state of the core's current job. job and outcome are optional; when absent or null, they
// keep the defaults of the record the caller passed in. running and target are required.
bool readJob(element value, CoreJob& out, Failure& failure) {
    static constexpr std::array<std::string_view, 4> names{"job", "running", "outcome", "target"};
    Members members(names);
    if (!members.collect(value, failure)) {
        return false;
    }
    element kind;
    if (members.optional(0, kind) &&
        !readWord<CoreJob::Kind, 4>(
            kind, out.kind, failure, {"scan", "open", "export", "compare"},
            {CoreJob::Kind::scan, CoreJob::Kind::open, CoreJob::Kind::exportFile, CoreJob::Kind::compare})) {
        failure.inside("job");
        return false;
    }
    element outcome;
    if (members.optional(2, outcome) &&
        !readWord<CoreJob::Outcome, 3>(
            outcome, out.outcome, failure, {"succeeded", "failed", "cancelled"},
            {CoreJob::Outcome::succeeded, CoreJob::Outcome::failed, CoreJob::Outcome::cancelled})) {
        failure.inside("outcome");
        return false;
    }
    return field(members, 1, out.running, failure, readBool) &&
           field(members, 3, out.target, failure, readText);
}

// The snapshot's source, or null for none. kind and name are required, the timestamp is optional,
// and program and rootPath are required.
bool readSource(element value, std::optional<SnapshotSource>& out, Failure& failure) {
    if (value.type() == element_type::NULL_VALUE) {
        out.reset();
        return true;
    }
    static constexpr std::array<std::string_view, 5> names{"kind", "name", "timestamp", "program",
                                                           "rootPath"};
    Members members(names);
    SnapshotSource source;
    const auto readKind = [](element v, SnapshotSource::Kind& kind, Failure& f) {
        return readWord<SnapshotSource::Kind, 3>(
            v, kind, f, {"scan", "file", "stream"},
            {SnapshotSource::Kind::scan, SnapshotSource::Kind::file, SnapshotSource::Kind::stream});
    };
    if (!members.collect(value, failure) || !field(members, 0, source.kind, failure, readKind) ||
        !field(members, 1, source.name, failure, readText)) {
        return false;
    }
    element timestamp;
    // The timestamp must be a non-negative whole number; it is stored as unsigned seconds.
    if (members.optional(2, timestamp)) {
        std::uint64_t seconds = 0;
        if (!readU64(timestamp, seconds, failure)) {
            failure.inside("timestamp");
            return false;
        }
        source.timestamp = seconds;
    }
    if (!field(members, 3, source.program, failure, readText) ||
        !field(members, 4, source.rootPath, failure, readText)) {
        return false;
    }
    out = std::move(source);
    return true;
}

template <>
struct RecordReader<CoreJob> {
    static constexpr auto read = readJob;
};
template <>
struct RecordReader<std::optional<SnapshotSource>> {
    static constexpr auto read = readSource;
};

// --- comparison: changes, the comparison in force, the largest changes, remembered scans ---

// A Change of a frame's entry, or the change part of a listed one (which adds the sizes then
// and now as texts, and may be gone: no size now).
bool readChangeOf(element value, CoreChange& out, Failure& failure, bool listed) {
    // Reads the change members of an object. `listed` says whether the object is a listed change,
    // which alone may be gone.
    static constexpr std::array<std::string_view, 7> names{"status", "then",     "now",    "change",
                                                           "text",   "thenSize", "nowSize"};
    Members members(names);
    const auto readStatus = [](element v, CoreChange::Status& status, Failure& f) {
        return readWord<CoreChange::Status, 5>(
            v, status, f, {"grown", "shrunk", "same", "new", "gone"},
            {CoreChange::Status::grown, CoreChange::Status::shrunk, CoreChange::Status::same,
             CoreChange::Status::fresh, CoreChange::Status::gone});
    };
    std::optional<QString> thenSize;
    std::optional<QString> nowSize;
    // status, change and text are required. then, now and both size texts are optional at first,
    // and the rule below decides whether now may be absent.
    if (!(members.collect(value, failure) && field(members, 0, out.status, failure, readStatus) &&
          optionalField(members, 1, out.then, failure, readU64) &&
          optionalField(members, 2, out.now, failure, readU64) &&
          field(members, 3, out.change, failure, readI64) && field(members, 4, out.text, failure, readText) &&
          optionalField(members, 5, thenSize, failure, readText) &&
          optionalField(members, 6, nowSize, failure, readText))) {
        return false;
    }
    // Only a listed change may be gone, and only a gone one has no size now.
    const bool gone = out.status == CoreChange::Status::gone;
    // The allowed cases are: not gone with a size now, or gone, listed and without one. A gone
    // change outside a list, or gone with now present, fails as a wrong "status". Any other change
    // without now fails as a missing "now".
    if ((gone && !listed) || gone == out.now.has_value()) {
        const bool badStatus = gone ? !listed || out.now.has_value() : false;
        failure.kind = badStatus ? CoreDecodeError::Kind::wrongType : CoreDecodeError::Kind::missing;
        failure.where = badStatus ? "status" : "now";
        return false;
    }
    // Absent size texts become empty strings.
    out.thenSize = thenSize.value_or(QString());
    out.nowSize = nowSize.value_or(QString());
    return true;
}

bool readChange(element value, CoreChange& out, Failure& failure) {
    return readChangeOf(value, out, failure, false);
}

// A ChangedEntry: the entry (no trail when gone) with its change.
bool readChangedEntry(element value, CoreEntry& out, Failure& failure) {
    // The entry part of a listed change: trail (when not gone), name, path and folder.
    static constexpr std::array<std::string_view, 4> names{"trail", "name", "path", "folder"};
    Members members(names);
    std::optional<QList<qint64>> trail;
    const auto readTrail = [](element v, QList<qint64>& list, Failure& f) {
        return readList(v, list, f, readTrailIndex);
    };
    CoreChange change;
    // The same JSON object is read twice: once for the entry members and once, whole, by
    // readChangeOf for the change members. Each pass ignores the keys of the other.
    if (!(members.collect(value, failure) && optionalField(members, 0, trail, failure, readTrail) &&
          field(members, 1, out.name, failure, readText) && field(members, 2, out.path, failure, readText) &&
          field(members, 3, out.folder, failure, readBool) && readChangeOf(value, change, failure, true))) {
        return false;
    }
    // Only a gone change may lack a trail. A gone change with a trail fails as wrongType, and a
    // present one without a trail fails as missing.
    if (trail.has_value() == (change.status == CoreChange::Status::gone)) {
        failure.kind = trail ? CoreDecodeError::Kind::wrongType : CoreDecodeError::Kind::missing;
        failure.where = "trail";
        return false;
    }
    out.trail = trail.value_or(QList<qint64>());
    // The entry's size and bytes are the change's values now, so a gone entry has an empty size
    // and no bytes.
    out.size = change.nowSize;
    out.bytes = change.now;
    out.change = std::move(change);
    return true;
}

// The largest changes below one folder: the folder, the count of every change, and the listed
// results.
bool readChanges(element value, CoreChanges& out, Failure& failure) {
    static constexpr std::array<std::string_view, 4> names{"revision", "folder", "changed", "results"};
    Members members(names);
    const auto readResults = [](element v, QList<CoreEntry>& list, Failure& f) {
        return readList(v, list, f, readChangedEntry);
    };
    return members.collect(value, failure) && field(members, 0, out.revision, failure, readU64) &&
           field(members, 1, out.folder, failure, readEntry) &&
           field(members, 2, out.changed, failure, readU64) &&
           field(members, 3, out.results, failure, readResults);
}

// The JSON name "new" fills the field `fresh`; every member of a summary is required.
bool readSummary(element value, ComparisonSummary& out, Failure& failure) {
    static constexpr std::array<std::string_view, 7> names{"then",    "now", "change", "text",
                                                           "changed", "new", "gone"};
    Members members(names);
    return members.collect(value, failure) && field(members, 0, out.then, failure, readU64) &&
           field(members, 1, out.now, failure, readU64) && field(members, 2, out.change, failure, readI64) &&
           field(members, 3, out.text, failure, readText) &&
           field(members, 4, out.changed, failure, readU64) &&
           field(members, 5, out.fresh, failure, readU64) && field(members, 6, out.gone, failure, readU64);
}

// The baseline's timestamp is optional and signed; the other members are required.
bool readBaseline(element value, ComparisonBaseline& out, Failure& failure) {
    static constexpr std::array<std::string_view, 4> names{"name", "rootPath", "timestamp", "program"};
    Members members(names);
    return members.collect(value, failure) && field(members, 0, out.name, failure, readText) &&
           field(members, 1, out.rootPath, failure, readText) &&
           optionalField(members, 2, out.timestamp, failure, readI64) &&
           field(members, 3, out.program, failure, readText);
}

// A JSON null means no comparison in force and decodes successfully to an empty optional.
bool readComparison(element value, std::optional<CoreComparison>& out, Failure& failure) {
    if (value.type() == element_type::NULL_VALUE) {
        out.reset();
        return true;
    }
    static constexpr std::array<std::string_view, 4> names{"revision", "baseline", "allocated", "apparent"};
    Members members(names);
    CoreComparison comparison;
    if (!(members.collect(value, failure) && field(members, 0, comparison.revision, failure, readU64) &&
          field(members, 1, comparison.baseline, failure, readBaseline) &&
          field(members, 2, comparison.allocated, failure, readSummary) &&
          field(members, 3, comparison.apparent, failure, readSummary))) {
        return false;
    }
    out = std::move(comparison);
    return true;
}

// The record's path arrives as JSON text and is kept as UTF-8 bytes in RememberedScan::path.
bool readRememberedScan(element value, RememberedScan& out, Failure& failure) {
    static constexpr std::array<std::string_view, 4> names{"path", "timestamp", "rootPath", "bytes"};
    Members members(names);
    QString path;
    if (!(members.collect(value, failure) && field(members, 0, path, failure, readText) &&
          field(members, 1, out.timestamp, failure, readI64) &&
          field(members, 2, out.rootPath, failure, readText) &&
          field(members, 3, out.bytes, failure, readU64))) {
        return false;
    }
    out.path = path.toUtf8();
    return true;
}

// records and issues are required. refused is optional, and absent or null becomes an empty
// string, which means the history folder was read.
bool readRememberedScans(element value, RememberedScans& out, Failure& failure) {
    static constexpr std::array<std::string_view, 3> names{"records", "issues", "refused"};
    Members members(names);
    const auto readRecords = [](element v, QList<RememberedScan>& list, Failure& f) {
        return readList(v, list, f, readRememberedScan);
    };
    // Decoded as a list of QString, then turned into the record's QStringList.
    QList<QString> issues;
    const auto readIssues = [](element v, QList<QString>& list, Failure& f) {
        return readList(v, list, f, readText);
    };
    std::optional<QString> refused;
    if (!(members.collect(value, failure) && field(members, 0, out.records, failure, readRecords) &&
          field(members, 1, issues, failure, readIssues) &&
          optionalField(members, 2, refused, failure, readText))) {
        return false;
    }
    out.issues = QStringList(issues);
    out.refused = refused.value_or(QString());
    return true;
}

template <>
struct RecordReader<std::optional<CoreComparison>> {
    static constexpr auto read = readComparison;
};
template <>
struct RecordReader<CoreChanges> {
    static constexpr auto read = readChanges;
};
template <>
struct RecordReader<RememberedScans> {
    static constexpr auto read = readRememberedScans;
};

// --- past scans: the last save, the history folder's usage and its forgetting ---

bool readSave(element value, std::optional<CoreHistorySave>& out, Failure& failure) {
    // A JSON null means no save; otherwise running, message and path are required and outcome is
    // optional.
    if (value.type() == element_type::NULL_VALUE) {
        out.reset();
        return true;
    }
    static constexpr std::array<std::string_view, 4> names{"running", "outcome", "message", "path"};
    Members members(names);
    CoreHistorySave save;
    if (!members.collect(value, failure) || !field(members, 0, save.running, failure, readBool)) {
        return false;
    }
    element outcome;
    // Left at the record's default when outcome is absent or null; an unknown word fails as
    // "outcome".
    if (members.optional(1, outcome) &&
        !readWord<CoreHistorySave::Outcome, 2>(
            outcome, save.outcome, failure, {"saved", "failed"},
            {CoreHistorySave::Outcome::saved, CoreHistorySave::Outcome::failed})) {
        failure.inside("outcome");
        return false;
    }
    if (!field(members, 2, save.message, failure, readText) ||
        !field(members, 3, save.path, failure, readText)) {
        return false;
    }
    out = std::move(save);
    return true;
}

// A list of texts; a non-string item fails with its index, such as "issues[1]".
bool readIssues(element value, QStringList& out, Failure& failure) {
    return readList(value, out, failure, readText);
}

// The history folder's usage: bytes, records, roots and issues are required; an absent or null
// refused becomes empty.
bool readUsage(element value, CoreHistoryUsage& out, Failure& failure) {
    static constexpr std::array<std::string_view, 5> names{"bytes", "records", "roots", "issues", "refused"};
    Members members(names);
    std::optional<QString> refused;
    if (!(members.collect(value, failure) && field(members, 0, out.bytes, failure, readU64) &&
          field(members, 1, out.records, failure, readU64) &&
          field(members, 2, out.roots, failure, readU64) &&
          field(members, 3, out.issues, failure, readIssues) &&
          optionalField(members, 4, refused, failure, readText))) {
        return false;
    }
    out.refused = refused.value_or(QString());
    return true;
}

// The result of forgetting scans: the count removed, the issues, and an optional reason for
// refusing.
bool readForgetting(element value, CoreHistoryForgetting& out, Failure& failure) {
    static constexpr std::array<std::string_view, 3> names{"removed", "issues", "refused"};
    Members members(names);
    std::optional<QString> refused;
    if (!(members.collect(value, failure) && field(members, 0, out.removed, failure, readU64) &&
          field(members, 1, out.issues, failure, readIssues) &&
          optionalField(members, 2, refused, failure, readText))) {
        return false;
    }
    out.refused = refused.value_or(QString());
    return true;
}

template <>
struct RecordReader<std::optional<CoreHistorySave>> {
    static constexpr auto read = readSave;
};
template <>
struct RecordReader<CoreHistoryUsage> {
    static constexpr auto read = readUsage;
};
template <>
struct RecordReader<CoreHistoryForgetting> {
    static constexpr auto read = readForgetting;
};

// Converts the member path to a QString for the public error; an empty path means the failure was
// at the top level.
CoreDecodeError toError(const Failure& failure) {
    return CoreDecodeError{failure.kind, QString::fromStdString(failure.where)};
}

}  // namespace

// Only missing and noMemory get their own sentence; every other kind reads as a format error.
QString CoreDecodeError::description() const {
    // The same sentences the platform's JSON reader uses, so users see familiar wording.
    switch (kind) {
        case Kind::missing:
            return QStringLiteral("The data couldn’t be read because it is missing.");
        case Kind::noMemory:
            return QStringLiteral("The data couldn’t be read because there isn’t enough memory.");
        case Kind::noDocument:
        case Kind::malformed:
        case Kind::wrongType:
            break;
    }
    return QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
}

// Turns a snake_case key into camelCase, keeping leading and trailing underscores. For example,
// "folder_bytes" gives "folderBytes", "__a_b_" gives "__aB_", and "a__b" gives "aB". A key made
// only of underscores comes back unchanged.
std::string camelCaseMemberName(std::string_view member) {
    const std::size_t first = member.find_first_not_of('_');
    if (first == std::string_view::npos) {
        return std::string(member);
    }
    const std::size_t last = member.find_last_not_of('_');
    std::string converted(member.substr(0, first));
    bool upperNext = false;
    // Each inner run of underscores is dropped and sets upperNext for the next character.
    for (std::size_t i = first; i <= last; ++i) {
        const char c = member[i];
        if (c == '_') {
            upperNext = true;
            continue;
        }
        // Only an ASCII lowercase letter is raised; after an underscore, a digit or capital stays
        // as it is, so "a_1" gives "a1".
        converted += (upperNext && c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        upperNext = false;
    }
    converted += member.substr(last + 1);
    return converted;
}

namespace {

// One workspace per thread keeps its buffers between documents (a frame can be megabytes).
DecodeWorkspace& threadWorkspace() {
    // The workspace lives as long as its thread, so repeated decodes on one thread reuse the same
    // buffers.
    thread_local DecodeWorkspace workspace;
    return workspace;
}

// Parses the whole document, then runs the record's reader over the tree. A parse failure is
// reported as malformed, or as noMemory for allocation and capacity errors.
template <typename T>
CoreDecoded<T> decodeInGeneral(std::string_view json, std::size_t readablePast) {
    DecodeWorkspace& workspace = threadWorkspace();
    element root;
    const simdjson::error_code parsed = workspace.parse(json, readablePast).get(root);
    if (parsed == simdjson::MEMALLOC || parsed == simdjson::CAPACITY) {
        return unexpected(CoreDecodeError{CoreDecodeError::Kind::noMemory, {}});
    }
    if (parsed != simdjson::SUCCESS) {
        return unexpected(CoreDecodeError{CoreDecodeError::Kind::malformed, {}});
    }
    // Set only once the parse succeeds, and only for this thread. readFrame keeps entries, which
    // read it, on this thread; the tile thread never uses it.
    readingLength = json.size();
    // The record starts value-initialized, so optional members a reader leaves alone keep their
    // defaults.
    T record{};
    Failure failure;
    if (!RecordReader<T>::read(root, record, failure)) {
        return unexpected(toError(failure));
    }
    return record;
}

}  // namespace

// The entry point for each record type instantiated at the end. An empty or failed result carries
// a CoreDecodeError.
template <typename T>
CoreDecoded<T> decodeCoreText(std::string_view json, std::size_t readablePast) try {
    // When set, the hook runs first on every decode, before any parsing.
    if (decodeAllocationProbe != nullptr) {
        decodeAllocationProbe();
    }
    if constexpr (std::is_same_v<T, CoreFrame>) {
        // Frames as the core writes them are read in one pass; any other document the general way.
        CoreFrame frame;
        if (readFrameInOnePass(threadWorkspace(), json, readablePast, frame)) {
            return frame;
        }
    }
    // Reached for every type other than a frame, and for a frame the one-pass reader returned
    // false on. The general path parses the text again from the start.
    return decodeInGeneral<T>(json, readablePast);
} catch (const std::bad_alloc&) {
    // A record of a huge document (the strings and lists Qt allocates) that does not fit: the
    // caller keeps what it had. Whatever was built of it is gone by now.
    return unexpected(CoreDecodeError{CoreDecodeError::Kind::noMemory, {}});
}

// No hook by default; decodeCoreText calls it only when it is set.
void (*decodeAllocationProbe)() = nullptr;

// Only the one-pass reader, with no fallback: returns nullopt when that reader does not accept the
// text.
std::optional<CoreFrame> decodeFrameInOnePass(std::string_view json, std::size_t readablePast) {
    CoreFrame frame;
    if (!readFrameInOnePass(threadWorkspace(), json, readablePast, frame)) {
        return std::nullopt;
    }
    return frame;
}

// Only the general reader, skipping the one-pass attempt that decodeCoreText makes for frames.
CoreDecoded<CoreFrame> decodeFrameInGeneral(std::string_view json, std::size_t readablePast) {
    return decodeInGeneral<CoreFrame>(json, readablePast);
}

// The template is defined only in this file, so these instantiations are the record types other
// files can decode.
template CoreDecoded<CoreStatus> decodeCoreText<CoreStatus>(std::string_view, std::size_t);
template CoreDecoded<CoreFrame> decodeCoreText<CoreFrame>(std::string_view, std::size_t);
template CoreDecoded<std::optional<ActionTarget>> decodeCoreText<std::optional<ActionTarget>>(
    std::string_view, std::size_t);
template CoreDecoded<CoreSearch> decodeCoreText<CoreSearch>(std::string_view, std::size_t);
template CoreDecoded<CoreLargestFiles> decodeCoreText<CoreLargestFiles>(std::string_view, std::size_t);
template CoreDecoded<CoreJob> decodeCoreText<CoreJob>(std::string_view, std::size_t);
template CoreDecoded<std::optional<SnapshotSource>> decodeCoreText<std::optional<SnapshotSource>>(
    std::string_view, std::size_t);
// Past scans.
template CoreDecoded<std::optional<CoreHistorySave>> decodeCoreText<std::optional<CoreHistorySave>>(
    std::string_view, std::size_t);
template CoreDecoded<CoreHistoryUsage> decodeCoreText<CoreHistoryUsage>(std::string_view, std::size_t);
template CoreDecoded<CoreHistoryForgetting> decodeCoreText<CoreHistoryForgetting>(std::string_view,
                                                                                  std::size_t);
template CoreDecoded<std::optional<CoreComparison>> decodeCoreText<std::optional<CoreComparison>>(
    std::string_view, std::size_t);
template CoreDecoded<CoreChanges> decodeCoreText<CoreChanges>(std::string_view, std::size_t);
template CoreDecoded<RememberedScans> decodeCoreText<RememberedScans>(std::string_view, std::size_t);
