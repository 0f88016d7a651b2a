#include "scanfile_test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <thread>
#include <variant>

namespace plotmere::testing {

scanfile::LoadResult read_text(std::string_view text) {
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe";
        return scanfile::LoadError{};
    }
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
    scanfile::LoadResult result = scanfile::read_export(fds[0], scan::ScanControl());
    ::close(fds[0]);
    writer.join();
    return result;
}

const scan::ScanReport& loaded(const scanfile::LoadResult& result) {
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
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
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
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace plotmere::testing
