/*
 * Checks decodeCore, which takes a string from the core together with its release function and the
 * count of zero bytes after its NUL. It parses the JSON into typed records (status, frames, action
 * targets, jobs, snapshot sources, searches, history and comparison documents) and returns either
 * the record or a CoreDecodeError with a kind and a member path such as "tiles[1].aggregate". The
 * helpers allocate strings the way the core does and count releases, so the release rule is
 * checked alongside success and failure. Frame tests also hold the one-pass frame reader to the
 * general reader's results, including its errors. The last groups check values derived from
 * decoded records: labels, canTrash, kind names and camel-case member names.
 */
#include "CoreSession/coredecoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace {

// Incremented by countingRelease. Tests that check it reset it to 0 first, because it is shared by
// the whole file.
int releases = 0;

// The release function handed to decodeCore. It frees with std::free to match the calloc in
// coreString.
void countingRelease(char* text) {
    ++releases;
    std::free(text);
}

// A string as the core allocates one, with `padding` zero bytes after its NUL.
char* coreString(const std::string& text, std::size_t padding = 0) {
    // calloc zero-fills, so the padding bytes after the NUL are zeros. For "ab" with padding 64,
    // 67 bytes are allocated and the first 3 are copied.
    char* copy = static_cast<char*>(std::calloc(text.size() + 1 + padding, 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Hands the new string to decodeCore with countingRelease, which frees it. The padding is passed
// on so the decoder knows how many zero bytes follow the NUL.
template <typename T>
CoreDecoded<T> decode(const std::string& json, std::size_t padding = 0) {
    return decodeCore<T>(coreString(json, padding), countingRelease, padding);
}

// One listed entry with trail [0,2]. It is reused as the selection, as entries[0] and as the
// tile's entry.
const std::string entryJson =
    R"({"trail":[0,2],"name":"b","path":"/r/a/b","size":"1.0 KiB","folder":false,"complete":true})";

// selection is either empty or begins with a comma, so it can be left out. frameJson("", goodTile)
// yields a frame with no selection member and one entry and one tile.
std::string frameJson(const std::string& selection, const std::string& tile) {
    return R"({"root_path":"/r","path":"/r","size":"2.0 KiB","can_up":false)" + selection +
           R"(,"entries":[)" + entryJson + R"(],"tiles":[)" + tile + "]}";
}

// The fractional y and h check that doubles come back exactly.
const std::string goodTile =
    R"({"entry":)" + entryJson + R"(,"x":0,"y":1.5,"w":75,"h":20.25,"depth":1,"aggregate":false})";

// --- release rule ---------------------------------------------------------------------------

struct ReleaseCase {
    const char* name;
    // A null pointer takes the no-document path, which must not call the release function.
    const char* text;  // nullptr: the core returned no document
    bool decodes;
    CoreDecodeError::Kind kind;
    // 0 for the null case and 1 for every other case, whether decoding succeeds or fails.
    int expectedReleases;
};

class ReleaseRule : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseRule, EveryNonNullStringIsReleasedExactlyOnce) {
    const ReleaseCase& c = GetParam();
    releases = 0;
    // Only the null case skips coreString; every other case hands over a fresh allocation.
    const auto result = decodeCore<CoreStatus>(c.text ? coreString(c.text) : nullptr, countingRelease);
    EXPECT_EQ(result.hasValue(), c.decodes);
    if (!c.decodes) {
        EXPECT_EQ(result.error().kind, c.kind);
        // Every failure kind must come with a readable description.
        EXPECT_FALSE(result.error().description().isEmpty());
    }
    EXPECT_EQ(releases, c.expectedReleases);
}

// An empty string counts as malformed, not as no document. A string where a bool is due is
// wrongType, and invalid UTF-8 inside a string is malformed.
INSTANTIATE_TEST_SUITE_P(
    CoreDecoding, ReleaseRule,
    ::testing::Values(
        ReleaseCase{"null", nullptr, false, CoreDecodeError::Kind::noDocument, 0},
        ReleaseCase{"valid", R"({"running":false,"revision":0,"entries":0,"message":""})", true, {}, 1},
        ReleaseCase{"notJson", "Scanning…", false, CoreDecodeError::Kind::malformed, 1},
        ReleaseCase{"empty", "", false, CoreDecodeError::Kind::malformed, 1},
        ReleaseCase{"truncated", R"({"running":false,"revision":0,"entries":0,"mess)", false,
                    CoreDecodeError::Kind::malformed, 1},
        ReleaseCase{"invalidUtf8", "{\"running\":false,\"revision\":0,\"entries\":0,\"message\":\"\xff\"}",
                    false, CoreDecodeError::Kind::malformed, 1},
        ReleaseCase{"offType", R"({"running":"no","revision":0,"entries":0,"message":""})", false,
                    CoreDecodeError::Kind::wrongType, 1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// --- status: types and ranges ---------------------------------------------------------------

struct StatusCase {
    const char* name;
    std::string json;
    bool decodes;
};

class StatusDocument : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusDocument, DecodesAllOrNothing) {
    // Any bad member fails the whole document; no partial CoreStatus is returned.
    const auto result = decode<CoreStatus>(GetParam().json);
    EXPECT_EQ(result.hasValue(), GetParam().decodes);
}

// The revision text goes into the JSON unquoted, so cases can place numbers, quoted strings or
// null there. extra is appended just before the closing brace.
std::string status(const std::string& revision, const std::string& extra = {}) {
    return R"({"running":true,"revision":)" + revision + R"(,"entries":5,"message":"Scanning…")" + extra +
           "}";
}

// The revision must be a non-negative whole number that fits 64 bits. "2.0" is accepted as whole,
// while "1.5", "-1" and one past the largest 64-bit value are rejected. Unknown members are
// ignored, but text after the document fails.
INSTANTIATE_TEST_SUITE_P(
    CoreDecoding, StatusDocument,
    ::testing::Values(
        StatusCase{"plain", status("3"), true},
        StatusCase{"extraMember", status("3", R"(,"phase":{"x":[1,2]})"), true},
        StatusCase{"largestU64", status("18446744073709551615"), true},
        StatusCase{"beyondU64", status("18446744073709551616"), false},
        StatusCase{"negative", status("-1"), false}, StatusCase{"fractional", status("1.5"), false},
        StatusCase{"wholeWithFraction", status("2.0"), true}, StatusCase{"string", status(R"("3")"), false},
        StatusCase{"null", status("null"), false},
        StatusCase{"missingMessage", R"({"running":true,"revision":1,"entries":5})", false},
        StatusCase{"array", "[]", false}, StatusCase{"trailingGarbage", status("3") + "x", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CoreDecoding, StatusFieldsAreExact) {
    // The largest 64-bit revision must come back exactly, which a pass through a double would not
    // give.
    const auto result = decode<CoreStatus>(
        R"({"running":true,"revision":18446744073709551615,"entries":42,"message":"Scanning… · ok"})");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (CoreStatus{true, 18446744073709551615ULL, 42, QStringLiteral("Scanning… · ok")}));
}

// --- frames ---------------------------------------------------------------------------------

TEST(CoreDecoding, FrameDecodesEveryField) {
    const auto result = decode<CoreFrame>(frameJson(R"(,"selection":)" + entryJson, goodTile));
    // On failure the member path is printed, to show which field broke.
    ASSERT_TRUE(result) << result.error().where.toStdString();
    const CoreFrame& frame = *result;
    const CoreEntry entry{
        {0, 2}, QStringLiteral("b"), QStringLiteral("/r/a/b"), QStringLiteral("1.0 KiB"), false, true};
    EXPECT_EQ(frame.rootPath, QStringLiteral("/r"));
    EXPECT_EQ(frame.size, QStringLiteral("2.0 KiB"));
    EXPECT_FALSE(frame.canUp);
    EXPECT_EQ(frame.selection, entry);
    EXPECT_EQ(frame.entries, QList<CoreEntry>{entry});
    ASSERT_EQ(frame.tiles.size(), 1);
    EXPECT_EQ(frame.tiles[0], (CoreTile{entry, 0, 1.5, 75, 20.25, 1, false}));
    // rect() is built from x, y, w and h in that order.
    EXPECT_EQ(frame.tiles[0].rect(), QRectF(0, 1.5, 75, 20.25));
}

// A tile whose entry repeats a listed entry shares it; an aggregate tile carries its folder's
// trail with other texts and must keep them; sizes repeat across entries.
TEST(CoreDecoding, TileEntriesAndSizesKeepTheirOwnValuesWhenShared) {
    // The aggregate tile reuses the folder's trail [0] with its own name and path. The decoder
    // must not hand it the listed entry's texts just because the trails match.
    const std::string folder =
        R"({"trail":[0],"name":"a","path":"/r/a","size":"1.0 KiB","folder":true,"complete":true})";
    const std::string file =
        R"({"trail":[1],"name":"b","path":"/r/b","size":"1.0 KiB","folder":false,"complete":false})";
    const std::string group =
        R"({"trail":[0],"name":"2 smaller items","path":"2 smaller items","size":"1.0 KiB","folder":false,"complete":true})";
    const auto tile = [](const std::string& entry, bool aggregate) {
        return R"({"entry":)" + entry + R"(,"x":0,"y":0,"w":1,"h":1,"depth":1,"aggregate":)" +
               (aggregate ? "true" : "false") + "}";
    };
    const auto result = decode<CoreFrame>(R"({"root_path":"/r","path":"/r","size":"2.0 KiB","can_up":false,)"
                                          R"("entries":[)" +
                                          folder + "," + file + R"(],"tiles":[)" + tile(folder, false) + "," +
                                          tile(group, true) + "," + tile(file, false) + "]}");
    ASSERT_TRUE(result) << result.error().where.toStdString();
    const QString kib = QStringLiteral("1.0 KiB");
    const CoreEntry a{{0}, QStringLiteral("a"), QStringLiteral("/r/a"), kib, true, true};
    const CoreEntry b{{1}, QStringLiteral("b"), QStringLiteral("/r/b"), kib, false, false};
    const CoreEntry smaller{
        {0}, QStringLiteral("2 smaller items"), QStringLiteral("2 smaller items"), kib, false, true};
    EXPECT_EQ(result->entries, (QList<CoreEntry>{a, b}));
    ASSERT_EQ(result->tiles.size(), 3);
    EXPECT_EQ(result->tiles[0].entry, a);
    EXPECT_EQ(result->tiles[1].entry, smaller);
    EXPECT_TRUE(result->tiles[1].aggregate);
    EXPECT_EQ(result->tiles[2].entry, b);
}

// The decoder keeps its buffers between documents and grows them: a large document, then a
// smaller one (whose end must not read the larger one's bytes), then a larger one again. Read
// from a copy, and in place where the string has the core's padding.
TEST(CoreDecoding, DocumentsOfChangingSizeDecodeOnKeptBuffers) {
    // Only the message length changes between documents, so any stale byte from a longer earlier
    // document would show up in the message.
    const auto statusJson = [](const std::string& message) {
        return R"({"running":false,"revision":7,"entries":3,"message":")" + message + R"("})";
    };
    // Padding 0 makes the decoder read from a copy. Padding 64 lets it read in place.
    for (const std::size_t padding : {std::size_t(0), std::size_t(64)}) {
        // Grow to 200000, shrink to 3, go empty, then grow past all of them to 900000.
        for (const std::size_t length :
             {std::size_t(200000), std::size_t(3), std::size_t(0), std::size_t(900000)}) {
            const std::string message(length, 'm');
            const auto result = decode<CoreStatus>(statusJson(message), padding);
            ASSERT_TRUE(result) << length << " " << padding;
            EXPECT_EQ(result->message, QString::fromStdString(message));
            EXPECT_EQ(result->revision, 7u);
        }
        // A document cut short after a longer one is still malformed, not completed by old bytes.
        const std::string whole = statusJson("x");
        // Dropping the last two characters removes the closing quote and brace. The string is then
        // unterminated and must be malformed, whatever the kept buffer still holds.
        const auto cut = decode<CoreStatus>(whole.substr(0, whole.size() - 2), padding);
        ASSERT_FALSE(cut);
        EXPECT_EQ(cut.error().kind, CoreDecodeError::Kind::malformed);
    }
}

// Entries decode into flat storage that later frames reuse once no list holds it: every field
// must come back as it was sent, and a frame still held must keep its entries while later
// frames decode.
TEST(CoreDecoding, FlatEntriesKeepEveryFieldAndOutliveLaterFrames) {
    // complete is true for even indices and false for odd ones. extra is spliced in before the
    // closing brace to add optional members.
    const auto entryOf = [](int index, const std::string& name, const std::string& extra) {
        return R"({"trail":[3,)" + std::to_string(index) + R"(],"name":")" + name + R"(","path":"/r/d/)" +
               name + R"(","size":"1.0 KiB","folder":false,"complete":)" +
               (index % 2 == 0 ? "true" : "false") + extra + "}";
    };
    // Four entries: a name with non-ASCII text, one with a null kind and a match, one with a
    // change, and a folder whose path is /r/dd rather than /r/d/d. The tag makes each frame's
    // texts different.
    const auto frameOf = [&entryOf](const std::string& tag) {
        std::string entries =
            entryOf(0, "Gr\u00f6\u00dfe \u2014 \u5199\u771f " + tag, R"(,"kind":"images","bytes":1024)") +
            "," + entryOf(1, "plain " + tag, R"(,"items":7,"kind":null,"match":true)") + "," +
            entryOf(2, "changed " + tag,
                    R"(,"change":{"status":"grown","then":1,"now":3,"change":2,"text":"+2 B"})") +
            // A path that ends in the name but is not the viewed folder's path and the name.
            R"(,{"trail":[3,3],"name":"d","path":"/r/dd","size":"1.0 KiB","folder":true,"complete":true})";
        return R"({"root_path":"/r","path":"/r/d","size":"3.0 KiB","can_up":true,"entries":[)" + entries +
               R"(],"tiles":[]})";
    };
    // The records the frame built with the same tag must decode to, in the same order.
    const auto expected = [](const QString& tag) {
        CoreEntry unicode{{3, 0},
                          QStringLiteral("Größe — 写真 ") + tag,
                          QStringLiteral("/r/d/Größe — 写真 ") + tag,
                          QStringLiteral("1.0 KiB"),
                          false,
                          true};
        unicode.kind = QStringLiteral("images");
        unicode.bytes = 1024;
        CoreEntry plain{{3, 1},
                        QStringLiteral("plain ") + tag,
                        QStringLiteral("/r/d/plain ") + tag,
                        QStringLiteral("1.0 KiB"),
                        false,
                        false};
        plain.items = 7;
        plain.match = true;
        CoreEntry changed{{3, 2},
                          QStringLiteral("changed ") + tag,
                          QStringLiteral("/r/d/changed ") + tag,
                          QStringLiteral("1.0 KiB"),
                          false,
                          true};
        changed.change = CoreChange{CoreChange::Status::grown, 1, 3, 2, QStringLiteral("+2 B")};
        const CoreEntry elsewhere{
            {3, 3}, QStringLiteral("d"), QStringLiteral("/r/dd"), QStringLiteral("1.0 KiB"), true, true};
        return QList<CoreEntry>{unicode, plain, changed, elsewhere};
    };

    // Held across the loop below, so its flat storage must not be reused by later frames.
    const auto held = decode<CoreFrame>(frameOf("A"));
    ASSERT_TRUE(held) << held.error().where.toStdString();
    EXPECT_EQ(held->entries.toList(), expected(QStringLiteral("A")));
    EXPECT_EQ(held->entries.view(0).name(), QStringLiteral("Größe — 写真 A"));
    // A null kind decodes to an empty QString.
    EXPECT_EQ(held->entries.view(1).kind(), QString());
    EXPECT_EQ(held->entries.indexOfTrail({3, 2}), 2);
    // Later frames, some dropped at once so their storage is reused, one kept.
    std::optional<CoreFrame> kept;
    // B, D and E are dropped at the end of their iteration, freeing their storage for reuse. C is
    // copied into kept and stays alive.
    for (const char* tag : {"B", "C", "D", "E"}) {
        const auto later = decode<CoreFrame>(frameOf(tag));
        ASSERT_TRUE(later);
        EXPECT_EQ(later->entries.toList(), expected(QString::fromLatin1(tag)));
        if (std::string(tag) == "C") {
            kept = *later;
        }
    }
    // After four more decodes, both held frames still read back their own tags.
    EXPECT_EQ(held->entries.toList(), expected(QStringLiteral("A")));
    EXPECT_EQ(kept->entries.toList(), expected(QStringLiteral("C")));
    // A copy that changes is a copy of its own.
    CoreEntries copy = held->entries;
    copy.removeLast();
    EXPECT_EQ(copy.size(), 3);
    EXPECT_EQ(held->entries.size(), 4);
    EXPECT_FALSE(copy == held->entries);
}

TEST(CoreDecoding, AbsentAndNullSelectionBothMeanNone) {
    // An absent selection and an explicit null both decode to no selection.
    for (const std::string& selection : {std::string(), std::string(R"(,"selection":null)")}) {
        const auto result = decode<CoreFrame>(frameJson(selection, goodTile));
        ASSERT_TRUE(result) << selection;
        EXPECT_FALSE(result->selection.has_value());
    }
}

struct FrameFailure {
    const char* name;
    std::string json;
    CoreDecodeError::Kind kind;
    // The member path in camel case, with indices, as decodeCore reports it; missingCanUp expects
    // "canUp" although the document spells it snake case.
    const char* where;
};

class BrokenFrame : public ::testing::TestWithParam<FrameFailure> {};

TEST_P(BrokenFrame, FailsAsAWholeAndNamesTheMember) {
    // Any of these faults fails the whole frame, with the kind and path of the member at fault.
    const auto result = decode<CoreFrame>(GetParam().json);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, GetParam().kind);
    EXPECT_EQ(result.error().where, QString::fromLatin1(GetParam().where));
}

// Removes `,"member":value` up to the next comma or brace. tileWithout("aggregate") leaves
// goodTile ending in `"depth":1}`. This works because each of goodTile's own scalar members holds
// no comma.
std::string tileWithout(const std::string& member) {
    std::string tile = goodTile;
    const std::string needle = ",\"" + member + "\":";
    const auto at = tile.find(needle);
    const auto end = tile.find_first_of(",}", at + needle.size());
    return tile.erase(at, end - at);
}

// A null coordinate counts as missing, while a fractional depth is wrongType. A trail element one
// past the largest signed 64-bit value is wrongType too.
INSTANTIATE_TEST_SUITE_P(
    CoreDecoding, BrokenFrame,
    ::testing::Values(
        FrameFailure{"tileWithoutAggregate", frameJson("", goodTile + "," + tileWithout("aggregate")),
                     CoreDecodeError::Kind::missing, "tiles[1].aggregate"},
        FrameFailure{"nullCoordinate",
                     frameJson("", R"({"entry":)" + entryJson +
                                       R"(,"x":null,"y":0,"w":1,"h":1,"depth":0,"aggregate":false})"),
                     CoreDecodeError::Kind::missing, "tiles[0].x"},
        FrameFailure{"fractionalDepth",
                     frameJson("", R"({"entry":)" + entryJson +
                                       R"(,"x":0,"y":0,"w":1,"h":1,"depth":0.5,"aggregate":false})"),
                     CoreDecodeError::Kind::wrongType, "tiles[0].depth"},
        FrameFailure{
            "trailBeyondI64",
            frameJson(
                R"(,"selection":{"trail":[9223372036854775808],"name":"","path":"","size":"","folder":false,"complete":true})",
                goodTile),
            CoreDecodeError::Kind::wrongType, "selection.trail[0]"},
        FrameFailure{"selectionNotObject", frameJson(R"(,"selection":7)", goodTile),
                     CoreDecodeError::Kind::wrongType, "selection"},
        FrameFailure{"entriesNotArray",
                     R"({"root_path":"/r","path":"/r","size":"","can_up":false,"entries":{},"tiles":[]})",
                     CoreDecodeError::Kind::wrongType, "entries"},
        FrameFailure{"missingCanUp", R"({"root_path":"/r","path":"/r","size":"","entries":[],"tiles":[]})",
                     CoreDecodeError::Kind::missing, "canUp"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A map of many tiles is read beside the entries: the same records, and the same failure as a
// reading in order would give (the entries' before the tiles').
TEST(CoreDecoding, ManyTilesReadBesideTheEntriesFailInDocumentOrder) {
    // Builds count tiles joined by commas; the one at index broken lacks x. A broken value of -1
    // leaves every tile whole.
    const auto manyTiles = [](int count, int broken) {
        std::string tiles;
        for (int i = 0; i < count; ++i) {
            tiles += (i ? "," : "") + (i == broken ? tileWithout("x") : goodTile);
        }
        return tiles;
    };
    // 1500 identical tiles must all decode, each tile's entry equal to the listed entry.
    const auto whole = decode<CoreFrame>(frameJson("", manyTiles(1500, -1)));
    ASSERT_TRUE(whole) << whole.error().where.toStdString();
    ASSERT_EQ(whole->tiles.size(), 1500);
    EXPECT_EQ(whole->tiles[1499], whole->tiles[0]);
    EXPECT_EQ(whole->tiles[0].entry, whole->entries.first());

    // Only tile 1200 is broken, and the error names that tile.
    const auto brokenTile = decode<CoreFrame>(frameJson("", manyTiles(1500, 1200)));
    ASSERT_FALSE(brokenTile);
    EXPECT_EQ(brokenTile.error().where, QStringLiteral("tiles[1200].x"));

    std::string both = frameJson("", manyTiles(1500, 1200));
    // The first "folder":false in the document belongs to entries[0], since the frame has no
    // selection and lists entries before tiles; 14 is the length of that text. With both entries
    // and tiles broken, the entries' error wins, as in a reading in document order.
    both.replace(both.find(R"("folder":false)"), 14, R"("folder":"no")");
    const auto brokenBoth = decode<CoreFrame>(both);
    ASSERT_FALSE(brokenBoth);
    EXPECT_EQ(brokenBoth.error().where, QStringLiteral("entries[0].folder"));
}

TEST(CoreDecoding, SnakeAndCamelMemberNamesBothMatch) {
    // camel-case names match as well as snake-case ones, and an unknown member is ignored.
    const auto result = decode<CoreFrame>(
        R"({"rootPath":"/r","path":"/r/x","size":"","canUp":true,"entries":[],"tiles":[],"unknown_member":1})");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->rootPath, QStringLiteral("/r"));
    EXPECT_TRUE(result->canUp);
}

TEST(CoreDecoding, EmptyFrameIsTheInitialFrame) {
    // CoreFrame::empty() has every text empty and no selection, entries or tiles; a document with
    // those values decodes equal to it.
    const CoreFrame& empty = CoreFrame::empty();
    EXPECT_TRUE(empty.rootPath.isEmpty() && empty.path.isEmpty() && empty.size.isEmpty());
    EXPECT_FALSE(empty.canUp);
    EXPECT_FALSE(empty.selection);
    EXPECT_TRUE(empty.entries.isEmpty() && empty.tiles.isEmpty());
    const auto decoded = decode<CoreFrame>(
        R"({"root_path":"","path":"","size":"","can_up":false,"selection":null,"entries":[],"tiles":[]})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, empty);
}

// --- action targets -------------------------------------------------------------------------

std::string node(const std::string& path, const std::string& identity, bool folder = true) {
    // identity is inserted unquoted right after the path, so an empty string leaves the member
    // out. A folder node is not regular and a file node is.
    return R"({"path":")" + path + "\"" + identity + R"(,"folder":)" + (folder ? "true" : "false") +
           R"(,"symlink":false,"regular":)" + (folder ? "false" : "true") + R"(,"skipped_mount":false})";
}

TEST(CoreDecoding, ActionTargetNullIsNoTarget) {
    // A bare null is a successful decode with no target, not an error.
    const auto result = decode<std::optional<ActionTarget>>("null");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->has_value());
}

TEST(CoreDecoding, ActionNodeIdentityIsOptionalAndIgnoresLinks) {
    // The first node has an identity with an extra links member, the second a null identity, and
    // the third none at all.
    const std::string json =
        R"({"revision":2,"root_path":"/r","entry":)" + entryJson + R"(,"chain":[)" +
        node("/r", R"(,"identity":{"device":18446744073709551615,"inode":7,"links":2})") + "," +
        node("/r/a", R"(,"identity":null)") + "," + node("/r/a/b", "", false) + "]}";
    const auto result = decode<std::optional<ActionTarget>>(json);
    ASSERT_TRUE(result) << result.error().where.toStdString();
    ASSERT_TRUE(result->has_value());
    const ActionTarget& target = **result;
    EXPECT_EQ(target.revision, 2u);
    ASSERT_EQ(target.chain.size(), 3);
    // Only device and inode are compared; the links member is accepted but plays no part.
    EXPECT_EQ(target.chain[0].identity, (ScannedIdentity{18446744073709551615ULL, 7}));
    EXPECT_FALSE(target.chain[1].identity);
    EXPECT_FALSE(target.chain[2].identity);
    EXPECT_TRUE(target.chain[2].regular);
    // canTrash is false because the last two nodes have no identity.
    EXPECT_FALSE(target.canTrash());  // nodes without identity
}

TEST(CoreDecoding, ActionTargetWithBrokenNodeFails) {
    // A negative inode fails with a path reaching into the chain node's identity.
    const std::string json = R"({"revision":2,"root_path":"/r","entry":)" + entryJson + R"(,"chain":[)" +
                             node("/r", R"(,"identity":{"device":1,"inode":-7})") + "]}";
    const auto result = decode<std::optional<ActionTarget>>(json);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().where, QStringLiteral("chain[0].identity.inode"));
}

// --- derived values -------------------------------------------------------------------------

TEST(CoreRecords, LabelNamesSizePathKindAndPartial) {
    // The label is "size – path · file" or "· folder"; an incomplete folder adds " · partial".
    const auto entry = [](bool folder, bool complete) {
        return CoreEntry{
            {1}, QStringLiteral("x"), QStringLiteral("/r/x"), QStringLiteral("3.0 MiB"), folder, complete};
    };
    EXPECT_EQ(entry(false, true).label(), QStringLiteral("3.0 MiB – /r/x · file"));
    EXPECT_EQ(entry(true, true).label(), QStringLiteral("3.0 MiB – /r/x · folder"));
    EXPECT_EQ(entry(true, false).label(), QStringLiteral("3.0 MiB – /r/x · folder · partial"));
}

ActionNode folderNode(const char* path) {
    // A folder node with identity {1, 2}; the remaining flags are all false.
    return ActionNode{QString::fromLatin1(path), ScannedIdentity{1, 2}, true, false, false, false};
}

TEST(CoreRecords, CanTrashRules) {
    // The base case is a root folder and a regular file below it, both with identities; it can be
    // trashed. Each variant below copies it and changes one thing.
    ActionTarget target{1,
                        QStringLiteral("/r"),
                        CoreEntry{{0}, {}, QStringLiteral("/r/f"), {}, false, true},
                        {folderNode("/r"), ActionNode{QStringLiteral("/r/f"), ScannedIdentity{1, 3}, false,
                                                      false, true, false}}};
    EXPECT_TRUE(target.canTrash());

    ActionTarget root = target;
    // An empty trail is the scan root, which is never trashable.
    root.entry.trail = {};
    root.chain = {folderNode("/r")};
    EXPECT_FALSE(root.canTrash()) << "the scan root";

    ActionTarget shortChain = target;
    // Without the root's node the chain is one short of the entry.
    shortChain.chain.removeFirst();
    EXPECT_FALSE(shortChain.canTrash());

    ActionTarget mount = target;
    mount.chain[1].skippedMount = true;
    EXPECT_FALSE(mount.canTrash());

    ActionTarget linkedParent = target;
    linkedParent.chain[0].symlink = true;
    EXPECT_FALSE(linkedParent.canTrash());

    // The entry itself may be a link, while a link among the parents (above) blocks trashing.
    ActionTarget link = target;
    link.chain[1] = ActionNode{QStringLiteral("/r/f"), ScannedIdentity{1, 3}, false, true, true, false};
    EXPECT_TRUE(link.canTrash());

    ActionTarget other = target;
    other.chain[1] = ActionNode{QStringLiteral("/r/f"), ScannedIdentity{1, 3}, false, false, false, false};
    EXPECT_FALSE(other.canTrash()) << "neither folder, file nor link";
}

TEST(CoreDecoding, CamelCaseMemberRule) {
    // An underscore between word characters is dropped and the next character is upper-cased.
    // Leading, trailing and lone underscores stay, and "a_1" becomes "a1".
    const std::pair<const char*, const char*> cases[] = {
        {"root_path", "rootPath"},
        {"can_up", "canUp"},
        {"skipped_mount", "skippedMount"},
        {"canUp", "canUp"},
        {"_private", "_private"},
        {"trail_", "trail_"},
        {"a_1", "a1"},
        {"x", "x"},
        {"__", "__"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(camelCaseMemberName(in), out) << in;
    }
}

// --- scan files: the job and the snapshot's source -----------------------------------------

TEST(CoreDecoding, JobDocumentsDecodeWithTheirWords) {
    // A null job decodes to a default CoreJob, and "export" maps to Kind::exportFile. An unknown
    // job or outcome word, or a missing running member, fails the document.
    const struct {
        const char* json;
        std::optional<CoreJob> job;  // none: the document fails
    } cases[] = {
        {R"({"job":null,"running":false,"outcome":null,"target":""})", CoreJob{}},
        {R"({"job":"open","running":true,"outcome":null,"target":"/t/a.json"})",
         CoreJob{CoreJob::Kind::open, true, CoreJob::Outcome::none, QStringLiteral("/t/a.json")}},
        {R"({"job":"export","running":false,"outcome":"failed","target":"/t/b.json.zst"})",
         CoreJob{CoreJob::Kind::exportFile, false, CoreJob::Outcome::failed,
                 QStringLiteral("/t/b.json.zst")}},
        {R"({"job":"scan","running":false,"outcome":"cancelled","target":""})",
         CoreJob{CoreJob::Kind::scan, false, CoreJob::Outcome::cancelled, {}}},
        {R"({"job":"download","running":false,"outcome":null,"target":""})", std::nullopt},
        {R"({"job":"scan","running":false,"outcome":"maybe","target":""})", std::nullopt},
        {R"({"job":"scan","outcome":null,"target":""})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto decoded = decode<CoreJob>(c.json);
        ASSERT_EQ(bool(decoded), c.job.has_value());
        if (c.job) {
            EXPECT_EQ(decoded.value(), *c.job);
        }
    }
}

TEST(CoreDecoding, SnapshotSourceIsNullBeforeTheFirstSnapshotAndItsTimestampIsOptional) {
    // null is the answer before the first snapshot.
    const auto none = decode<std::optional<SnapshotSource>>("null");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none.value());

    const auto file = decode<std::optional<SnapshotSource>>(
        R"({"kind":"file","name":"/h/server.json","timestamp":1765612800,"program":"ncdu 1.18","root_path":"/srv"})");
    ASSERT_TRUE(file && file.value());
    EXPECT_EQ(*file.value(), (SnapshotSource{SnapshotSource::Kind::file, QStringLiteral("/h/server.json"),
                                             std::uint64_t(1765612800), QStringLiteral("ncdu 1.18"),
                                             QStringLiteral("/srv")}));

    const auto scan = decode<std::optional<SnapshotSource>>(
        R"({"kind":"scan","name":"","timestamp":null,"program":"","root_path":"/home"})");
    ASSERT_TRUE(scan && scan.value());
    EXPECT_EQ(scan.value()->kind, SnapshotSource::Kind::scan);
    EXPECT_FALSE(scan.value()->timestamp);

    // A negative timestamp fails at "timestamp"; an unknown kind such as "tape" fails the whole
    // document.
    const auto negative = decode<std::optional<SnapshotSource>>(
        R"({"kind":"file","name":"x","timestamp":-5,"program":"","root_path":"/"})");
    ASSERT_FALSE(negative);
    EXPECT_EQ(negative.error().where, QStringLiteral("timestamp"));
    EXPECT_FALSE(
        decode<std::optional<SnapshotSource>>(R"({"kind":"tape","name":"","program":"","root_path":"/"})"));
}

}  // namespace

// --- what the frame options and the queries add ---------------------------------------------

namespace {

TEST(CoreDecoding, FrameOptionKeysAreReadWhenPresent) {
    // An entry carrying every optional member. Its null kind gives an empty QString, not an absent
    // one.
    const std::string rich =
        R"({"trail":[1],"name":"src","path":"/r/src","size":"2.0 KiB","folder":true,"complete":true,)"
        R"("items":12,"kind":null,"match":false,"contains_match":true,"bytes":2048})";
    const std::string legend =
        R"({"bytes":3072,"size":"3.0 KiB","folder_bytes":1024,"kinds":[{"kind":"code","bytes":2048,"size":"2.0 KiB"}]})";
    const auto frame = decode<CoreFrame>(
        R"({"root_path":"/r","path":"/r","size":"3.0 KiB","can_up":false,"selection":null,"entries":[)" +
        rich + R"(],"tiles":[],"revision":4,"search":"*.c","legend":)" + legend + "}");
    ASSERT_TRUE(frame) << frame.error().where.toStdString();
    const CoreEntry& entry = frame->entries.first();
    EXPECT_EQ(entry.items, 12u);
    EXPECT_EQ(entry.kind, QString());
    EXPECT_FALSE(entry.match);
    EXPECT_TRUE(entry.containsMatch);
    EXPECT_EQ(entry.bytes, 2048u);
    EXPECT_EQ(frame->revision, 4u);
    EXPECT_EQ(frame->search, QStringLiteral("*.c"));
    ASSERT_TRUE(frame->legend.has_value());
    EXPECT_EQ(frame->legend->folderBytes, 1024u);
    EXPECT_EQ(frame->legend->kinds,
              (QList<CoreLegendKind>{{QStringLiteral("code"), 2048, QStringLiteral("2.0 KiB")}}));

    // Without the options nothing is set; a present key of the wrong type still fails.
    const auto plain = decode<CoreFrame>(frameJson(",\"selection\":null", goodTile));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->entries.first().bytes || plain->entries.first().items || plain->revision ||
                 plain->legend);
    std::string wrongBytes = frameJson(",\"selection\":null", goodTile);
    // 16 is the length of `"complete":true}`; the first such text belongs to entries[0]. A bytes
    // member holding a string fails, because a present optional key must still have the right
    // type.
    wrongBytes.replace(wrongBytes.find("\"complete\":true}"), 16, "\"complete\":true,\"bytes\":\"big\"}");
    const auto wrong = decode<CoreFrame>(wrongBytes);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().where, QStringLiteral("entries[0].bytes"));
}

