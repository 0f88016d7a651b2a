/*
 * Parses a JSON scan export streamed from a ByteSource and builds its tree with TreeAssembly,
 * without recursion. Input wraps the source in a 64 KiB buffer and tracks a line and byte offset,
 * which read_export copies into a LoadError when parsing stops. Failures are thrown as Failure or
 * Cancelled from anywhere in the parser and caught only in read_export, which also turns
 * std::bad_alloc and std::length_error into errors. read_all checks the header and reads the
 * metadata, then walks the entries: '[' opens a folder, '{' adds a file and ']' closes the
 * innermost folder, with memory checked against ReadLimits after each step.
 */
#include "plotmere/scanfile/export_reader.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "byte_source.h"
#include "tree_assembly.h"

namespace plotmere::scanfile {
namespace {

// The size of one refill; each ByteSource read may fill at most this much.
constexpr std::size_t kInputBytes = 1 << 16;
// Longer strings are not names (a path is at most a few KiB): refused, so memory stays bounded.
constexpr std::size_t kLongestString = 1 << 20;
// The entry counter and the cancellation check run once per 1,024 entries rather than once per
// entry.
constexpr std::uint64_t kBatch = 1024;
// Values the reader skips keep the kind of each open container in one bit of a fixed record:
// 8 KiB, so a bomb of brackets costs nothing, and no writer nests a value this deep.
constexpr std::size_t kSkipDepth = 1 << 16;  // named in the message below
// 16 MiB, the floor that machine_read_limits applies.
constexpr std::uint64_t kLeastLimit = 16ull << 20;

// Thrown inside the reader only, caught by read_export.
struct Failure {
    std::string reason;
};
// Carries nothing: read_export reports it with the reason "cancelled" and no position.
struct Cancelled {};

// The decompressed text, one byte at a time, with the position of the last byte taken.
class Input {
public:
    explicit Input(ByteSource& source) : source_(source), buffer_(kInputBytes) {}

    // The next byte without taking it; -1 at the end.
    int peek() {
        // At the end of the buffer, refill() either supplies bytes or throws on cancellation or a
        // source error, so -1 means only a clean end.
        if (at_ == end_ && !refill()) {
            return -1;
        }
        return static_cast<unsigned char>(buffer_[at_]);
    }
    int get() {
        const int c = peek();
        if (c >= 0) {
            // offset_ counts the bytes taken so far across refills, and line_, starting at 1,
            // rises after each newline taken. Errors report both as they stand at the throw.
            ++at_;
            ++offset_;
            if (c == '\n') {
                ++line_;
            }
        }
        return c;
    }
    // Skips whitespace; the next byte (not taken), -1 at the end.
    int skip_space() {
        for (;;) {
            const int c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                return c;
            }
            get();
        }
    }
    std::uint64_t line() const { return line_; }
    std::uint64_t offset() const { return offset_; }

private:
    bool refill() {
        // at_ is reset before reading, so an empty read leaves at_ == end_ == 0 and the next
        // peek() asks the source again.
        at_ = 0;
        end_ = source_.read(buffer_.data(), buffer_.size());
        if (end_ == 0) {
            if (source_.cancelled()) {
                throw Cancelled{};
            }
            if (!source_.error().empty()) {
                throw Failure{source_.error()};
            }
        }
        return end_ > 0;
    }

