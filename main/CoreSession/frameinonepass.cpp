/*
 * Decodes a core frame from JSON in one forward pass with simdjson's on-demand parser, filling a
 * CoreFrame. Each record is read by eachMember against a fixed member table that holds the core's
 * order, and any deviation fails the whole read. This includes an unknown, repeated or misplaced
 * member, a wrong type or a non-null change. The flat entry list is written into reusable
 * EntryColumns, with repeated texts stored once through FlatTexts. Tile entries share their size
 * and kind texts through one FrameSharing per frame. Nothing may follow the frame object.
 */
#include "CoreSession/frameinonepass.h"

#include <simdjson.h>

#include <array>
#include <future>
#include <optional>
#include <utility>

#include "CoreSession/decodeworkspace.h"
#include "CoreSession/flattexts.h"
#include "CoreSession/prefault.h"

namespace {

namespace ondemand = simdjson::ondemand;

// One member of a record: its name as the core writes it, and whether the core always writes it.
struct Member {
    std::string_view name;
    // A missing member whose flag is set fails eachMember; one whose flag is clear may be skipped.
    bool always;
};

// Reads the members of `object` in the order of `members`, each with `read(index, value)`. A
// member the core does not always write may be missing; any other member, a member out of order
// or twice, or a missing one the core always writes fails the reading.
template <std::size_t N, typename Read>
bool eachMember(ondemand::object object, const std::array<Member, N>& members, Read read) {
    // `next` is the first table member not yet passed; keys are matched only from here on, which
    // is what holds the order.
    std::size_t next = 0;
    for (auto field : object) {
        ondemand::raw_json_string key;
        if (field.key().get(key) != simdjson::SUCCESS) {
            return false;
        }
        std::size_t i = next;
        // Skips optional members until the key matches. With a table {a always, b optional, c
        // always}, key "c" after "a" starts at 1, passes b and matches at 2, but "c" as the first
        // key meets a, which is required, and fails.
        while (i < N && !(key == members[i].name)) {
            if (members[i].always) {
                return false;
            }
            ++i;
        }
        ondemand::value value;
        // i == N means the key matches nothing from `next` on: an unknown member, a repeat or one
        // out of order. `read` gets the table index, not the key.
        if (i == N || field.value().get(value) != simdjson::SUCCESS || !read(i, value)) {
            return false;
        }
        next = i + 1;
    }
    // Required members after the last one read were never seen, so the record is refused.
    for (std::size_t i = next; i < N; ++i) {
        if (members[i].always) {
            return false;
        }
    }
    return true;
}

template <std::size_t N, typename Read>
bool eachMember(ondemand::value value, const std::array<Member, N>& members, Read read) {
    ondemand::object object;
    // A value that is not an object fails before any member is read.
    return value.get_object().get(object) == simdjson::SUCCESS && eachMember(object, members, read);
}

// A string's UTF-8 text: where it lies in the document when it holds no escape, else unescaped
// into the parser's buffer. Both last as long as the document.
bool readText(ondemand::value value, std::string_view& out) {
    const std::string_view token = value.raw_json_token();
    if (token.empty() || token.front() != '"') {
        return false;
    }
    // The token runs on to the next token, so it may end in white space after the closing quote.
    const std::size_t close = token.find_last_of('"');
    // Since the token starts with a quote, find_last_of returns at least 0; 0 means no closing
    // quote was found.
    if (close == 0) {
        return false;
    }
    // For the token `"a b" ` the closing quote is at 4 and `inside` is "a b", a view into the
    // document with no copy.
    const std::string_view inside = token.substr(1, close - 1);
    if (inside.find('\\') == std::string_view::npos) {
        out = inside;
        return true;
    }
    // A backslash means escapes, so get_string unescapes into the parser's string buffer instead.
    return value.get_string().get(out) == simdjson::SUCCESS;
}

bool readText(ondemand::value value, QString& out) {
    std::string_view text;
    if (!readText(value, text)) {
        return false;
    }
    // Converted to an owned QString at once, so the result does not depend on the document's
    // lifetime.
    out = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return true;
}

bool readBool(ondemand::value value, bool& out) {
    return value.get_bool().get(out) == simdjson::SUCCESS;
}

bool readU64(ondemand::value value, std::uint64_t& out) {
    return value.get_uint64().get(out) == simdjson::SUCCESS;
}

bool readI64(ondemand::value value, qint64& out) {
    // get_int64 writes an std::int64_t, which need not be the same type as qint64, so the value is
    // read there first.
    std::int64_t v = 0;
    if (value.get_int64().get(v) != simdjson::SUCCESS) {
        return false;
    }
    out = v;
    return true;
}

bool readDouble(ondemand::value value, double& out) {
    return value.get_double().get(out) == simdjson::SUCCESS;
}

// Whether `value` is null (and then taken); false for any other value, which is left unread.
bool isNull(ondemand::value& value) {
    bool null = false;
    // If is_null itself errs, the answer is false, and the caller's next read of the value reports
    // the failure.
    return value.is_null().get(null) == simdjson::SUCCESS && null;
}

// A member the frame's options add: null or absent mean none.
template <typename T, typename Read>
bool readOptional(ondemand::value value, std::optional<T>& out, Read read) {
    // An absent member never reaches here, so `out` keeps its prior value; "absent means none"
    // holds because the records start with empty optionals.
    if (isNull(value)) {
        out.reset();
        return true;
    }
    // Decoded into a temporary so that a failed read leaves `out` as it was.
    T decoded{};
    if (!read(value, decoded)) {
        return false;
    }
    out = std::move(decoded);
    return true;
}

// The same for a whole number read straight into a flat entry's row, which holds 0 when the
// member is null or absent.
bool readPresent(ondemand::value value, std::uint64_t& out, bool& present) {
    // "items": null gives present = false and leaves `out` untouched; "items": 5 gives present =
    // true and out = 5. A present value that is not a whole number fails.
    present = !isNull(value);
    return !present || readU64(value, out);
}

// A flag the frame's options add: null or absent mean false.
bool readFlag(ondemand::value value, bool& out) {
    if (isNull(value)) {
        out = false;
        return true;
    }
    return readBool(value, out);
}

// An entry's "change" as the core writes it without a comparison: null. A change object is left
// to the general decoder.
bool readNoChange(ondemand::value value) {
    // Any non-null change, an object included, returns false, which fails the entry and so the
    // whole frame.
    return isNull(value);
}

template <typename Read>
bool eachElement(ondemand::array& array, Read read) {
    // Stops at the first element that fails; what earlier elements appended stays in place, and
    // callers then drop the result.
    for (auto item : array) {
        ondemand::value element;
        if (item.get(element) != simdjson::SUCCESS || !read(element)) {
            return false;
        }
    }
    return true;
}

template <typename Read>
bool eachItem(ondemand::value value, Read read) {
    ondemand::array array;
    return value.get_array().get(array) == simdjson::SUCCESS && eachElement(array, read);
}

// The switch index in readEntry and FlatEntryReader is a position in this table, so reordering or
// adding a member means changing both switches.
constexpr std::array<Member, 13> entryMembers{{{"trail", true},
                                               {"name", true},
                                               {"path", true},
                                               {"size", true},
                                               {"folder", true},
                                               {"complete", true},
                                               {"items", false},
                                               {"kind", false},
                                               {"match", false},
                                               {"contains_match", false},
                                               {"bytes", false},
                                               {"change", false},
                                               {"links", false}}};

// One entry as a record of its own: the selection, or a tile's entry (whose size and kind texts
// are shared through `sharing`).
bool readEntry(ondemand::value value, CoreEntry& out, FrameSharing* sharing) {
    // The size and kind views point into the document or the parser's buffer; they are turned into
    // QStrings only once the whole record has read.
    std::string_view size;
    std::string_view kind;
    bool hasKind = false;
    const bool read = eachMember(value, entryMembers, [&](std::size_t i, ondemand::value v) {
        switch (i) {
            case 0:
                // Steps are appended, so `out` must arrive with an empty trail.
                return eachItem(v, [&out](ondemand::value step) {
                    qint64 index = 0;
                    if (!readI64(step, index)) {
                        return false;
                    }
                    out.trail.push_back(index);
                    return true;
                });
            case 1:
                return readText(v, out.name);
            case 2:
                return readText(v, out.path);
            case 3:
                return readText(v, size);
            case 4:
                return readBool(v, out.folder);
            case 5:
                return readBool(v, out.complete);
            case 6:
                return readOptional(v, out.items, readU64);
            case 7:
                // A null kind leaves hasKind false, and the entry's kind becomes a null QString
                // below.
                if (isNull(v)) {
                    return true;
                }
                hasKind = true;
                return readText(v, kind);
            case 8:
                return readFlag(v, out.match);
            case 9:
                return readFlag(v, out.containsMatch);
            case 10:
                return readOptional(v, out.bytes, readU64);
            case 11:
                return readNoChange(v);
            default:
                // Index 12 is "links", the last table member.
                return readOptional(v, out.links, readU64);
        }
    });
    if (!read) {
        return false;
    }
    // Size is a required member, so a successful read always has set it.
    out.size = QString::fromUtf8(size.data(), qsizetype(size.size()));
    out.kind = hasKind ? QString::fromUtf8(kind.data(), qsizetype(kind.size())) : QString();
    // Only tile entries pass a sharing; the selection is read with none.
    if (sharing != nullptr) {
        sharing->share(size, out.size);
        if (hasKind) {
            sharing->share(kind, out.kind);
        }
    }
    return true;
}

// One entry into the flat list, as the general decoder's flat entries store it.
class FlatEntryReader {
public:
    explicit FlatEntryReader(EntryColumns& columns) : columns_(columns) {}