// A frame laid out as the core writes it is read in one pass; anything else the general way.
// Both must give the same record, and a document the one pass gives up on must still decode (or
// fail) exactly as the general way has it.
TEST(CoreDecoding, FramesReadInOnePassAsTheGeneralWayReadsThem) {
    const std::string rich =
        R"({"trail":[1],"name":"sr\"c\u00e9","path":"/r/sr\"c\u00e9","size":"2.0 KiB","folder":true,)"
        R"("complete":false,"items":12,"kind":null,"match":false,"contains_match":true,"bytes":2048,"change":null})";
    const std::string file =
        R"({"trail":[2],"name":"a.c","path":"/r/a.c","size":"1.0 KiB","folder":false,"complete":true,)"
        R"("items":null,"kind":"code","match":true,"contains_match":false,"bytes":1024,"change":null})";
    const std::string outside =
        R"({"trail":[3],"name":"x","path":"/elsewhere/x","size":"1.0 KiB","folder":false,"complete":true})";
    const std::string legend =
        R"({"bytes":3072,"size":"3.0 KiB","folder_bytes":1024,"kinds":[{"kind":"code","bytes":2048,"size":"2.0 KiB"}]})";
    // selection is always the file entry. tail is placed after the tiles, before the closing
    // brace.
    const auto frameOf = [&](const std::string& entries, const std::string& tiles, const std::string& tail) {
        return R"({"root_path":"/r","path":"/r","size":"3.0 KiB","can_up":true,"selection":)" + file +
               R"(,"entries":[)" + entries + R"(],"tiles":[)" + tiles + "]" + tail + "}";
    };
    const std::string tileOf =
        R"({"entry":)" + file + R"(,"x":0,"y":1.5,"w":75,"h":20.25,"depth":1,"aggregate":false})";
    // -0.0, 1e2 and 0.125 are number forms the one-pass reader must read as the general reader
    // does.
    const std::string richTile =
        R"({"entry":)" + rich + R"(,"x":-0.0,"y":1e2,"w":7,"h":0.125,"depth":0,"aggregate":true})";
    // Layouts the core writes. The one-pass reader must accept each of them and return the same
    // record as the general reader.
    const std::string canonical[] = {
        frameJson("", goodTile),
        frameJson(",\"selection\":null", goodTile),
        frameOf(rich + "," + file + "," + outside, tileOf + "," + richTile + "," + tileOf,
                R"(,"revision":4,"search":"*.c","legend":)" + legend + R"(,"change":null)"),
        frameOf(file, "", R"(,"revision":7,"search":null,"legend":null)"),
        frameOf("", "", ""),
        // Names of one file (PM_FRAME_LINKS), last on each entry.
        frameOf(file.substr(0, file.size() - 1) + R"(,"links":3})", "", ""),
    };
    for (const std::string& json : canonical) {
        const std::optional<CoreFrame> onePass = decodeFrameInOnePass(json);
        const CoreDecoded<CoreFrame> general = decodeFrameInGeneral(json);
        ASSERT_TRUE(general) << json;
        ASSERT_TRUE(onePass) << "laid out as the core writes frames: " << json;
        EXPECT_EQ(*onePass, *general) << json;
    }

    // canonical[2] has every optional part, so every edit below finds its text.
    const std::string base = canonical[2];
    // Replaces only the first occurrence of from in a copy of base.
    const auto edited = [&base](const std::string& from, const std::string& to) {
        std::string json = base;
        json.replace(json.find(from), from.size(), to);
        return json;
    };
    // Changes of layout, order, number form, whitespace, trailing text and bad values. decodeCore
    // must agree with the general reader on each, down to the error. The one-pass reader may give
    // up, but whatever it returns must equal the general result.
    const std::string otherLayouts[] = {
        edited("\"root_path\"", "\"rootPath\""),  // camel case: still decodes
        edited("\"path\":\"/r\",\"size\":\"3.0 KiB\"",
               "\"size\":\"3.0 KiB\",\"path\":\"/r\""),  // other order
        edited("\"depth\":1", "\"depth\":1.0"),          // a whole number as a fraction
        edited("\"bytes\":2048", "\"bytes\":2048.0"),
        edited("\"revision\":4", "\"revision\":4,\"unknown\":[1,{}]"),  // an unknown member
        edited("\"can_up\":true", "\"can_up\":true,\"can_up\":false"),  // a member twice
        edited("\"change\":null}",
               "\"change\":{\"status\":\"same\",\"then\":1,\"now\":1,\"change\":0,\"text\":\"no change\"}}"),
        base + " ",                                        // white space after: decodes
        base + "{}",                                       // text after the frame
        base.substr(0, base.size() - 1),                   // truncated
        edited("\"name\":\"a.c\"", "\"name\":\"a\tc\""),   // a raw control character
        edited("\"name\":\"a.c\"", "\"name\":\"a\xff\""),  // not UTF-8
        edited("\"folder\":false", "\"folder\":null"),     // null where a value is due
        edited("\"trail\":[2]", "\"trail\":[-2]"),
        edited("\"trail\":[2]", "\"trail\":[18446744073709551615]"),
        edited("\"items\":12", "\"items\":-12"),
        edited("\"x\":0", "\"x\":\"0\""),
    };
    for (const std::string& json : otherLayouts) {
        const CoreDecoded<CoreFrame> general = decodeFrameInGeneral(json);
        const auto decoded = decode<CoreFrame>(json);
        ASSERT_EQ(bool(decoded), bool(general)) << json;
        if (general) {
            EXPECT_EQ(*decoded, *general) << json;
        } else {
            // Errors must match in kind and member path too, not just in failing.
            EXPECT_EQ(decoded.error(), general.error()) << json;
        }
        // A one-pass result on a document the general reader rejects would be a record that should
        // not exist.
        if (const std::optional<CoreFrame> onePass = decodeFrameInOnePass(json); onePass) {
            ASSERT_TRUE(general) << "taken in one pass but not the general way: " << json;
            EXPECT_EQ(*onePass, *general) << json;
        }
    }
}

