#pragma once
// Reading the core's JSON documents. Every document arrives as a string the core allocated;
// decodeCore reads it (in place when the core's padding allows), hands it back to the core (exactly once,
// whether decoding works or not; never for a null pointer) and decodes it into a record, all or nothing.
//
// Member names are matched after converting snake case to camel case ("root_path" matches
// `rootPath`; "rootPath" matches too). Unknown members are ignored. Every field is required
// (a missing member, null or wrong JSON type fails the whole document) except
// `CoreFrame::selection`, `ActionNode::identity` and what frame options add (an Entry's
// `items`, `kind`, `match`, `containsMatch`, `bytes`, `change`; a frame's `revision`, `search`,
// `legend`, `change`),
// where absent and null both mean none (an empty kind, false for the two match flags).
// Unsigned fields take whole numbers 0..2^64-1, signed ones the signed 64-bit range, floating
// ones any JSON number.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "CoreSession/comparisonrecords.h"
#include "CoreSession/corerecords.h"
#include "CoreSession/expected.h"
#include "CoreSession/historyrecords.h"
#include "CoreSession/scanfilerecords.h"

// Why a document could not be read. `description()` is the sentence the user sees after the
// caller's prefix ("Could not read the map: ...").
struct CoreDecodeError {
    enum class Kind {
        noDocument,  // the core returned a null pointer
        malformed,   // not JSON, truncated, invalid UTF-8
        missing,     // a required member is absent or null
        wrongType,   // a member has another JSON type, or a number out of range / not whole
        noMemory,    // the memory to read it could not be had: nothing is wrong with the document
    };
    Kind kind = Kind::malformed;
    QString where;  // the member concerned, e.g. "tiles[3].aggregate" (empty when none)

    QString description() const;

    friend bool operator==(const CoreDecodeError&, const CoreDecodeError&) = default;
};

template <typename T>
using CoreDecoded = Expected<T, CoreDecodeError>;

// How a core string is handed back: the core library's own release function for its strings;
// tests pass a counting substitute.
using CoreStringRelease = void (*)(char*);

// Decodes the text (UTF-8 JSON, without the NUL) into one of the core's documents. Nothing is
// released. No allocation failure escapes: the parser's buffers that cannot grow and a
// std::bad_alloc while the record is built both fail with Kind::noMemory, so the caller keeps
// what it had (the map, the last results) and says why. The documents: CoreStatus, CoreFrame, CoreSearch,
// CoreLargestFiles and std::optional<ActionTarget> (the JSON literal null gives an empty optional). When
// `readablePast` bytes after the text can be read (the core's own strings have
// PM_STRING_PADDING), a large enough margin lets the parser read the text where it lies;
// otherwise it reads a copy.
template <typename T>
CoreDecoded<T> decodeCoreText(std::string_view json, std::size_t readablePast = 0);

// The two ways decodeCoreText reads a frame, for tests that hold them to the same result: in one
// pass, which takes only frames laid out as the core writes them (none for any other document;
// frameinonepass.h), and the general way, which takes every layout and names what fails.
std::optional<CoreFrame> decodeFrameInOnePass(std::string_view json, std::size_t readablePast = 0);
CoreDecoded<CoreFrame> decodeFrameInGeneral(std::string_view json, std::size_t readablePast = 0);

// Decodes a core string and releases it with `release` (exactly once when `text` is not null).
// A null `text` fails with Kind::noDocument and releases nothing. `padding`: the readable bytes
// after the NUL (PM_STRING_PADDING for the core's strings).
template <typename T>
CoreDecoded<T> decodeCore(char* text, CoreStringRelease release, std::size_t padding = 0) {
    if (text == nullptr) {
        return unexpected(CoreDecodeError{CoreDecodeError::Kind::noDocument, {}});
    }
    // decodeCoreText copies everything it keeps, so the string can go right after.
    struct Releaser {
        char* text;
        CoreStringRelease release;
        ~Releaser() { release(text); }
    } releaser{text, release};
    return decodeCoreText<T>(std::string_view(text), 1 + padding);
}

extern template CoreDecoded<CoreStatus> decodeCoreText<CoreStatus>(std::string_view, std::size_t);
extern template CoreDecoded<CoreFrame> decodeCoreText<CoreFrame>(std::string_view, std::size_t);
extern template CoreDecoded<std::optional<ActionTarget>> decodeCoreText<std::optional<ActionTarget>>(
    std::string_view, std::size_t);
extern template CoreDecoded<CoreSearch> decodeCoreText<CoreSearch>(std::string_view, std::size_t);
extern template CoreDecoded<CoreLargestFiles> decodeCoreText<CoreLargestFiles>(std::string_view, std::size_t);
// Scan files: the job document, and the snapshot's source (null gives an empty optional).
extern template CoreDecoded<CoreJob> decodeCoreText<CoreJob>(std::string_view, std::size_t);
extern template CoreDecoded<std::optional<SnapshotSource>> decodeCoreText<std::optional<SnapshotSource>>(
    std::string_view, std::size_t);

// Past scans: the last save (null gives an empty optional), the history folder's usage and what
// forgetting it removed.
extern template CoreDecoded<std::optional<CoreHistorySave>> decodeCoreText<std::optional<CoreHistorySave>>(
    std::string_view, std::size_t);
extern template CoreDecoded<CoreHistoryUsage> decodeCoreText<CoreHistoryUsage>(std::string_view, std::size_t);
extern template CoreDecoded<CoreHistoryForgetting> decodeCoreText<CoreHistoryForgetting>(std::string_view,
                                                                                         std::size_t);

// Comparison: the comparison in force (null gives an empty optional), the largest changes, and
// the remembered scans of a root.
extern template CoreDecoded<std::optional<CoreComparison>> decodeCoreText<std::optional<CoreComparison>>(
    std::string_view, std::size_t);
extern template CoreDecoded<CoreChanges> decodeCoreText<CoreChanges>(std::string_view, std::size_t);
extern template CoreDecoded<RememberedScans> decodeCoreText<RememberedScans>(std::string_view, std::size_t);

// For tests: called at the start of every decodeCoreText when set, so a test can throw
// std::bad_alloc where a real allocation would fail. Null in the application.
extern void (*decodeAllocationProbe)();

// The snake-case to camel-case member rule: underscores between letters or digits are removed
// and the following character upper-cased; leading and trailing underscores stay.
std::string camelCaseMemberName(std::string_view member);
