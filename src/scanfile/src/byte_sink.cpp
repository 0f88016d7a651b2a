/*
 * Collects export bytes in a 256 KiB buffer and passes each full buffer to the descriptor, either
 * directly or through a zstd context that the constructor sets up. write() in the header copies
 * bytes in and falls back to write_slow() when they do not fit. flush_buffer() compresses or
 * writes what the buffer holds, and write_out() loops until the kernel has taken every byte. The
 * first error is stored in error_, and every later flush and write_out skips its work, so
 * finish(), called last, ends the zstd frame and returns that one error.
 */
#include "byte_sink.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "plotmere/scan/scan.h"

namespace plotmere::scanfile {
namespace {

// 1 << 18 is 262,144 bytes; compressed output has its own buffer, sized by ZSTD_CStreamOutSize()
// in the constructor.
constexpr std::size_t kBufferBytes = 1 << 18;
// Each poll for writability lasts at most this long before the cancellation check runs again.
constexpr int kWaitMilliseconds = 100;

}  // namespace

ByteSink::ByteSink(int fd, bool zstd, const scan::ScanControl* control)
    : fd_(fd), control_(control), buffer_(kBufferBytes) {
    if (zstd) {
        zstd_ = ZSTD_createCCtx();
        // Returning here leaves the sink failed from the start: flush_buffer drops everything and
        // finish() returns this text.
        if (zstd_ == nullptr) {
            error_ = "cannot start zstd compression";
            return;
        }
        // Level 3, plus a content checksum at the end of the frame so that a decoder can detect
        // damaged data.
        ZSTD_CCtx_setParameter(zstd_, ZSTD_c_compressionLevel, 3);
        ZSTD_CCtx_setParameter(zstd_, ZSTD_c_checksumFlag, 1);
        compressed_.resize(ZSTD_CStreamOutSize());
    }
}

ByteSink::~ByteSink() {
    // ZSTD_freeCCtx does nothing with a null context, so a sink without compression frees nothing
    // here.
    ZSTD_freeCCtx(zstd_);
}

void ByteSink::write_slow(std::string_view bytes) {
    while (!bytes.empty()) {
        // The buffer is flushed only when it is full. Example: 100 bytes with 40 bytes free copies
        // 40, flushes, then copies the other 60 into the emptied buffer.
        if (used_ == buffer_.size()) {
            flush_buffer();
        }
        const std::size_t n = std::min(bytes.size(), buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, bytes.data(), n);
        used_ += n;
        bytes.remove_prefix(n);
    }
}

void ByteSink::flush_buffer() {
    if (!error_ && used_ > 0) {
        if (zstd_ == nullptr) {
            write_out(buffer_.data(), used_);
        } else {
            // With ZSTD_e_continue the context may keep input back and emit nothing. The loop runs
            // until all input is consumed, writing whatever each call produced, which may be zero
            // bytes.
            ZSTD_inBuffer in{buffer_.data(), used_, 0};
            while (!error_ && in.pos < in.size) {
                ZSTD_outBuffer out{compressed_.data(), compressed_.size(), 0};
                const std::size_t rc = ZSTD_compressStream2(zstd_, &out, &in, ZSTD_e_continue);
                if (ZSTD_isError(rc)) {
                    error_ = std::string("zstd compression failed: ") + ZSTD_getErrorName(rc);
                    break;
                }
                write_out(compressed_.data(), out.pos);
            }
        }
    }
    // used_ is cleared even after an error, so put() and write() keep finding room while their
    // bytes are discarded.
    used_ = 0;
}

void ByteSink::write_out(const char* data, std::size_t size) {
    while (!error_ && size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same bytes are
            // written again.
            if (errno == EINTR) {
                continue;
            }
            // EAGAIN comes from a non-blocking descriptor whose reader lags behind. Each poll
            // waits at most 100 ms, so the cancellation check above runs at least that often.
            if (errno == EAGAIN) {
                if (control_ != nullptr && control_->is_cancelled()) {
                    error_ = "export cancelled";
                    return;
                }
                pollfd ready{fd_, POLLOUT, 0};
                ::poll(&ready, 1, kWaitMilliseconds);
                continue;
            }
            error_ = scan::os_error_text(errno);
            return;
        }
        // A short write advances past the bytes the kernel took and retries the rest.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

std::optional<std::string> ByteSink::finish() {
    flush_buffer();
    if (zstd_ != nullptr && !error_) {
        ZSTD_inBuffer in{nullptr, 0, 0};
        // Starts nonzero so the loop is entered. With ZSTD_e_end, ZSTD_compressStream2 returns how
        // much is still to flush, and 0 once the frame is complete.
        std::size_t remaining = 1;
        while (!error_ && remaining != 0) {
            ZSTD_outBuffer out{compressed_.data(), compressed_.size(), 0};
            remaining = ZSTD_compressStream2(zstd_, &out, &in, ZSTD_e_end);
            if (ZSTD_isError(remaining)) {
                error_ = std::string("zstd compression failed: ") + ZSTD_getErrorName(remaining);
                break;
            }
            write_out(compressed_.data(), out.pos);
        }
    }
    return error_;
}

}  // namespace plotmere::scanfile