    ByteSource& source_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t offset_ = 0;
};

[[noreturn]] void fail(std::string reason) {
    throw Failure{std::move(reason)};
}

std::string describe(int c) {
    if (c < 0) {
        return "the end of the file";
    }
    // Printable ASCII other than space is quoted. Space, control bytes and bytes above 0x7E are
    // given by number, for example a tab as "byte 9".
    if (c >= 0x21 && c < 0x7F) {
        return std::string("'") + static_cast<char>(c) + "'";
    }
    return "byte " + std::to_string(c);
}

[[noreturn]] void unexpected(int c, const char* wanted) {
    if (c < 0) {
        // A negative c means Input ran out cleanly, which in the middle of a value means the text
        // stops short.
        fail(std::string("the file ends early (truncated?) where ") + wanted + " should follow");
    }
    fail(std::string("expected ") + wanted + ", found " + describe(c));
}

void expect(Input& in, char wanted, const char* what) {
    const int c = in.skip_space();
    if (c != wanted) {
        unexpected(c, what);
    }
    in.get();
}

// Encodes a code point in one to four bytes. Example: U+00E9 is below 0x800 and gives 0xC3 0xA9.
void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::uint32_t read_hex4(Input& in) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = in.get();
        // Each digit fills the next four bits, so "00e9" gives 0xE9. The -1 returned at the end of
        // input fails through the else branch as a truncation.
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            unexpected(c, "four hexadecimal digits after \\u");
        }
    }
    return value;
}

