// Files made to hurt the reader: a value nested without end, folders nested without end, text
// that unpacks into gigabytes, a FIFO or a folder where a file should be. Each ends in an error
// or a cancellation, in bounded memory and soon, never in a hang or an abort.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <variant>

#include "scanfile_test_support.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

constexpr char kHead[] = "[1,2,{\"progname\":\"test\"},\n[{\"name\":\"/srv\"},\n";

scanfile::ReadLimits test_limit(std::uint64_t bytes) {
    return scanfile::ReadLimits{bytes, "a limit set for this test"};
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out.append(piece);
    }
    return out;
}

scanfile::LoadError error_in(const scanfile::LoadResult& result) {
    const auto* error = std::get_if<scanfile::LoadError>(&result);
    EXPECT_NE(error, nullptr) << "loaded";
    return error ? *error : scanfile::LoadError{"<loaded>"};
}

TEST(HostileInput, AnUnknownValueNestedWithoutEndIsRefusedInFixedMemory) {
    const std::string prefix = std::string(kHead) + "{\"name\":\"a\",\"future\":";
    const std::string refused = "a value nests more than 65,536 levels deep";
    // Plain, and a zstd file of 300 KB that unpacks into 10 GB of '['.
    EXPECT_EQ(error_in(read_text(prefix + std::string(1 << 20, '['))).text(),
              "line 3, byte " + std::to_string(prefix.size() + 65537) + ": " + refused);
    EXPECT_EQ(error_in(read_text(zstd_bomb(prefix, '[', 80000))).reason, refused);

    // Deep but within the record: skipped, with every closer still checked against its opener.
    const std::string deep = repeated("{\"k\":[", 30000);
    std::string closers;
    for (int i = 0; i < 30000; ++i) {
        closers += "]}";
    }
    const std::string entry_end = ",\"asize\":5}]]";
    EXPECT_EQ(loaded(read_text(prefix + deep + "1" + closers + entry_end)).root().total_bytes(), 5u);
    std::string mismatched = closers;
    mismatched[20001] = ']';  // a '}' expected there
    EXPECT_NE(
        error_in(read_text(prefix + deep + "1" + mismatched + entry_end)).reason.find("expected ',' or '}'"),
        std::string::npos);
}

TEST(HostileInput, FoldersNestedOrListedWithoutEndStopAtTheMemoryLimit) {
    const std::string chain = std::string(kHead) + repeated("[{\"name\":\"a\"},\n", 200000);
    const std::string flat = std::string(kHead) + repeated("{\"name\":\"a-file-of-many\"},\n", 200000);
    const std::string needs =
        "the file needs more memory than the 4.0 MiB allowed for reading one "
        "(a limit set for this test)";
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {{"nested folders", chain},
                          {"nested folders, gzip", gzip(chain)},
                          {"nested folders, zstd", zstd_stored(chain)},
                          {"one folder of many files", flat},
                          {"one folder of many files, zstd", zstd_stored(flat)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const scanfile::LoadError error = error_in(read_text(c.bytes, test_limit(4 << 20)));
        EXPECT_EQ(error.reason, needs);
        EXPECT_TRUE(error.at_position);
        EXPECT_GT(error.line, 1000u) << "stopped before it had used the room it has";
    }

    // The same shapes, closed and smaller, read within the same limit.
    const std::string small_chain = std::string(kHead) +
                                    repeated("[{\"name\":\"d\"},{\"name\":\"f\"},\n", 2000) +
                                    "{\"name\":\"g\"}" + std::string(2000, ']') + "]]";
    EXPECT_EQ(loaded(read_text(small_chain, test_limit(4 << 20))).entries, 4002u);
    const std::string small_flat =
        std::string(kHead) + repeated("{\"name\":\"f\"},", 9999) + "{\"name\":\"g\"}]]";
    EXPECT_EQ(loaded(read_text(zstd_stored(small_flat), test_limit(4 << 20))).entries, 10001u);
}

TEST(HostileInput, CancelEndsTheReadOfASmallFileThatUnpacksWithoutEnd) {
    // Enough entries for the counter to move (then the read has started), then one string that
    // never ends: 3.5 GiB from the first 128 KB of the file, with no new read of the descriptor.
    const std::string prefix =
        std::string(kHead) + repeated("{\"name\":\"a\"},", 1100) + "{\"name\":\"x\",\"pad\":\"";
    TempTree folder;
    const std::string file = folder.path("bomb.json.zst");
    writeBytes(file, zstd_bomb(prefix, 'a', 28000));
    const scan::ScanControl control;
    auto reading = std::async(std::launch::async, [&] { return scanfile::read_export_file(file, control); });
    while (control.entries_scanned() == 0 &&
           reading.wait_for(std::chrono::milliseconds(1)) == std::future_status::timeout) {
    }
    control.cancel();
    // The promise is a tenth of a second; far more here only guards against a hang.
    const bool ended = reading.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the cancellation was not seen while unpacking";
    EXPECT_TRUE(error_in(reading.get()).cancelled);
}

TEST(HostileInput, OnlyRegularFilesAreOpenedAndAFifoNeverWaits) {
    TempTree folder;
    const std::string fifo = folder.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    folder.mkdir("folder");
    folder.symlink("fifo", "link-to-fifo");
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {{fifo, "it is a named pipe (FIFO), not a scan file"},
                          {folder.path("link-to-fifo"), "it is a named pipe (FIFO), not a scan file"},
                          {folder.path("folder"), "it is a folder, not a scan file"},
                          {"/dev/null", "it is a device, not a scan file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto reading = std::async(std::launch::async,
                                  [&] { return scanfile::read_export_file(c.path, scan::ScanControl()); });
        if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the open waits for a writer";
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));  // lets it go
        }
        const scanfile::LoadError error = error_in(reading.get());
        EXPECT_EQ(error.text(), c.reason);
        EXPECT_FALSE(error.cancelled);
    }
}

}  // namespace
}  // namespace plotmere::testing