TEST(CoreDecoding, SearchAndLargestFilesDocuments) {
    const std::string listed =
        R"({"trail":[0,2],"name":"b.iso","path":"/r/a/b.iso","size":"1.0 KiB","folder":false,"complete":true,)"
        R"("bytes":1024,"kind":"archives"})";
    // A search document with its counts, and a result carrying bytes and kind.
    const auto search = decode<CoreSearch>(
        R"({"revision":3,"pattern":"*.iso","glob":true,"case_sensitive":false,"matches":1234,"bytes":1024,)"
        R"("size":"1.0 KiB","results":[)" +
        listed + "]}");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->matches, 1234u);
    EXPECT_TRUE(search->glob);
    EXPECT_EQ(search->results.first().kind, QStringLiteral("archives"));
    EXPECT_EQ(search->results.first().bytes, 1024u);

    const auto largest = decode<CoreLargestFiles>(R"({"revision":3,"folder":)" + entryJson +
                                                  R"(,"file_count":7,"results":[)" + listed + "]}");
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->fileCount, 7u);
    EXPECT_EQ(largest->folder.path, QStringLiteral("/r/a/b"));
    // A null pointer fails as noDocument for every record type, here largest files.
    const auto refused = decodeCore<CoreLargestFiles>(nullptr, countingRelease);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, CoreDecodeError::Kind::noDocument);

    // What found entries add: the names of their file, their number, and whether their path was
    // shortened, when a shortened one carries no trail. Every other entry must have its trail.
    const std::string shortened =
        R"({"trail":null,"name":"b.iso","path":"…/d/b.iso","size":"1.0 KiB","folder":false,)"
        R"("complete":true,"bytes":1024,"kind":"archives","links":3,"id":51000,"shortened":true})";
    const auto deep = decode<CoreLargestFiles>(R"({"revision":3,"folder":)" + entryJson +
                                               R"(,"file_count":7,"results":[)" + shortened + "]}");
    ASSERT_TRUE(deep) << deep.error().where.toStdString();
    const CoreEntry& row = deep->results.first();
    EXPECT_TRUE(row.shortened);
    EXPECT_TRUE(row.trail.isEmpty());
    EXPECT_EQ(row.id, 51000u);
    EXPECT_EQ(row.links, 3u);
    EXPECT_EQ(row.path, QStringLiteral("…/d/b.iso"));
    std::string whole = shortened;
    // Both texts are 16 characters long. With shortened false, a null trail fails at
    // results[0].trail.
    whole.replace(whole.find("\"shortened\":true"), 16, "\"shortened\":false");
    const auto missing = decode<CoreLargestFiles>(R"({"revision":3,"folder":)" + entryJson +
                                                  R"(,"file_count":7,"results":[)" + whole + "]}");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().where, QStringLiteral("results[0].trail"));
}

