#pragma once
// A compact JSON writer for the core's documents. Everything is appended to one output buffer,
// so a document costs a handful of buffer growths rather than an allocation per value or
// character. Keys and values are written in the order the caller gives them; commas are placed
// automatically.
//
// Text that repeats across a document (the viewed folder's path in every entry) can be escaped
// once with append_escaped_lossy() and written many times with escaped_string().

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "output_buffer.h"

namespace plotmere::bridge {

namespace detail {

// For each byte: 0 = copied as it is, otherwise the character after the backslash ('u' for
// the \u00xx form).
constexpr std::array<char, 256> make_escape_table() {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) {
        table[c] = 'u';
    }
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    return table;
}

inline constexpr std::array<char, 256> kEscape = make_escape_table();

bool is_valid_utf8(std::string_view bytes);
std::string lossy_utf8(std::string_view bytes);

}  // namespace detail

// Appends valid UTF-8 text as the inside of a JSON string (OutputBuffer or std::string).
template <class Out>
void append_escaped(Out& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const char escape = detail::kEscape[c];
        if (escape == 0) {
            continue;
        }
        out.append(text.data() + run, i - run);
        run = i + 1;
        if (escape == 'u') {
            const char unicode[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out.append(unicode, sizeof unicode);
        } else {
            const char pair[2] = {'\\', escape};
            out.append(pair, sizeof pair);
        }
    }
    out.append(text.data() + run, text.size() - run);
}

// Appends `bytes` as the inside of a JSON string: invalid UTF-8 as U+FFFD, then escaped.
// Both steps work byte by byte or stop at ASCII, so a path escaped in pieces split at a "/"
// gives the same text as the whole path escaped at once.
template <class Out>
void append_escaped_lossy(Out& out, std::string_view bytes) {
    if (detail::is_valid_utf8(bytes)) {
        append_escaped(out, bytes);
    } else {
        append_escaped(out, detail::lossy_utf8(bytes));
    }
}

class JsonWriter {
public:
    explicit JsonWriter(OutputBuffer& out) : out_(out) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    // Writes "name": ; the next call writes its value. Names are the documents' own constant
    // keys, which need no escaping.
    void key(std::string_view name) {
        separate();
        out_.push_back('"');
        out_.append(name);
        out_.append("\":", 2);
        need_comma_ = false;
    }

    void null() { literal("null"); }
    void boolean(bool value) { literal(value ? std::string_view("true") : std::string_view("false")); }
    void unsigned_integer(std::uint64_t value);
    void signed_integer(std::int64_t value);
    // The shortest text that reads back to the same 32-bit float; null when not finite.
    void number(float value);
    // `text` must already be valid UTF-8; it is escaped but otherwise copied byte for byte.
    void string(std::string_view text) {
        separate();
        out_.push_back('"');
        append_escaped(out_, text);
        out_.push_back('"');
        need_comma_ = true;
    }
    // Like string(), with every maximal invalid UTF-8 sequence written as U+FFFD.
    void lossy_string(std::string_view bytes) {
        separate();
        out_.push_back('"');
        append_escaped_lossy(out_, bytes);
        out_.push_back('"');
        need_comma_ = true;
    }
    // A string whose contents were already produced by append_escaped_lossy().
    void escaped_string(std::string_view escaped) {
        separate();
        out_.push_back('"');
        out_.append(escaped);
        out_.push_back('"');
        need_comma_ = true;
    }

private:
    template <class Integer>
    void integer(Integer value);
    void separate() {
        if (need_comma_) {
            out_.push_back(',');
        }
    }
    void open(char bracket) {
        separate();
        out_.push_back(bracket);
        need_comma_ = false;
    }
    void close(char bracket) {
        out_.push_back(bracket);
        need_comma_ = true;
    }
    void literal(std::string_view text) {
        separate();
        out_.append(text);
        need_comma_ = true;
    }

    OutputBuffer& out_;
    bool need_comma_ = false;
};

}  // namespace plotmere::bridge
