/*
 * Feeds test bytes to the export reader through a real pipe, unwraps its LoadResult for
 * assertions, builds compressed inputs and runs shell commands. The one-argument read_text
 * forwards the machine read limits to the two-argument form. That form writes on a separate thread
 * while the calling thread reads, so texts larger than the pipe buffer cannot deadlock. gzip uses
 * zlib. The zstd builders share one frame start and one raw-block writer, so their frames differ
 * only in the blocks that follow.
 */
#include "scanfile_test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <variant>

namespace plotmere::testing {

scanfile::LoadResult read_text(std::string_view text) {
    return read_text(text, scanfile::machine_read_limits());
}

scanfile::LoadResult read_text(std::string_view text, const scanfile::ReadLimits& limits) {
    // A reader that fails early closes its end while the writer still writes: an error for
    // the writer, not a signal that ends the tests.
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe";
        return scanfile::LoadError{};
    }
    // Captures the pipe and `text` by reference, so the join below must come before either goes
    // out of scope.
    std::thread writer([&] {
        std::string_view rest = text;
        while (!rest.empty()) {
            const ssize_t n = ::write(fds[1], rest.data(), rest.size());
            if (n <= 0) {
                break;  // the reader stopped early
            }
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(fds[1]);
    });
    scanfile::LoadResult result = scanfile::read_export(fds[0], scan::ScanControl(), limits);
    ::close(fds[0]);
    writer.join();
    return result;
}

const scan::ScanReport& loaded(const scanfile::LoadResult& result) {
    // A static report gives callers a valid reference even after a failed load, which is already
    // recorded as a test failure.
    static const scan::ScanReport empty;
    if (const auto* error = std::get_if<scanfile::LoadError>(&result)) {
        ADD_FAILURE() << "load failed: " << error->text();
        return empty;
    }
    return std::get<scanfile::LoadedScan>(result).report;
}

std::string error_of(const scanfile::LoadResult& result) {
    const auto* error = std::get_if<scanfile::LoadError>(&result);
    return error ? error->text() : "<loaded>";
}

std::string gzip(std::string_view text) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The 64 spare bytes are headroom so that the single Z_FINISH call below can finish the whole
    // stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Trims the buffer to the bytes deflate actually produced.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

namespace {

// One block's largest content, matching the 128 KiB window the frame header declares.
constexpr std::size_t kBlockBytes = 128 * 1024;

// Least significant byte first, e.g. value 0x0102 with 3 bytes appends 02 01 00.
void put_le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Magic, then a frame header with neither content size nor checksum and a 128 KiB window
// (exponent 7: 2^(10 + 7)).
std::string zstd_frame_start() {
    return std::string("\x28\xB5\x2F\xFD\x00\x38", 6);
}

// Block header: last flag, type (0 raw, 1 run-length) and size in 21 bits, little-endian.
void put_block_header(std::string& out, bool last, unsigned type, std::size_t size) {
    // E.g. a last raw block of 5 bytes: 5<<3 = 40, plus 1 for last, gives 41, written as 29 00 00;
    // a run-length block of 131072 gives 0x100002, written as 02 00 10.
    put_le(out, (static_cast<std::uint64_t>(size) << 3) | (type << 1) | (last ? 1u : 0u), 3);
}

// The do-while emits one zero-size block even for empty text, so zstd_stored("") still carries a
// last block.
void put_raw_blocks(std::string& out, std::string_view text, bool last) {
    do {
        const std::size_t size = std::min(text.size(), kBlockBytes);
        // Only the final chunk may carry the last flag, e.g. 300 KiB becomes blocks of 128, 128
        // and 44 KiB with just the third marked.
        put_block_header(out, last && size == text.size(), 0, size);
        out.append(text.substr(0, size));
        text.remove_prefix(size);
    } while (!text.empty());
}

}  // namespace

std::string zstd_bomb(std::string_view text, char fill, std::size_t blocks) {
    std::string out = zstd_frame_start();
    put_raw_blocks(out, text, false);
    for (std::size_t i = 0; i < blocks; ++i) {
        // Three header bytes plus one fill byte unpack into 128 KiB, so 28000 blocks take about
        // 112 KB of file.
        put_block_header(out, false, 1, kBlockBytes);
        out += fill;
    }
    return out;
}

std::string zstd_stored(std::string_view text) {
    std::string out = zstd_frame_start();
    put_raw_blocks(out, text, true);
    return out;
}

std::string zstd_skippable(std::string_view payload, unsigned variant) {
    std::string out;
    // Only the low four bits of `variant` count, so variants 16 and 0 give the same magic.
    put_le(out, 0x184D2A50u + (variant & 0xF), 4);
    put_le(out, payload.size(), 4);
    out.append(payload);
    return out;
}

bool run_command(const std::string& command, std::string* output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    if (output != nullptr) {
        *output = text;
    }
    // pclose returns a wait status, so a command killed by a signal also counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace plotmere::testing
