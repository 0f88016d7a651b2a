#include "path_escape.h"

#include <cstddef>

namespace plotmere::server {
namespace {

void append_hex(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

// The length of the valid UTF-8 sequence at the start of `bytes` (2 to 4), or 0 when there is
// none there (overlong forms, surrogates and code points past U+10FFFF are not valid).
std::size_t utf8_sequence(std::string_view bytes) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const auto continuation = [&](std::size_t k) { return k < bytes.size() && (byte(k) & 0xC0) == 0x80; };
    const unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) {
            return 0;
        }
        const unsigned char second = byte(1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0)) {
            return 0;
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) {
            return 0;
        }
        const unsigned char second = byte(1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
            return 0;
        }
        return 4;
    }
    return 0;
}

// Printable ASCII other than the backslash: copied as it is.
bool plain(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7F && byte != '\\';
}

}  // namespace

void append_escaped_path(std::string& out, std::string_view path) {
    for (std::size_t at = 0; at < path.size();) {
        // Runs of plain bytes, nearly every path whole, go in one append.
        std::size_t run = at;
        while (run < path.size() && plain(static_cast<unsigned char>(path[run]))) {
            ++run;
        }
        out.append(path.data() + at, run - at);
        at = run;
        if (at == path.size()) {
            break;
        }
        const auto byte = static_cast<unsigned char>(path[at]);
        if (byte >= 0x80) {
            const std::size_t length = utf8_sequence(path.substr(at));
            // U+0080 to U+009F (C2 80 to C2 9F) are the C1 controls, which terminals obey too.
            const bool control =
                length == 2 && byte == 0xC2 && static_cast<unsigned char>(path[at + 1]) < 0xA0;
            if (length == 0 || control) {
                const std::size_t escaped = length == 0 ? 1 : length;
                for (std::size_t k = 0; k < escaped; ++k) {
                    append_hex(out, static_cast<unsigned char>(path[at + k]));
                }
                at += escaped;
            } else {
                out.append(path.substr(at, length));
                at += length;
            }
            continue;
        }
        switch (byte) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                append_hex(out, byte);  // the other control characters: plain bytes were copied above
        }
        ++at;
    }
}

}  // namespace plotmere::server