// An allocation that fails while a document is read (a huge search, a frame of a deep folder)
// is reported as lack of memory, not as a malformed document, and never ends the program.
TEST(CoreDecoding, RunningOutOfMemoryIsSaidAsSuch) {
    // Every allocation the decoder probes now throws bad_alloc.
    decodeAllocationProbe = [] { throw std::bad_alloc(); };
    releases = 0;
    const auto search = decode<CoreSearch>(
        R"({"revision":3,"pattern":"x","glob":false,"case_sensitive":false,"matches":0,"bytes":0,)"
        R"("size":"0 B","results":[]})");
    // Padding 64 lets the frame fail on the in-place path as well.
    const auto frame = decode<CoreFrame>(frameJson(",\"selection\":null", goodTile), 64);
    // Reset before the assertions, so a failed assertion cannot leave the probe throwing for later
    // tests.
    decodeAllocationProbe = nullptr;
    // Each string is released exactly once, even though reading it threw.
    EXPECT_EQ(releases, 2) << "the documents are released all the same";
    ASSERT_FALSE(search);
    EXPECT_EQ(search.error().kind, CoreDecodeError::Kind::noMemory);
    ASSERT_FALSE(frame);
    EXPECT_EQ(frame.error().kind, CoreDecodeError::Kind::noMemory);
    EXPECT_EQ(frame.error().description(),
              QStringLiteral("The data couldn’t be read because there isn’t enough memory."));
    // With the probe cleared, the same frame decodes again.
    EXPECT_TRUE(decode<CoreFrame>(frameJson(",\"selection\":null", goodTile)));
}

