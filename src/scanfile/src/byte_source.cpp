/*
 * Supplies the reader with decompressed bytes from a descriptor through a 128 KiB raw buffer, with
 * raw_at_ and raw_end_ marking the unread window. The first read() calls detect(), which buffers
 * up to four bytes and picks plain, gzip or zstd from them. Later reads go to read_gzip(),
 * read_zstd(), or a plain copy out of the raw buffer. fill_raw() is the only code that touches the
 * descriptor: it polls in 100 ms steps, checks the control between them, and records end of input,
 * an OS error or cancellation in flags that make later calls return 0.
 */
#include "byte_source.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plotmere::scanfile {
namespace {

constexpr std::size_t kRawBytes = 1 << 17;
constexpr int kPollMilliseconds = 100;

bool is_zstd_frame(const unsigned char* head) {
    return head[0] == 0x28 && head[1] == 0xB5 && head[2] == 0x2F && head[3] == 0xFD;
}

// Magic numbers 0x184D2A50 to 0x184D2A5F, little-endian: data a decoder passes over. Files
// compressed in parallel start with one (it holds the size of each frame that follows).
bool is_skippable_frame(const unsigned char* head) {
    return (head[0] & 0xF0) == 0x50 && head[1] == 0x2A && head[2] == 0x4D && head[3] == 0x18;
}

}  // namespace

ByteSource::ByteSource(int fd, const scan::ScanControl& control)
    : fd_(fd), control_(control), raw_(kRawBytes) {}

ByteSource::~ByteSource() {
    if (gzip_open_) {
        inflateEnd(&gzip_);
    }
    ZSTD_freeDCtx(zstd_);
}

bool ByteSource::fill_raw() {
    if (raw_done_ || !error_.empty() || cancelled_) {
        return false;
    }
    // Keep what is left at the front.
    if (raw_at_ > 0) {
        std::memmove(raw_.data(), raw_.data() + raw_at_, raw_end_ - raw_at_);
        // Example: raw_at_ 100 and raw_end_ 130 move 30 bytes to offset 0, so raw_end_ becomes 30
        // and the rest of the buffer is free for read().
        raw_end_ -= raw_at_;
        raw_at_ = 0;
    }
    for (;;) {
        if (control_.is_cancelled()) {
            cancelled_ = true;
            return false;
        }
        pollfd ready{fd_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, kPollMilliseconds);
        // A timeout or an interrupted poll goes back to the cancellation check. Any other poll
        // result, including other errors, falls through to read(), which reports the actual
        // failure.
        if (polled == 0 || (polled < 0 && errno == EINTR)) {
            continue;
        }
        const ssize_t n = ::read(fd_, raw_.data() + raw_end_, raw_.size() - raw_end_);
        if (n < 0) {
            // EAGAIN can follow a poll on a non-blocking descriptor; retrying goes back through
            // the cancellation check and the poll.
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            error_ = scan::os_error_text(errno);
            return false;
        }
        if (n == 0) {
            // This flag persists: every later fill_raw returns false at once, and the decoders
            // then decide whether the data ended early.
            raw_done_ = true;
            return false;
        }
        raw_end_ += static_cast<std::size_t>(n);
        return true;
    }
}

void ByteSource::detect() {
    // The loop has an empty body. It keeps reading until four bytes are buffered or the input
    // ends, because a pipe may deliver fewer bytes at first.
    while (raw_end_ - raw_at_ < 4 && fill_raw()) {
    }
    const auto* head = reinterpret_cast<const unsigned char*>(raw_.data() + raw_at_);
    const std::size_t have = raw_end_ - raw_at_;
    // Input shorter than a signature, including empty input, counts as plain text, and the parser
    // reports what it finds.
    format_ = Format::Plain;
    // These two bytes open every gzip stream.
    if (have >= 2 && head[0] == 0x1F && head[1] == 0x8B) {
        format_ = Format::Gzip;
        // 15 + 32: a gzip or zlib header, found by itself.
        if (inflateInit2(&gzip_, 15 + 32) != Z_OK) {
            error_ = "cannot start gzip decompression";
        } else {
            gzip_open_ = true;
        }
    } else if (have >= 4 && (is_zstd_frame(head) || is_skippable_frame(head))) {
        // A skippable frame is handed to the zstd decoder as well, which skips it itself.
        format_ = Format::Zstd;
        zstd_ = ZSTD_createDCtx();
        if (zstd_ == nullptr) {
            error_ = "cannot start zstd decompression";
        }
    }
}