    bool read(ondemand::value value) {
        // The row is opened before its members are read, and texts and trail steps are appended to
        // the columns as they come. On failure readFlatEntries drops the columns and does not
        // touch its result.
        EntryColumns::Row& row = columns_.beginRow();
        std::string_view name;
        bool joined = false;
        bool folder = false;
        bool complete = false;
        bool hasItems = false;
        bool hasKind = false;
        bool match = false;
        bool containsMatch = false;
        bool hasBytes = false;
        std::optional<std::uint64_t> links;
        const bool read = eachMember(value, entryMembers, [&](std::size_t i, ondemand::value v) {
            switch (i) {
                case 0:
                    return eachItem(v, [this](ondemand::value step) {
                        qint64 index = 0;
                        return readI64(step, index) && columns_.addTrailStep(index);
                    });
                case 1:
                    // Name precedes path in the table, and the order is enforced, so `name` is set
                    // by the time addPath compares against it.
                    return readText(v, name) && columns_.addText(name, row.name);
                case 2: {
                    std::string_view path;
                    // Path "/home/a/b.txt" with name "b.txt" is joined and stores only "/home/a/",
                    // shared with every sibling that has the same folder.
                    return readText(v, path) && texts_.addPath(path, name, row.path, joined);
                }
                case 3:
                    return readRepeated(v, row.size);
                case 4:
                    return readBool(v, folder);
                case 5:
                    return readBool(v, complete);
                case 6:
                    return readPresent(v, row.items, hasItems);
                case 7:
                    if (isNull(v)) {
                        return true;
                    }
                    hasKind = true;
                    return readRepeated(v, row.kind);
                case 8:
                    return readFlag(v, match);
                case 9:
                    return readFlag(v, containsMatch);
                case 10:
                    return readPresent(v, row.bytes, hasBytes);
                case 11:
                    return readNoChange(v);
                default:
                    return readOptional(v, links, readU64);
            }
        });
        if (!read) {
            return false;
        }
        // The optional link count is converted into the row's stored form.
        row.links = EntryColumns::storedLinks(links);
        // The booleans are packed into one byte. hasItems, hasBytes and hasKind say whether
        // row.items, row.bytes and row.kind hold a value, since a 0 or an empty text alone cannot
        // tell.
        row.flags = std::uint8_t(
            (folder ? EntryColumns::folder : 0) | (complete ? EntryColumns::complete : 0) |
            (match ? EntryColumns::match : 0) | (containsMatch ? EntryColumns::containsMatch : 0) |
            (hasItems ? EntryColumns::hasItems : 0) | (hasBytes ? EntryColumns::hasBytes : 0) |
            (hasKind ? EntryColumns::hasKind : 0) | (joined ? EntryColumns::pathJoined : 0));
        return true;
    }

private:
    // Size and kind texts go through the repeated cache, so a size such as "4 KB" met in many rows
    // is stored once.
    bool readRepeated(ondemand::value value, EntryText& out) {
        std::string_view text;
        return readText(value, text) && texts_.addRepeated(text, out);
    }