TEST(CoreRecords, KindIdsAndNames) {
    // Ten kinds with ids 0 to 9. "folders" is not a kind and gives -1, and an out-of-range id
    // gives an empty name.
    EXPECT_EQ(coreKindCount, 10);
    EXPECT_EQ(coreKindIndex(QStringLiteral("images")), 0);
    EXPECT_EQ(coreKindIndex(QStringLiteral("other")), 9);
    EXPECT_EQ(coreKindIndex(QStringLiteral("folders")), -1);
    EXPECT_EQ(coreKindName(3), QStringLiteral("Archives and disk images"));
    EXPECT_EQ(coreKindName(-1), QString());
}

}  // namespace

// --- past scans ------------------------------------------------------------------------------

namespace {

TEST(CoreDecoding, HistoryDocuments) {
    // null is the answer before the first save.
    const auto none = decode<std::optional<CoreHistorySave>>("null");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none.value()) << "before the first save";
    // A running save has a null outcome, which maps to Outcome::none.
    const auto running =
        decode<std::optional<CoreHistorySave>>(R"({"running":true,"outcome":null,"message":"","path":""})");
    ASSERT_TRUE(running && running.value());
    EXPECT_EQ(*running.value(), (CoreHistorySave{true, CoreHistorySave::Outcome::none, {}, {}}));
    const auto failed = decode<std::optional<CoreHistorySave>>(
        R"({"running":false,"outcome":"failed","message":"Could not remember this scan: Read-only file system","path":""})");
    ASSERT_TRUE(failed && failed.value());
    EXPECT_EQ(failed.value()->outcome, CoreHistorySave::Outcome::failed);
    EXPECT_EQ(failed.value()->message, QStringLiteral("Could not remember this scan: Read-only file system"));
    // An unknown outcome word fails the document.
    EXPECT_FALSE(decode<std::optional<CoreHistorySave>>(
        R"({"running":false,"outcome":"lost","message":"","path":""})"));