// A string after its opening quote. Bytes that are not UTF-8 are kept as they are: writers of
// this format put a name's raw bytes in the file. `keep` false: read and dropped.
void read_string(Input& in, std::string& out, bool keep) {
    out.clear();
    for (;;) {
        int c = in.get();
        if (c < 0) {
            unexpected(c, "the end of a string");
        }
        if (c == '"') {
            return;
        }
        if (c < 0x20) {
            fail("a string holds a raw control character (" + describe(c) + ")");
        }
        if (c == '\\') {
            c = in.get();
            switch (c) {
                case '"':
                case '\\':
                case '/':
                    break;
                case 'b':
                    c = '\b';
                    break;
                case 'f':
                    c = '\f';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'u': {
                    std::uint32_t code = read_hex4(in);
                    if (code >= 0xD800 && code < 0xDC00 && in.peek() == '\\') {
                        in.get();
                        if (in.get() != 'u') {
                            fail("a surrogate pair is broken");
                        }
                        const std::uint32_t low = read_hex4(in);
                        if (low < 0xDC00 || low >= 0xE000) {
                            fail("a surrogate pair is broken");
                        }
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    if (keep) {
                        append_utf8(out, code);
                    }
                    // -2 marks that the escape has already appended its bytes, so the single-byte
                    // append below is skipped.
                    c = -2;
                    break;
                }
                default:
                    unexpected(c, "an escape sequence");
            }
            if (c == -2) {
                continue;
            }
        }
        if (keep) {
            // Checked before each kept byte, so a kept string stops at 1 MiB; a dropped string
            // stores nothing and needs no bound.
            if (out.size() >= kLongestString) {
                fail("a string is longer than 1 MiB");
            }
            out += static_cast<char>(c);
        }
    }
}

// A number's text; `negative` tells whether it had a minus sign.
struct NumberText {
    std::string digits;  // the whole text
    bool negative = false;
    bool integral = true;
};

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

bool is_number_byte(int c) {
    return is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// A number as JSON writes it: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?. The run of
// bytes that may belong to a number is taken whole and then checked, so "0-" or "01" is
// refused as a number rather than read in part.
NumberText read_number_text(Input& in) {
    NumberText number;
    int c = in.peek();
    if (c != '-' && !is_digit(c)) {
        unexpected(c, "a number");
    }
    while (is_number_byte(c = in.peek())) {
        // The run is cut off at 64 bytes, so the text held for one number stays small whatever the
        // input.
        if (number.digits.size() >= 64) {
            fail("a number is too long");
        }
        number.digits += static_cast<char>(in.get());
    }
    const std::string& text = number.digits;
    const std::size_t size = text.size();
    std::size_t at = 0;
    const auto digits_from = [&](std::size_t from) {
        std::size_t end = from;
        while (end < size && is_digit(text[end])) {
            ++end;
        }
        return end;
    };
    const auto malformed = [&] { fail("a number is malformed (" + text + ")"); };
    // Example: "-0.5e+3" sets negative, passes "0", finds ".5" (not integral), then "e+3", and
    // ends with at == size. With "1." the fraction has no digit and is refused as malformed.
    if (text[at] == '-') {
        number.negative = true;
        ++at;
    }
    if (at == size || !is_digit(text[at])) {
        malformed();
    }
    // A zero followed by another digit, as in "01" or "-007", is refused; "0", "0.5" and "0e1"
    // pass.
    if (text[at] == '0' && at + 1 < size && is_digit(text[at + 1])) {
        fail("a number has a leading zero (" + text + ")");
    }
    at = digits_from(at);
    if (at < size && text[at] == '.') {
        number.integral = false;
        const std::size_t end = digits_from(at + 1);
        if (end == at + 1) {
            malformed();
        }
        at = end;
    }
    if (at < size && (text[at] == 'e' || text[at] == 'E')) {
        number.integral = false;
        ++at;
        if (at < size && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        const std::size_t end = digits_from(at);
        if (end == at) {
            malformed();
        }
        at = end;
    }
    if (at != size) {
        malformed();
    }
    return number;
}

// A non-negative whole number that fits in 64 bits; `what` names it in the message.
std::uint64_t read_unsigned(Input& in, const char* what) {
    in.skip_space();
    const NumberText number = read_number_text(in);
    if (number.negative) {
        fail(std::string("negative ") + what + " (" + number.digits + ")");
    }
    if (!number.integral) {
        fail(std::string(what) + " is not a whole number (" + number.digits + ")");
    }
    // Accumulates decimal digits with overflow-checked arithmetic. 18446744073709551615 fits;
    // 18446744073709551616 overflows in the last addition and is refused.
    std::uint64_t value = 0;
    for (const char d : number.digits) {
        if (__builtin_mul_overflow(value, 10u, &value) ||
            __builtin_add_overflow(value, static_cast<unsigned>(d - '0'), &value)) {
            fail(std::string(what) + " is too large (" + number.digits + ")");
        }
    }
    return value;
}

// Matches the word byte by byte from the current position; callers have only peeked its first
// letter. It returns true so that read_flag can return that value or its negation.
bool read_literal(Input& in, const char* word) {
    for (const char* p = word; *p; ++p) {
        const int c = in.get();
        if (c != *p) {
            unexpected(c, word);
        }
    }
    return true;
}

// true, false (or null, read as false).
bool read_flag(Input& in, const char* key) {
    const int c = in.skip_space();
    if (c == 't') {
        return read_literal(in, "true");
    }
    if (c == 'f') {
        // false and null both yield false, as the negation of read_literal's constant true.
        return !read_literal(in, "false");
    }
    if (c == 'n') {
        return !read_literal(in, "null");
    }
    // unexpected() never returns, so no value follows this call.
    unexpected(c, (std::string("true or false for \"") + key + "\"").c_str());
}

// The kinds of the containers a skipped value has open, one bit each (set: an object).
class SkipNesting {
public:
    bool empty() const { return depth_ == 0; }
    void push(bool object) {
        if (depth_ == kSkipDepth) {
            fail("a value nests more than 65,536 levels deep");
        }
        // Bit depth_ of the record says whether level depth_ is an object. 65,536 bits fill 1,024
        // words, which is 8 KiB.
        const std::uint64_t bit = std::uint64_t{1} << (depth_ % 64);
        std::uint64_t& word = bits_[depth_ / 64];
        word = object ? (word | bit) : (word & ~bit);
        ++depth_;
    }
    void pop() { --depth_; }
    // The closing byte of the innermost open container.
    char closer() const { return (bits_[(depth_ - 1) / 64] >> ((depth_ - 1) % 64)) & 1 ? '}' : ']'; }

private:
    std::array<std::uint64_t, kSkipDepth / 64> bits_{};
    std::size_t depth_ = 0;
};

// Skips the scalar that starts with `c` (a string, literal or number), or fails.
void skip_scalar(Input& in, int c, std::string& scratch) {
    switch (c) {
        case '"':
            in.get();
            read_string(in, scratch, false);
            return;
        case 't':
            read_literal(in, "true");
            return;
        case 'f':
            read_literal(in, "false");
            return;
        case 'n':
            read_literal(in, "null");
            return;
        default:
            if (c == '-' || is_digit(c)) {
                read_number_text(in);
                return;
            }
            unexpected(c, "a value");
    }
}

// Skips any JSON value, nested ones without recursion and in fixed memory (SkipNesting).
void skip_value(Input& in) {
    std::string scratch;
    int c = in.skip_space();
    // Most skipped values are scalars (a time, a mode): they need no record of nesting.
    if (c != '{' && c != '[') {
        skip_scalar(in, c, scratch);
        return;
    }
    // The 8 KiB record is allocated only for containers, on the heap rather than the stack.
    const auto nesting = std::make_unique<SkipNesting>();
    SkipNesting& closers = *nesting;
    for (;;) {
        c = in.skip_space();
        switch (c) {
            case '{':
            case '[':
                in.get();
                closers.push(c == '{');
                c = in.skip_space();
                // An empty container closes at once. For a non-empty object, the first key and its
                // colon are read here so that the next pass starts at a value.
                if (c == closers.closer()) {
                    in.get();
                    closers.pop();
                    break;
                }
                if (closers.closer() == '}') {
                    expect(in, '"', "a key");
                    read_string(in, scratch, false);
                    expect(in, ':', "':'");
                }
                continue;
            default:
                skip_scalar(in, c, scratch);
                break;
        }
        // After a value: the next member, or the end of the container(s).
        for (;;) {
            if (closers.empty()) {
                return;
            }
            c = in.skip_space();
            if (c == ',') {
                in.get();
                if (closers.closer() == '}') {
                    expect(in, '"', "a key");
                    read_string(in, scratch, false);
                    expect(in, ':', "':'");
                }
                break;
            }
            if (c != closers.closer()) {
                unexpected(c, closers.closer() == '}' ? "',' or '}'" : "',' or ']'");
            }
            in.get();
            closers.pop();
        }
    }
}

struct Metadata {
    std::string progname;
    std::string progver;
    std::optional<std::int64_t> timestamp;
};

// The metadata object, its opening brace included. Only three keys are read.
Metadata read_metadata(Input& in) {
    Metadata metadata;
    expect(in, '{', "the metadata object");
    std::string key;
    // An empty metadata object leaves every field unset.
    if (in.skip_space() == '}') {
        in.get();
        return metadata;
    }
    for (;;) {
        expect(in, '"', "a key");
        read_string(in, key, true);
        expect(in, ':', "':'");
        const int c = in.skip_space();
        // progname and progver are kept only when they are strings, and timestamp only when it is
        // a number. Any other type under these keys is skipped like an unknown key.
        if ((key == "progname" || key == "progver") && c == '"') {
            in.get();
            read_string(in, key == "progname" ? metadata.progname : metadata.progver, true);
        } else if (key == "timestamp" && (c == '-' || is_digit(c))) {
            const NumberText number = read_number_text(in);
            // An integral text of at most 18 bytes, sign included, fits a signed 64-bit value, so
            // stoll cannot throw here. A longer or fractional timestamp is left unset.
            if (number.integral && number.digits.size() <= 18) {
                metadata.timestamp = std::stoll(number.digits);
            }
        } else {
            skip_value(in);
        }
        const int next = in.skip_space();
        // The byte after a member is taken before it is checked, so an error's position points
        // just past it.
        in.get();
        if (next == '}') {
            return metadata;
        }
        if (next != ',') {
            unexpected(next, "',' or '}'");
        }
    }
}

// An entry's info object, its opening brace included. `name` receives the name.
void read_info(Input& in, std::string& name, EntryInfo& info, std::string& scratch, bool root) {
    // info is reset for every entry, so fields missing from this object do not carry over from the
    // previous entry.
    info = EntryInfo{};
    bool named = false;
    expect(in, '{', "an entry's info object");
    // key reuses the caller's scratch string across entries instead of allocating a new one each
    // time.
    std::string& key = scratch;
    if (in.skip_space() == '}') {
        fail("an entry has no name");
    }
    for (;;) {
        expect(in, '"', "a key");
        read_string(in, key, true);
        expect(in, ':', "':'");
        if (key == "name") {
            expect(in, '"', "a name (a string)");
            read_string(in, name, true);
            named = true;
        } else if (key == "asize") {
            // Either size key sets has_size, so an entry with neither keeps has_size false and its
            // sizes at 0.
            info.asize = read_unsigned(in, "size");
            info.has_size = true;
        } else if (key == "dsize") {
            info.dsize = read_unsigned(in, "size");
            info.has_size = true;
        } else if (key == "dev") {
            info.dev = read_unsigned(in, "device number");
        } else if (key == "ino") {
            info.ino = read_unsigned(in, "inode number");
        } else if (key == "nlink") {
            info.nlink = read_unsigned(in, "link count");
        } else if (key == "hlnkc") {
            info.hlnkc = read_flag(in, "hlnkc");
        } else if (key == "read_error") {
            info.read_error = read_flag(in, "read_error");
        } else if (key == "partial") {
            info.partial = read_flag(in, "partial");
        } else if (key == "notreg") {
            info.notreg = read_flag(in, "notreg");
        } else if (key == "excluded") {
            const int c = in.skip_space();
            if (c == '"') {
                in.get();
                read_string(in, key, true);
                // These three strings mean another file system, and any other string counts as a
                // pattern exclusion. A value that is not a string leaves excluded as reset.
                info.excluded = key == "otherfs" || key == "othfs" || key == "kernfs"
                                    ? EntryInfo::Excluded::OtherFileSystem
                                    : EntryInfo::Excluded::Pattern;
            } else {
                skip_value(in);
            }
        } else {
            skip_value(in);  // keys of later versions and of other writers
        }
        const int next = in.skip_space();
        in.get();
        if (next == '}') {
            break;
        }
        if (next != ',') {
            unexpected(next, "',' or '}'");
        }
    }
    if (!named) {
        fail("an entry has no name");
    }
    if (name.empty()) {
        fail("an entry's name is empty");
    }
    if (name.find('\0') != std::string::npos) {
        fail("a name contains a NUL character");
    }
    // The root's name is a path and may contain '/'; every other name must be a single path
    // component.
    if (!root && name.find('/') != std::string::npos) {
        fail("a name contains \"/\"");
    }
    if (!root && (name == "." || name == "..")) {
        fail("a name is \".\" or \"..\"");
    }
}

// "1.5 GiB", "512.0 MiB": one decimal, as the window writes sizes.
std::string size_text(std::uint64_t bytes) {
    const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // Example: 1,610,612,736 bytes divides by 1,024 three times to 1.5 and prints "1.5 GiB". Below
    // 1,024 the exact byte count is printed.
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    if (unit == 0) {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    } else {
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    }
    return text;
}

void check_memory(const TreeAssembly& assembly, const ReadLimits& limits) {
    if (assembly.memory_bytes() > limits.memory_bytes) {
        fail("the file needs more memory than the " + size_text(limits.memory_bytes) +
             " allowed for reading one (" + limits.reason + ")");
    }
}

LoadedScan read_all(Input& in, const scan::ScanControl& control, const ReadLimits& limits) {
    LoadedScan loaded;
    if (in.skip_space() != '[') {
        fail("not a scan export file (it does not start with '[')");
    }
    in.get();
    in.skip_space();
    const NumberText major = read_number_text(in);
    // Compared as text, so only the exact number 1 passes and "1.0" is refused as another version.
    if (major.digits != "1") {
        fail("not a scan export file of a version this program reads (major version " + major.digits + ")");
    }
    expect(in, ',', "','");
    // Read only to check that it is a non-negative whole number; its value is not used.
    read_unsigned(in, "minor version");
    expect(in, ',', "','");
    Metadata metadata = read_metadata(in);
    expect(in, ',', "','");
    if (in.skip_space() != '[') {
        unexpected(in.peek(), "the root folder (an array)");
    }
    in.get();

    // The flag is whether progname is "gdu", so the metadata must be read before the assembly is
    // created.
    TreeAssembly assembly(metadata.progname == "gdu");
    std::string name;
    std::string scratch;
    EntryInfo info;
    // The root's info follows the opening '[' without a comma, and with root true its name may
    // contain '/'.
    read_info(in, name, info, scratch, true);
    assembly.open_folder(name, info);
    check_memory(assembly, limits);
    // entries counts every entry for the report, while pending counts those not yet passed to the
    // control; both start at 1 for the root.
    std::uint64_t entries = 1;
    std::uint64_t pending = 1;
    while (assembly.depth() > 0) {
        if (pending >= kBatch) {
            control.count_entries(pending);
            pending = 0;
            if (control.is_cancelled()) {
                throw Cancelled{};
            }
        }
        int c = in.skip_space();
        // The byte is taken before it is checked. At the end of the input get() returns -1, and
        // unexpected() reports the truncation.
        in.get();
        if (c == ']') {
            assembly.close_folder();
            check_memory(assembly, limits);
            continue;
        }
        if (c != ',') {
            unexpected(c, "',' or ']'");
        }
        c = in.skip_space();
        // A folder is an array whose first element is its info object, so read_info then expects
        // '{'.
        if (c == '[') {
            in.get();
            read_info(in, name, info, scratch, false);
            assembly.open_folder(name, info);
        } else if (c == '{') {
            read_info(in, name, info, scratch, false);
            assembly.add_file(name, info);
        } else {
            unexpected(c, "an entry (an object, or an array for a folder)");
        }
        check_memory(assembly, limits);
        ++entries;
        ++pending;
    }
    // Passes on the rest of the last batch, fewer than 1,024 entries, after the loop.
    control.count_entries(pending);
    // Anything after the root folder belongs to later versions; only the closing bracket and
    // the end of the file must come.
    while (in.skip_space() == ',') {
        in.get();
        skip_value(in);
    }
    expect(in, ']', "']'");
    // Only whitespace may follow the final ']'.
    if (const int c = in.skip_space(); c >= 0) {
        fail("more data follows the end of the export (" + describe(c) + ")");
    }
    // finish() also gets the control. A null result, or a cancellation seen now, ends the read as
    // cancelled rather than as a failure.
    std::optional<scan::Tree> tree = assembly.finish(control);
    if (!tree || control.is_cancelled()) {
        throw Cancelled{};
    }
    loaded.report.tree = std::move(*tree);
    loaded.report.entries = entries;
    loaded.progname = std::move(metadata.progname);
    loaded.progver = std::move(metadata.progver);
    loaded.timestamp = metadata.timestamp;
    return loaded;
}

}  // namespace

std::string LoadError::text() const {
    // Errors without a position include open and stat failures, a refused file type, cancellation,
    // and a memory failure before parsing starts.
    if (!at_position) {
        return reason;
    }
    return "line " + std::to_string(line) + ", byte " + std::to_string(byte) + ": " + reason;
}

ReadLimits machine_read_limits() {
    ReadLimits limits;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    // Example: 16 GiB of RAM gives 8 GiB. If sysconf fails, the limit starts unbounded, and only
    // the rlimits and the 16 MiB floor apply.
    limits.memory_bytes = pages > 0 && page_size > 0
                              ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) / 2
                              : UINT64_MAX;
    limits.reason = "half of this machine's memory";
    // What the process maps already, in pages: its whole size and its data (heap and stacks).
    unsigned long long mapped = 0, resident = 0, shared = 0, text = 0, library = 0, data = 0;
    // The first field of statm is the total mapped size and the sixth is the data size, both in
    // pages. If either cannot be read, both stay 0 and the rlimits are measured as if nothing were
    // used.
    if (std::FILE* statm = std::fopen("/proc/self/statm", "re")) {
        if (std::fscanf(statm, "%llu %llu %llu %llu %llu %llu", &mapped, &resident, &shared, &text, &library,
                        &data) != 6) {
            mapped = data = 0;
        }
        std::fclose(statm);
    }
    const auto cap_by = [&](int resource, unsigned long long used_pages) {
        rlimit cap{};
        if (::getrlimit(resource, &cap) != 0 || cap.rlim_cur == RLIM_INFINITY) {
            return;
        }
        const std::uint64_t used = used_pages * static_cast<std::uint64_t>(std::max(page_size, 1L));
        // Example: an RLIMIT_AS of 4 GiB with 1 GiB mapped leaves (4 − 1) / 2 = 1.5 GiB. A process
        // already at or past the cap gets 0, which the floor below raises.
        const std::uint64_t left = cap.rlim_cur > used ? (cap.rlim_cur - used) / 2 : 0;
        if (left < limits.memory_bytes) {
            limits.memory_bytes = left;
            limits.reason = "half of what this process's memory limit leaves";
        }
    };
    cap_by(RLIMIT_AS, mapped);
    cap_by(RLIMIT_DATA, data);
    // Applied last, so neither the rlimits nor a failed sysconf can push the limit below 16 MiB.
    limits.memory_bytes = std::max(limits.memory_bytes, kLeastLimit);
    return limits;
}

LoadResult read_export(int fd, const scan::ScanControl& control) {
    return read_export(fd, control, machine_read_limits());
}

LoadResult read_export(int fd, const scan::ScanControl& control, const ReadLimits& limits) {
    // Only a few small buffers are made before the reading starts; if even they cannot be had,
    // the reason is the one thing left to say.
    try {
        ByteSource source(fd, control);
        Input in(source);
        LoadError error;
        // Each caught kind becomes one LoadError; only a cancellation leaves at_position false.
        try {
            return read_all(in, control, limits);
        } catch (const Failure& failure) {
            error.reason = failure.reason;
            error.at_position = true;
        } catch (const Cancelled&) {
            error.reason = "cancelled";
            error.cancelled = true;
        } catch (const std::bad_alloc&) {
            // An allocation failure while parsing is reported at the position reached, not as an
            // abort.
            error.reason = "not enough memory";
            error.at_position = true;
        } catch (const std::length_error& too_large) {
            // std::length_error comes from a container asked to grow past its max_size; its text
            // is appended to the reason.
            error.reason = std::string("too large: ") + too_large.what();
            error.at_position = true;
        }
        // in is still alive here, so line and byte are where the parser stood when it threw.
        error.line = in.line();
        error.byte = in.offset();
        return error;
    } catch (const std::bad_alloc&) {
        LoadError error;
        error.reason = "not enough memory";
        return error;
    }
}

LoadResult read_export_file(const std::string& path, const scan::ScanControl& control) {
    return read_export_file(path, control, machine_read_limits());
}

namespace {

// Why a file of this type is not read, or nothing for a regular file.
const char* refusal(mode_t mode) {
    if (S_ISREG(mode)) {
        return nullptr;
    }
    if (S_ISDIR(mode)) {
        return "it is a folder, not a scan file";
    }
    if (S_ISFIFO(mode)) {
        return "it is a named pipe (FIFO), not a scan file";
    }
    if (S_ISSOCK(mode)) {
        return "it is a socket, not a scan file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "it is a device, not a scan file";
    }
    return "it is not a regular file";
}

}  // namespace

LoadResult read_export_file(const std::string& path, const scan::ScanControl& control,
                            const ReadLimits& limits) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come, beyond any
    // cancellation; with it, the open returns at once and the type check below refuses it.
    // Links are followed: the user named this path, and a link to a scan file is one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        LoadError error;
        error.reason = scan::os_error_text(errno);
        return error;
    }
    struct stat info {};
    const char* refused = nullptr;
    if (::fstat(fd, &info) != 0) {
        // errno is saved first because close() may change it.
        const int error_number = errno;
        ::close(fd);
        LoadError error;
        error.reason = scan::os_error_text(error_number);
        return error;
    }
    refused = refusal(info.st_mode);
    if (refused != nullptr) {
        ::close(fd);
        LoadError error;
        error.reason = refused;
        return error;
    }
    // The descriptor stays non-blocking. For a regular file this has no effect, and ByteSource
    // polls before each read anyway.
    LoadResult result = read_export(fd, control, limits);
    ::close(fd);
    return result;
}

}  // namespace plotmere::scanfile