    EntryColumns& columns_;
    // Declared after columns_, so members are initialised in order and the reference is already
    // bound when texts_ is built from it.
    FlatTexts texts_{columns_};
};

bool readFlatEntries(ondemand::value value, std::size_t documentLength, CoreEntries& out) {
    ondemand::array array;
    std::size_t rows = 0;
    // Counting the rows first lets the storage be reserved once, before any row is read.
    if (value.get_array().get(array) != simdjson::SUCCESS ||
        array.count_elements().get(rows) != simdjson::SUCCESS) {
        return false;
    }
    std::shared_ptr<EntryColumns> columns = EntryColumns::reusable();
    // The same room and early faulting as the general decoder's flat entries: no text decodes
    // to more code units than the document has bytes, and a list's text takes about a code unit
    // per ten bytes of the document.
    std::future<void> faulting;
    // For a 1,000,000-byte document the list's text room is 100,000 code units, with up to
    // 1,000,000 allowed for a single text.
    std::vector<prefault::Range> fresh =
        columns->reserve(qsizetype(rows), documentLength, 0, documentLength / 10);
    // Smaller lists skip background faulting, and an empty `fresh` means nothing newly reserved
    // needs it.
    if (rows >= 1000 && !fresh.empty()) {
        faulting = prefault::inBackground(std::move(fresh));
    }
    FlatEntryReader reader(*columns);
    bool first = true;
    const bool read = eachElement(array, [&](ondemand::value entry) {
        if (!reader.read(entry)) {
            return false;
        }
        if (first) {
            // Children of one folder: every trail is as long as the first.
            columns->reserve(qsizetype(rows), 0, rows * columns->trail(columns->row(0)).size());
            first = false;
        }
        return true;
    });
    if (!read) {
        return false;
    }
    // The columns reach `out` only when every row has read.
    out = CoreEntries(std::move(columns));
    return true;
}

constexpr std::array<Member, 7> tileMembers{{{"entry", true},
                                             {"x", true},
                                             {"y", true},
                                             {"w", true},
                                             {"h", true},
                                             {"depth", true},
                                             {"aggregate", true}}};

// The count sizes the list up front. One FrameSharing spans this frame's tiles, so equal sizes and
// kinds are shared among them.
bool readTiles(ondemand::array array, QList<CoreTile>& out) {
    std::size_t count = 0;
    if (array.count_elements().get(count) != simdjson::SUCCESS) {
        return false;
    }
    QList<CoreTile> tiles;
    tiles.reserve(qsizetype(count));
    FrameSharing sharing;
    const bool read = eachElement(array, [&](ondemand::value element) {
        // The tile is added before it is read; if any fails, the local list is dropped and `out`
        // is left unchanged.
        CoreTile& tile = tiles.emplace_back();
        return eachMember(element, tileMembers, [&](std::size_t i, ondemand::value v) {
            switch (i) {
                case 0:
                    return readEntry(v, tile.entry, &sharing);
                case 1:
                    return readDouble(v, tile.x);
                case 2:
                    return readDouble(v, tile.y);
                case 3:
                    return readDouble(v, tile.w);
                case 4:
                    return readDouble(v, tile.h);
                case 5:
                    return readI64(v, tile.depth);
                default:
                    return readBool(v, tile.aggregate);
            }
        });
    });
    if (!read) {
        return false;
    }
    out = std::move(tiles);
    return true;
}

// A kind's members, like all members, must come in this exact order.
constexpr std::array<Member, 3> legendKindMembers{{{"kind", true}, {"bytes", true}, {"size", true}}};
constexpr std::array<Member, 4> legendMembers{
    {{"bytes", true}, {"size", true}, {"folder_bytes", true}, {"kinds", true}}};

bool readLegend(ondemand::value value, CoreLegend& out) {
    return eachMember(value, legendMembers, [&out](std::size_t i, ondemand::value v) {
        switch (i) {
            case 0:
                return readU64(v, out.bytes);
            case 1:
                return readText(v, out.size);
            case 2:
                return readU64(v, out.folderBytes);
            default:
                // Kinds are appended in document order onto out.kinds, which must start empty.
                return eachItem(v, [&out](ondemand::value item) {
                    CoreLegendKind& kind = out.kinds.emplace_back();
                    return eachMember(item, legendKindMembers, [&kind](std::size_t k, ondemand::value m) {
                        switch (k) {
                            case 0:
                                return readText(m, kind.kind);
                            case 1:
                                return readU64(m, kind.bytes);
                            default:
                                return readText(m, kind.size);
                        }
                    });
                });
        }
    });
}

// Seven members are required; the selection, revision, search, legend and change may be missing,
// or null where readOptional or readNoChange reads them.
constexpr std::array<Member, 11> frameMembers{{{"root_path", true},
                                               {"path", true},
                                               {"size", true},
                                               {"can_up", true},
                                               {"selection", false},
                                               {"entries", true},
                                               {"tiles", true},
                                               {"revision", false},
                                               {"search", false},
                                               {"legend", false},
                                               {"change", false}}};

}  // namespace