    const auto usage = decode<CoreHistoryUsage>(
        R"({"bytes":12897485,"records":4,"roots":2,"issues":["/h/x: newer version"]})");
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage.value(), (CoreHistoryUsage{12897485, 4, 2, {QStringLiteral("/h/x: newer version")}, {}}));
    const auto refused = decode<CoreHistoryUsage>(
        R"({"bytes":0,"records":0,"roots":0,"issues":[],"refused":"the history folder '/h' is a symbolic link"})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused.value().refused, QStringLiteral("the history folder '/h' is a symbolic link"));
    // An issue that is not a string fails at its index.
    const auto broken = decode<CoreHistoryUsage>(R"({"bytes":1,"records":1,"roots":1,"issues":[3]})");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().where, QStringLiteral("issues[0]"));

    const auto forgetting = decode<CoreHistoryForgetting>(
        R"({"removed":4,"issues":[],"refused":null,"removed_files":["/h/a/scan-1-1.zst"]})");
    ASSERT_TRUE(forgetting);
    EXPECT_EQ(forgetting.value(), (CoreHistoryForgetting{4, {}, {}}));
    const auto refusedForget = decode<CoreHistoryForgetting>(
        R"({"removed":0,"issues":[],"refused":"the history folder '/h' can be written by others","removed_files":[]})");
    ASSERT_TRUE(refusedForget);
    EXPECT_EQ(refusedForget.value().refused,
              QStringLiteral("the history folder '/h' can be written by others"));
    // A document missing its counts fails.
    EXPECT_FALSE(decode<CoreHistoryForgetting>(R"({"issues":[]})"));
}

}  // namespace

