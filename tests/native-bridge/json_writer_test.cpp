/*
 * Tests the JSON writer and the lossy escaping helper. Small helpers write one value into a fresh
 * OutputBuffer and return its text. The cases cover string escaping, replacement of invalid UTF-8
 * with U+FFFD, shortest round-trip float text with non-finite values written as null, and comma
 * placement across nested containers. Each case compares exact bytes, so any change in output
 * format fails here.
 */
#include "json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace plotmere::bridge {
namespace {

// Each helper uses its own buffer and writer, so the returned text holds exactly one value, with
// no separators from earlier values.
std::string written_string(std::string_view text) {
    OutputBuffer out;
    JsonWriter(out).string(text);
    return std::string(out.view());
}

std::string written_lossy(std::string_view bytes) {
    OutputBuffer out;
    JsonWriter(out).lossy_string(bytes);
    return std::string(out.view());
}

std::string written_number(float value) {
    OutputBuffer out;
    JsonWriter(out).number(value);
    return std::string(out.view());
}

struct StringCase {
    std::string input;
    std::string json;
};

TEST(JsonWriter, EscapesExactlyTheListedCharacters) {
    const StringCase cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\0", 1), R"("\u0000")"},
        {"\x01\x0b\x1f", R"("\u0001\u000b\u001f")"},
        {"\x1a\x1e", R"("\u001a\u001e")"},
        {"/slash stays", R"("/slash stays")"},
        {"\x7f", "\"\x7f\""},
        {"caf\u00e9 \u00b7 \u2026 \U0001F4C1", "\"caf\u00e9 \u00b7 \u2026 \U0001F4C1\""},
        {"Scanning\u2026", "\"Scanning\u2026\""},
    };
    for (const auto& c : cases) {
        // The message shows the input's byte length, because raw control bytes would print
        // unreadably.
        EXPECT_EQ(written_string(c.input), c.json) << "input bytes: " << c.input.size();
    }
}

// In the joined string, \xc3 is followed by '/' and \xa9 follows '/', so both are invalid alone in
// either form and must be replaced identically whether escaped piecewise or at once.
TEST(JsonWriter, EscapingInPiecesMatchesEscapingAtOnce) {
    // Paths are escaped once per folder and extended by escaped names.
    const std::string parts[] = {"/r\xffoot\"", "/", "na\tme\xc3", "/", "\xa9x"};
    std::string whole;
    std::string pieces;
    for (const auto& part : parts) {
        whole += part;
        append_escaped_lossy(pieces, part);
    }
    std::string at_once;
    append_escaped_lossy(at_once, whole);
    EXPECT_EQ(pieces, at_once);
}

TEST(JsonWriter, LossyStringReplacesInvalidSequences) {
    EXPECT_EQ(written_lossy("ok\u00e9"), "\"ok\u00e9\"");
    EXPECT_EQ(written_lossy("a\xff"
                            "b"),
              "\"a\uFFFDb\"");
    EXPECT_EQ(written_lossy("\xc3"), "\"\uFFFD\"");
    // Escaping and replacement combine in one pass: the quote and newline get backslash forms
    // while \xfe becomes U+FFFD.
    EXPECT_EQ(written_lossy("\"\xfe\n"), "\"\\\"\uFFFD\\n\"");
    // A truncated sequence at the end, here \xe2\x80 after a complete ellipsis, becomes a single
    // U+FFFD, not one per byte.
    EXPECT_EQ(written_lossy("\xe2\x80\xa6\xe2\x80"), "\"\u2026\uFFFD\"");
}

TEST(JsonWriter, FloatsAreShortestRoundTripText) {
    struct Case {
        float value;
        const char* json;
    };
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {75.0f, "75"},
        {32768.0f, "32768"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.33333334"},
        {12.5f, "12.5"},
        {16777216.0f, "16777216"},
        {1e-5f, "1e-05"},
        {std::numeric_limits<float>::infinity(), "null"},
        {-std::numeric_limits<float>::infinity(), "null"},
        {std::nanf(""), "null"},
    };
    for (const auto& c : cases) {
        const std::string text = written_number(c.value);
        EXPECT_EQ(text, c.json);
        if (std::isfinite(c.value)) {
            // Finite values must also parse back to the same float, so the shortest text never
            // loses precision; 1/3 needs eight digits, 0.33333334.
            EXPECT_EQ(std::stof(text), c.value) << text;
        }
    }
}

TEST(JsonWriter, PlacesCommasAndKeepsKeyOrder) {
    OutputBuffer out;
    JsonWriter json(out);
    json.begin_object();
    json.key("b");
    // 2^64-1 checks that the largest unsigned value is written in full; keys come out in call
    // order, so "b" precedes "a".
    json.unsigned_integer(18446744073709551615ull);
    json.key("a");
    json.begin_array();
    json.begin_array();
    json.end_array();
    json.boolean(true);
    json.begin_object();
    json.end_object();
    json.null();
    json.end_array();
    json.key("k");
    json.boolean(false);
    json.end_object();
    // Commas appear only between siblings, never after an opening bracket or before a closing one,
    // and empty containers stay [] and {}.
    EXPECT_EQ(out.view(), R"({"b":18446744073709551615,"a":[[],true,{},null],"k":false})");
}

}  // namespace
}  // namespace plotmere::bridge
