#pragma once
// A compact JSON writer for the core's documents. Everything is appended to one caller-owned
// std::string, so a document costs a handful of buffer growths rather than an allocation per
// value or character. Keys and values are written in the order the caller gives them; commas
// are placed automatically.

#include <cstdint>
#include <string>
#include <string_view>

namespace plotmere::bridge {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();

    // Writes "name": ; the next call writes its value.
    void key(std::string_view name);

    void null();
    void boolean(bool value);
    void unsigned_integer(std::uint64_t value);
    // The shortest text that reads back to the same 32-bit float; null when not finite.
    void number(float value);
    // `text` must already be valid UTF-8; it is escaped but otherwise copied byte for byte.
    void string(std::string_view text);
    // Like string(), with every maximal invalid UTF-8 sequence written as U+FFFD.
    void lossy_string(std::string_view bytes);

private:
    void separate();
    void escaped(std::string_view text);

    std::string& out_;
    bool need_comma_ = false;
};

}  // namespace plotmere::bridge