// --- comparison -----------------------------------------------------------------------------

TEST(CoreDecoding, FrameChangesOnEntriesAndTheViewedFolder) {
    // The status word "new" maps to Status::fresh, and its then is null. The frame carries a
    // change of its own for the viewed folder.
    const std::string grown =
        R"({"trail":[0],"name":"a","path":"/r/a","size":"3.0 KiB","folder":true,"complete":true,)"
        R"("change":{"status":"grown","then":1024,"now":3072,"change":2048,"text":"+2.0 KiB"}})";
    const std::string fresh =
        R"({"trail":[1],"name":"b","path":"/r/b","size":"1.0 KiB","folder":false,"complete":true,)"
        R"("change":{"status":"new","then":null,"now":1024,"change":1024,"text":"new"}})";
    const auto frame = decode<CoreFrame>(
        R"({"root_path":"/r","path":"/r","size":"4.0 KiB","can_up":false,"entries":[)" + grown + "," + fresh +
        R"(],"tiles":[],"change":{"status":"shrunk","then":8192,"now":4096,"change":-4096,"text":"−4.0 KiB"}})");
    ASSERT_TRUE(frame) << frame.error().where.toStdString();
    const CoreChange a = frame->entries[0].change.value();
    EXPECT_EQ(a.status, CoreChange::Status::grown);
    EXPECT_EQ(a.then, 1024u);
    EXPECT_EQ(a.now, 3072u);
    EXPECT_EQ(a.change, 2048);
    const CoreChange b = frame->entries[1].change.value();
    EXPECT_EQ(b.status, CoreChange::Status::fresh);
    EXPECT_FALSE(b.then);
    ASSERT_TRUE(frame->change);
    EXPECT_EQ(frame->change->change, -4096);
    EXPECT_EQ(frame->change->text, QStringLiteral("−4.0 KiB"));
    // The label adds the change, and when it is known what it is since, that too.
    EXPECT_EQ(frame->entries[0].label(QStringLiteral("13 Dec 2026, 09:14")),
              QStringLiteral("3.0 KiB – /r/a · folder · +2.0 KiB since 13 Dec 2026, 09:14"));
    // Without that text the label ends with the change alone.
    EXPECT_EQ(frame->entries[1].label(), QStringLiteral("1.0 KiB – /r/b · file · new"));
}

