#include "json_writer.h"

#include "plotmere/scan/path_text.h"

#include <charconv>
#include <cmath>

namespace plotmere::bridge {
namespace {

// Bytes that cannot be copied into a JSON string as they are.
constexpr bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

}  // namespace

void JsonWriter::separate() {
    if (need_comma_) {
        out_.push_back(',');
    }
}

void JsonWriter::begin_object() {
    separate();
    out_.push_back('{');
    need_comma_ = false;
}

void JsonWriter::end_object() {
    out_.push_back('}');
    need_comma_ = true;
}

void JsonWriter::begin_array() {
    separate();
    out_.push_back('[');
    need_comma_ = false;
}

void JsonWriter::end_array() {
    out_.push_back(']');
    need_comma_ = true;
}

void JsonWriter::key(std::string_view name) {
    separate();
    out_.push_back('"');
    escaped(name);
    out_.append("\":", 2);
    need_comma_ = false;
}

void JsonWriter::null() {
    separate();
    out_.append("null", 4);
    need_comma_ = true;
}

void JsonWriter::boolean(bool value) {
    separate();
    if (value) {
        out_.append("true", 4);
    } else {
        out_.append("false", 5);
    }
    need_comma_ = true;
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
    separate();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
    need_comma_ = true;
}

void JsonWriter::number(float value) {
    if (!std::isfinite(value)) {
        null();
        return;
    }
    separate();
    // Shortest round-trip form: at most 9 significant digits plus sign, point and exponent.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
    need_comma_ = true;
}

void JsonWriter::string(std::string_view text) {
    separate();
    out_.push_back('"');
    escaped(text);
    out_.push_back('"');
    need_comma_ = true;
}

void JsonWriter::lossy_string(std::string_view bytes) {
    if (scan::is_valid_utf8(bytes)) {
        string(bytes);
    } else {
        string(scan::lossy_utf8(bytes));
    }
}

void JsonWriter::escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needs_escape(c)) {
            continue;
        }
        out_.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out_.append("\\\"", 2); break;
        case '\\': out_.append("\\\\", 2); break;
        case '\b': out_.append("\\b", 2); break;
        case '\t': out_.append("\\t", 2); break;
        case '\n': out_.append("\\n", 2); break;
        case '\f': out_.append("\\f", 2); break;
        case '\r': out_.append("\\r", 2); break;
        default: {
            const char unicode[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out_.append(unicode, sizeof unicode);
        }
        }
    }
    out_.append(text.data() + run, text.size() - run);
}

}  // namespace plotmere::bridge
