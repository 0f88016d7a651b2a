#pragma once
// Where an export's bytes go: an open descriptor, written through a fixed buffer, optionally
// compressed with zstd on the way. Errors are kept, not thrown: after the first one every
// write is ignored and finish() reports it. A descriptor that is not ready (a non-blocking
// pipe or socket whose reader is slow) is waited for, a tenth of a second at a time, until the
// control, when there is one, is cancelled.

#include <zstd.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plotmere/scan/scan.h"

namespace plotmere::scanfile {

class ByteSink {
public:
    ByteSink(int fd, bool zstd, const scan::ScanControl* control = nullptr);
    ~ByteSink();
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    void write(std::string_view bytes) {
        if (bytes.size() <= buffer_.size() - used_) {
            std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
        } else {
            write_slow(bytes);
        }
    }
    void put(char c) {
        if (used_ == buffer_.size()) {
            flush_buffer();
        }
        buffer_[used_++] = c;
    }
    bool failed() const { return error_.has_value(); }

    // Flushes everything (ending the zstd frame). The error's text, or nothing.
    std::optional<std::string> finish();

private:
    void write_slow(std::string_view bytes);
    void flush_buffer();
    void write_out(const char* data, std::size_t size);

    int fd_;
    const scan::ScanControl* control_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    ZSTD_CCtx* zstd_ = nullptr;
    std::vector<char> compressed_;
    std::optional<std::string> error_;
};

}  // namespace plotmere::scanfile