bool readFrameInOnePass(DecodeWorkspace& workspace, std::string_view json, std::size_t readablePast,
                        CoreFrame& out) {
    ondemand::document document;
    ondemand::object frame;
    if (workspace.iterate(json, readablePast).get(document) != simdjson::SUCCESS ||
        document.get_object().get(frame) != simdjson::SUCCESS) {
        return false;
    }
    const bool read = eachMember(frame, frameMembers, [&](std::size_t i, ondemand::value v) {
        switch (i) {
            case 0:
                return readText(v, out.rootPath);
            case 1:
                return readText(v, out.path);
            case 2:
                return readText(v, out.size);
            case 3:
                return readBool(v, out.canUp);
            case 4:
                return readOptional(v, out.selection, [](ondemand::value e, CoreEntry& entry) {
                    return readEntry(e, entry, nullptr);
                });
            case 5:
                // The document's whole length bounds the room reserved for the list's texts.
                return readFlatEntries(v, json.size(), out.entries);
            case 6: {
                ondemand::array tiles;
                // Tiles must be an array; any other value fails the frame.
                return v.get_array().get(tiles) == simdjson::SUCCESS && readTiles(tiles, out.tiles);
            }
            case 7:
                return readOptional(v, out.revision, readU64);
            case 8:
                return readOptional(v, out.search,
                                    [](ondemand::value s, QString& pattern) { return readText(s, pattern); });
            case 9:
                return readOptional(v, out.legend, readLegend);
            default:
                // Index 10 is the frame's own "change", refused unless null like an entry's.
                return readNoChange(v);
        }
    });
    // Nothing may follow the frame: the general decoder refuses trailing text.
    const char* after = nullptr;
    // current_location yields a location only while unread text remains, so success here means
    // something follows the frame and the frame is refused.
    return read && document.current_location().get(after) != simdjson::SUCCESS;
}