std::size_t ByteSource::read(char* out, std::size_t size) {
    if (format_ == Format::Unknown) {
        detect();
    }
    // This check comes after detect(), which may have set error_. A size of 0 returns 0 without
    // touching the input.
    if (!error_.empty() || cancelled_ || size == 0) {
        return 0;
    }
    // Also between chunks that need no new input: a small compressed file unpacks into
    // gigabytes without another read of the descriptor.
    if (control_.is_cancelled()) {
        cancelled_ = true;
        return 0;
    }
    switch (format_) {
        case Format::Gzip:
            return read_gzip(out, size);
        case Format::Zstd:
            return read_zstd(out, size);
        default:
            break;
    }
    // Plain text is copied straight out of the raw buffer, at most what is already buffered per
    // call.
    if (raw_at_ == raw_end_ && !fill_raw()) {
        return 0;
    }
    const std::size_t n = std::min(size, raw_end_ - raw_at_);
    std::memcpy(out, raw_.data() + raw_at_, n);
    raw_at_ += n;
    return n;
}

std::size_t ByteSource::read_gzip(char* out, std::size_t size) {
    for (;;) {
        if (raw_at_ == raw_end_ && !fill_raw()) {
            // Running out of input is an error only in the middle of a member; after Z_STREAM_END
            // the gzip data ended cleanly.
            if (error_.empty() && !cancelled_ && !gzip_member_done_) {
                error_ = "the gzip data ends early (the file is truncated)";
            }
            return 0;
        }
        if (gzip_member_done_) {
            // Another member follows (concatenated gzip files read as one).
            inflateReset(&gzip_);
            gzip_member_done_ = false;
        }
        gzip_.next_in = reinterpret_cast<Bytef*>(raw_.data() + raw_at_);
        gzip_.avail_in = static_cast<uInt>(raw_end_ - raw_at_);
        gzip_.next_out = reinterpret_cast<Bytef*>(out);
        // avail_out is 32-bit, so each inflate call is capped at 1 GiB of output.
        gzip_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        const int rc = inflate(&gzip_, Z_NO_FLUSH);
        // inflate advanced next_in; the raw position follows from how much input it left unread.
        raw_at_ = raw_end_ - gzip_.avail_in;
        const std::size_t produced = static_cast<std::size_t>(reinterpret_cast<char*>(gzip_.next_out) - out);
        // Z_BUF_ERROR only means no progress was possible with the current input or output space.
        // The loop then fetches more input rather than failing.
        if (rc == Z_STREAM_END) {
            gzip_member_done_ = true;
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            error_ = std::string("the gzip data is damaged") +
                     (gzip_.msg ? std::string(" (") + gzip_.msg + ")" : "");
            return 0;
        }
        // An inflate call that consumed only header bytes produces nothing. The loop continues
        // instead of returning 0, which the caller would take as the end.
        if (produced > 0) {
            return produced;
        }
    }
}

std::size_t ByteSource::read_zstd(char* out, std::size_t size) {
    for (;;) {
        if (raw_at_ == raw_end_ && !fill_raw()) {
            // zstd_pending_ is nonzero while a frame is unfinished; at 0 the input ended between
            // frames, which is a clean end.
            if (error_.empty() && !cancelled_ && zstd_pending_ != 0) {
                error_ = "the zstd data ends early (the file is truncated)";
            }
            return 0;
        }
        ZSTD_inBuffer in{raw_.data() + raw_at_, raw_end_ - raw_at_, 0};
        ZSTD_outBuffer outb{out, size, 0};
        const std::size_t rc = ZSTD_decompressStream(zstd_, &outb, &in);
        // in.pos counts the bytes the decoder consumed, even when it produced no output.
        raw_at_ += in.pos;
        if (ZSTD_isError(rc)) {
            error_ = std::string("the zstd data is damaged (") + ZSTD_getErrorName(rc) + ")";
            return 0;
        }
        zstd_pending_ = rc;
        if (outb.pos > 0) {
            return outb.pos;
        }
    }
}

}  // namespace plotmere::scanfile
