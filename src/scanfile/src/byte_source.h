#pragma once
// Where an export's bytes come from: an open descriptor (a file or a pipe), decompressed when
// its first bytes say gzip or zstd (a zstd frame, or a skippable frame before one). Reads wait
// at most a tenth of a second at a time, and every call checks the control, so a cancellation
// is seen even while a pipe stays silent or a small compressed file unpacks into a large text.

#include <zlib.h>
#include <zstd.h>

#include <cstddef>
#include <string>
#include <vector>

#include "plotmere/scan/scan.h"

namespace plotmere::scanfile {

class ByteSource {
public:
    ByteSource(int fd, const scan::ScanControl& control);
    ~ByteSource();
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Up to `size` decompressed bytes into `out`; 0 at the end of the data or on failure
    // (then error() is set, or cancelled() is true).
    std::size_t read(char* out, std::size_t size);
    const std::string& error() const { return error_; }
    bool cancelled() const { return cancelled_; }

private:
    enum class Format { Unknown, Plain, Gzip, Zstd };
    // Refills the raw buffer; false at the end of the input or on failure.
    bool fill_raw();
    void detect();
    std::size_t read_gzip(char* out, std::size_t size);
    std::size_t read_zstd(char* out, std::size_t size);

    int fd_;
    scan::ScanControl control_;
    std::vector<char> raw_;
    std::size_t raw_at_ = 0;
    std::size_t raw_end_ = 0;
    bool raw_done_ = false;
    Format format_ = Format::Unknown;
    z_stream gzip_{};
    bool gzip_open_ = false;
    bool gzip_member_done_ = false;
    ZSTD_DCtx* zstd_ = nullptr;
    std::size_t zstd_pending_ = 0;  // the last ZSTD_decompressStream hint: 0 after a whole frame
    std::string error_;
    bool cancelled_ = false;
};

}  // namespace plotmere::scanfile
