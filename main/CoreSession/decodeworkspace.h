#pragma once
// The memory a thread decodes the core's documents in, kept from one document to the next.
//
// A frame of a folder with tens of thousands of entries is megabytes of JSON, and the parser's
// buffers for it (the tape, the string buffer, the structural indexes and, for a text without
// room to read past its end, a padded copy) are several times that. Fresh memory costs a page
// fault on first write, which for one such frame is more than the whole parse, so the buffers
// are kept, grown with headroom (a slightly larger frame after a resize must not make them
// anew) and never shrunk. When they are made anew for a large document, a helper thread faults
// in the part of the tape and the string buffer the document will likely use while the parser
// works through its first stage, so the first large frame waits for few page faults. (Huge
// pages were tried and dropped: a fresh huge page can cost more to fault than the 512 small
// ones it replaces, which made the first large frame slower, and unevenly so.)
//
// Only the decoders use it (coredecoding.cpp, frameinonepass.cpp); nothing of simdjson reaches
// the shell's other headers.

#include <simdjson.h>

#include <cstddef>
#include <memory>
#include <string_view>

class DecodeWorkspace {
public:
    DecodeWorkspace() = default;
    DecodeWorkspace(const DecodeWorkspace&) = delete;
    DecodeWorkspace& operator=(const DecodeWorkspace&) = delete;

    // Parses `json`. With at least simdjson::SIMDJSON_PADDING readable bytes after it
    // (`readablePast`), the parser reads the text where it lies; otherwise a padded copy. The
    // element lives until the next parse (and, read in place, as long as the text). MEMALLOC
    // when the buffers cannot grow.
    simdjson::simdjson_result<simdjson::dom::element> parse(std::string_view json, std::size_t readablePast);

    // Starts reading `json` with the On-Demand parser, which keeps no tape and copies only the
    // strings it is asked to unescape: in place or from the padded copy, as parse() reads. The
    // document lives until the next parse or iteration (and, read in place, as long as the text).
    simdjson::simdjson_result<simdjson::ondemand::document> iterate(std::string_view json,
                                                                    std::size_t readablePast);

    // How many bytes of JSON the parser's buffers hold without growing.
    std::size_t capacity() const { return capacity_; }

    // The capacity chosen for a document of `length` bytes when the current one is too small:
    // a quarter more than asked, at least 64 KiB, in whole 64 KiB steps.
    static std::size_t grownCapacity(std::size_t length);

private:
    // False when the buffers cannot grow; `grown` tells whether they were made anew.
    bool reserveParser(std::size_t length, bool& grown);
    bool reserveInput(std::size_t length);
    // The text where the parsers can read it: in place with room past its end, else the padded
    // copy; null when the copy cannot grow.
    const char* readableText(std::string_view json, std::size_t readablePast);

    simdjson::dom::parser parser_;
    simdjson::ondemand::parser onePass_;
    std::size_t capacity_ = 0;
    std::unique_ptr<char[]> input_;  // the padded copy, only for texts without a margin
    std::size_t inputCapacity_ = 0;
};