// A change is all or nothing, and only a listed change may be gone (without a size now).
TEST(CoreDecoding, BrokenChangesFailTheFrame) {
    const auto frameWith = [](const std::string& change) {
        return R"({"root_path":"/r","path":"/r","size":"1 B","can_up":false,"entries":[)"
               R"({"trail":[0],"name":"a","path":"/r/a","size":"1 B","folder":false,"complete":true,"change":)" +
               change + R"(}],"tiles":[]})";
    };
    // An unknown status fails, and so does a missing text. "gone" is refused on a frame entry.
    // shrunk with a null now fails at now, and a quoted change fails as a wrong type.
    const struct {
        std::string change;
        const char* where;
    } cases[] = {
        {R"({"status":"bigger","then":1,"now":2,"change":1,"text":"+1 B"})", "entries[0].change.status"},
        {R"({"status":"grown","then":1,"now":2,"change":1})", "entries[0].change.text"},
        {R"({"status":"gone","then":1,"now":null,"change":-1,"text":"−1 B"})", "entries[0].change.status"},
        {R"({"status":"shrunk","then":2,"now":null,"change":-1,"text":"−1 B"})", "entries[0].change.now"},
        {R"({"status":"grown","then":1,"now":2,"change":"1","text":"+1 B"})", "entries[0].change.change"},
    };
    for (const auto& c : cases) {
        const auto frame = decode<CoreFrame>(frameWith(c.change));
        ASSERT_FALSE(frame) << c.change;
        EXPECT_EQ(frame.error().where, QString::fromLatin1(c.where)) << c.change;
    }
}

TEST(CoreDecoding, ComparisonAndBiggestChanges) {
    // Used for both the allocated and the apparent summary. The member "new" decodes into the
    // fresh field.
    const std::string summary =
        R"({"then":100,"now":150,"change":50,"text":"+50 B","changed":1234,"new":3,"gone":2})";
    const auto comparison = decode<std::optional<CoreComparison>>(
        R"({"revision":4,"baseline":{"name":"/h/scan.json.zst","root_path":"/srv","timestamp":null,)"
        R"("program":"ncdu 1.18"},"allocated":)" +
        summary + R"(,"apparent":)" + summary + "}");
    ASSERT_TRUE(comparison) << comparison.error().where.toStdString();
    ASSERT_TRUE(comparison->has_value());
    EXPECT_EQ((*comparison)->revision, 4u);
    EXPECT_FALSE((*comparison)->baseline.timestamp);
    // shortName keeps only the last path part of the baseline's name.
    EXPECT_EQ((*comparison)->baseline.shortName(), QStringLiteral("scan.json.zst"));
    EXPECT_EQ((*comparison)->allocated.changed, 1234u);
    EXPECT_EQ((*comparison)->allocated.fresh, 3u);
    EXPECT_EQ((*comparison)->allocated.change, 50);
    const auto none = decode<std::optional<CoreComparison>>("null");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());

    // A listed gone change has a null trail and a null now, so its entry size is empty. A grown
    // one has a trail, and its size comes from now_size.
    const auto changes = decode<CoreChanges>(
        R"({"revision":4,"folder":)" + entryJson +
        R"(,"changed":9,"results":[)"
        R"({"status":"gone","trail":null,"name":"old","path":"/r/old","folder":true,"then":4096,"now":null,)"
        R"("change":-4096,"text":"−4.0 KiB","then_size":"4.0 KiB","now_size":null},)"
        R"({"status":"grown","trail":[0,1],"name":"log","path":"/r/a/log","folder":false,"then":1,"now":2048,)"
        R"("change":2047,"text":"+2.0 KiB","then_size":"1 B","now_size":"2.0 KiB"}]})");
    ASSERT_TRUE(changes) << changes.error().where.toStdString();
    EXPECT_EQ(changes->changed, 9u);
    ASSERT_EQ(changes->results.size(), 2);
    const CoreEntry& gone = changes->results[0];
    EXPECT_TRUE(gone.trail.isEmpty());
    EXPECT_EQ(gone.change->status, CoreChange::Status::gone);
    EXPECT_FALSE(gone.change->now);
    EXPECT_EQ(gone.change->thenSize, QStringLiteral("4.0 KiB"));
    EXPECT_EQ(gone.size, QString());
    const CoreEntry& grown = changes->results[1];
    EXPECT_EQ(grown.trail, (QList<qint64>{0, 1}));
    EXPECT_EQ(grown.size, QStringLiteral("2.0 KiB"));
    EXPECT_EQ(grown.change->nowSize, QStringLiteral("2.0 KiB"));

    // A gone entry with a trail, or a present one without, cannot be right.
    const auto confused = decode<CoreChanges>(
        R"({"revision":4,"folder":)" + entryJson +
        R"(,"changed":1,"results":[{"status":"grown","trail":null,"name":"x","path":"/r/x","folder":false,)"
        R"("then":1,"now":2,"change":1,"text":"+1 B","then_size":"1 B","now_size":"2 B"}]})");
    ASSERT_FALSE(confused);
    EXPECT_EQ(confused.error().where, QStringLiteral("results[0].trail"));
}

TEST(CoreDecoding, RememberedScansAndTheCompareJob) {
    // A remembered record's path decodes to bytes and its timestamp to a number; issues are kept
    // as text.
    const auto scans = decode<RememberedScans>(
        R"({"records":[{"path":"/h/r/2.json.zst","timestamp":1797153240,"root_path":"/r","bytes":512}],)"
        R"("issues":["A record from a newer version was left alone: /h/r/9.json.zst"]})");
    ASSERT_TRUE(scans) << scans.error().where.toStdString();
    ASSERT_EQ(scans->records.size(), 1);
    EXPECT_EQ(scans->records[0].path, QByteArray("/h/r/2.json.zst"));
    EXPECT_EQ(scans->records[0].timestamp, 1797153240);
    EXPECT_EQ(scans->issues.size(), 1);
    EXPECT_TRUE(scans->refused.isEmpty());
    // A refused history folder still decodes, with its reason and no records.
    const auto refused = decode<RememberedScans>(
        R"({"records":[],"issues":[],"refused":"the history folder '/h' is not a folder"})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->refused, QStringLiteral("the history folder '/h' is not a folder"));
    // The job word "compare" maps to Kind::compare.
    const auto job = decode<CoreJob>(R"({"job":"compare","running":true,"outcome":null,"target":"/h/x"})");
    ASSERT_TRUE(job);
    EXPECT_EQ(job->kind, CoreJob::Kind::compare);
}
