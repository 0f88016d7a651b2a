#include "json_writer.h"

#include <charconv>
#include <cmath>

#include "plotmere/scan/path_text.h"

namespace plotmere::bridge {

namespace detail {

bool is_valid_utf8(std::string_view bytes) {
    // Names and paths are nearly always ASCII; that check is far cheaper than decoding.
    bool ascii = true;
    for (const char c : bytes) {
        ascii &= static_cast<unsigned char>(c) < 0x80;
    }
    return ascii || scan::is_valid_utf8(bytes);
}

std::string lossy_utf8(std::string_view bytes) {
    return scan::lossy_utf8(bytes);
}

}  // namespace detail

template <class Integer>
void JsonWriter::integer(Integer value) {
    separate();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
    need_comma_ = true;
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
    integer(value);
}

void JsonWriter::signed_integer(std::int64_t value) {
    integer(value);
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

}  // namespace plotmere::bridge
