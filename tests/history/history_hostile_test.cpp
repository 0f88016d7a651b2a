// A history folder someone else could change: a link, a FIFO, a folder of another user or one
// others may write, a subfolder swapped for a link while forgetting. Nothing is read, written or
// removed there, the reason is said, and no file outside the history folder ever goes.

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "plotmere/history/history.h"
#include "plotmere/scan/tree_builder.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

// What a record starts with (the zstd frame magic), then anything.
const std::string kZstdLooking = std::string("\x28\xB5\x2F\xFD", 4) + "not really compressed";
constexpr uid_t kOtherUser = 65534;

history::SaveOutcome save(const std::string& dir, const std::string& root, std::int64_t when,
                          std::uint32_t keep = 10, std::uint64_t max_bytes = 0) {
    scan::TreeBuilder builder;
    const scan::MutableNode top = builder.add_root(root);
    top.set_entry_type(scan::EntryType::Dir);
    const scan::Tree tree = std::move(builder).finish();
    history::SaveOptions options;
    options.timestamp = when;
    options.progver = "test";
    options.keep_per_root = keep;
    options.max_bytes = max_bytes;
    return history::save_record(dir, tree.root(), options, scan::ScanControl());
}

// Files that look like a history's own: a marker, root files, records, and a note of the user.
std::vector<std::string> plant_lookalikes(TempTree& temp, const std::string& at) {
    temp.mkdir(at);
    temp.mkdir(at + "/photos");
    temp.mkdir(at + "/proj");
    std::vector<std::string> files = {temp.path(at + "/format"),
                                      temp.path(at + "/photos/root"),
                                      temp.path(at + "/photos/scan-5-5.zst"),
                                      temp.path(at + "/proj/root"),
                                      temp.path(at + "/proj/scan-1-1.zst"),
                                      temp.path(at + "/proj/notes.txt")};
    writeBytes(files[0], "1\n");
    writeBytes(files[1], "/photos");
    writeBytes(files[2], kZstdLooking);
    writeBytes(files[3], "/proj");
    writeBytes(files[4], kZstdLooking);
    writeBytes(files[5], "mine");
    return files;
}

std::size_t entries_in(const std::string& folder) {
    std::size_t count = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    while (const dirent* entry = ::readdir(dir)) {
        count += std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..";
    }
    ::closedir(dir);
    return count;
}

bool mentions(const std::vector<std::string>& issues, const std::string& text) {
    return std::any_of(issues.begin(), issues.end(),
                       [&](const std::string& issue) { return issue.find(text) != std::string::npos; });
}

TEST(HistoryHostile, AFolderThatCanBeChangedByAnotherIsNeitherReadWrittenNorForgotten) {
    struct Case {
        const char* what;
        const char* reason;
        bool needs_root;
    };
    const Case cases[] = {
        {"link", "is a symbolic link", false},
        {"fifo", "is not a folder", false},
        {"shared", "can be written by others", false},
        {"group", "can be written by others", false},
        {"other-owner", "belongs to another user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && ::geteuid() != 0) {
            continue;  // only root can give a folder to another user
        }
        TempTree temp;
        std::vector<std::string> outside;
        const std::string dir = temp.path("data/history");
        temp.mkdir("data");
        const std::string what = c.what;
        if (what == "link") {
            outside = plant_lookalikes(temp, "elsewhere");
            temp.symlink(temp.path("elsewhere"), "data/history");
        } else if (what == "fifo") {
            ASSERT_EQ(::mkfifo(dir.c_str(), 0600), 0);
        } else {
            outside = plant_lookalikes(temp, "data/history");
            temp.chmod("data/history", what == "group" ? 0770 : 0777);
            if (what == "other-owner") {
                ASSERT_EQ(::chown(dir.c_str(), kOtherUser, kOtherUser), 0);
            }
        }
        const std::size_t before = what == "link" ? entries_in(temp.path("elsewhere")) : entries_in(dir);

        const history::Forgotten forgotten = history::forget(dir);
        ASSERT_TRUE(forgotten.refused);
        EXPECT_NE(forgotten.refused->find(c.reason), std::string::npos) << *forgotten.refused;
        EXPECT_NE(forgotten.refused->find(dir), std::string::npos) << *forgotten.refused;
        EXPECT_EQ(forgotten.removed, 0u);
        EXPECT_TRUE(forgotten.removed_files.empty());

        const history::Usage usage = history::usage(dir);
        ASSERT_TRUE(usage.refused);
        EXPECT_NE(usage.refused->find(c.reason), std::string::npos);
        EXPECT_EQ(usage.records, 0u);
        const history::Listing listing = history::list_records(dir, "/proj");
        ASSERT_TRUE(listing.refused);
        EXPECT_TRUE(listing.records.empty());
        const history::SaveOutcome saved = save(dir, "/proj", 100, 1, 1);
        ASSERT_TRUE(saved.error);
        EXPECT_NE(saved.error->find(c.reason), std::string::npos) << *saved.error;

        for (const std::string& file : outside) {
            EXPECT_EQ(readBytes(file).empty(), false) << file;
        }
        EXPECT_EQ(what == "link" ? entries_in(temp.path("elsewhere")) : entries_in(dir), before);
        EXPECT_EQ(entries_in(temp.path("data")), 1u);
    }
}

TEST(HistoryHostile, ForgetSaysExactlyWhatItRemovedAndWhatItLeft) {
    TempTree temp;
    const std::string dir = temp.path("history");
    const history::SaveOutcome a = save(dir, "/a", 1);
    ASSERT_FALSE(a.error);
    const history::SaveOutcome b = save(dir, "/b", 2);
    ASSERT_FALSE(b.error);
    const std::string a_folder = a.path.substr(0, a.path.rfind('/'));
    const std::string b_folder = b.path.substr(0, b.path.rfind('/'));
    // In /b's folder: a record's name on something else, a temporary that is not one, and a
    // folder of the user's behind a link named like a root's folder.
    writeBytes(b_folder + "/scan-3-1.zst", "not a record");
    writeBytes(b_folder + "/.scan-abcdef", "not a temporary");
    const std::vector<std::string> behind_link = plant_lookalikes(temp, "mine");
    temp.symlink(temp.path("mine/proj"), "history/proj-0000000000000000");

    history::Forgotten forgotten = history::forget(dir);
    EXPECT_FALSE(forgotten.refused);
    EXPECT_EQ(forgotten.removed, 2u);
    std::vector<std::string> removed = forgotten.removed_files;
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected = {a.path, a_folder + "/root", a_folder, b.path};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (const char* left : {"scan-3-1.zst", ".scan-abcdef", "proj-0000000000000000"}) {
        EXPECT_TRUE(mentions(forgotten.issues, left)) << left;
    }
    EXPECT_TRUE(exists(b_folder + "/root"));
    EXPECT_TRUE(exists(b_folder + "/scan-3-1.zst"));
    EXPECT_TRUE(exists(dir + "/format"));  // the folder still holds past scans' files
    for (const std::string& file : behind_link) {
        EXPECT_TRUE(exists(file)) << file;
    }

    // A damaged marker is left and said to be left, never reported as skipped once it is gone.
    ::unlink((b_folder + "/scan-3-1.zst").c_str());
    ::unlink((b_folder + "/.scan-abcdef").c_str());
    ::unlink((dir + "/proj-0000000000000000").c_str());
    writeBytes(dir + "/format", "damaged");
    forgotten = history::forget(dir);
    EXPECT_EQ(forgotten.removed_files, (std::vector<std::string>{b_folder + "/root", b_folder}));
    ASSERT_EQ(forgotten.issues.size(), 1u);
    EXPECT_NE(forgotten.issues[0].find("format"), std::string::npos);
    EXPECT_EQ(forgotten.issues[0].find("Skipped"), std::string::npos) << forgotten.issues[0];
    EXPECT_TRUE(exists(dir + "/format"));
}

// Swaps two entries, each swap atomic, until stopped; then puts them back as they were.
class Swapper {
public:
    Swapper(std::string a, std::string b) : a_(std::move(a)), b_(std::move(b)), thread_([this] { run(); }) {}
    ~Swapper() { stop(); }
    Swapper(const Swapper&) = delete;
    Swapper& operator=(const Swapper&) = delete;

    // Waits until a few swaps happened, so what follows meets a folder that keeps changing.
    void swapping() const {
        while (swaps_.load() < 20) {
            std::this_thread::yield();
        }
    }

    void stop() {
        if (!thread_.joinable()) {
            return;
        }
        stop_ = true;
        thread_.join();
        if (swaps_.load() % 2 == 1) {
            ::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE);
        }
    }

private:
    void run() {
        while (!stop_) {
            if (::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0) {
                ++swaps_;
            }
        }
    }

    std::string a_, b_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> swaps_{0};
    std::thread thread_;
};

TEST(HistoryHostile, ASubfolderSwappedForALinkWhileForgettingLeavesTheLinksTargetAlone) {
    TempTree temp;
    const std::string dir = temp.mkdir("history");
    // The link's target holds files of the very names the root's folder holds, so any act
    // through the link would hit one.
    constexpr int kRecords = 20;
    std::vector<std::string> outside = plant_lookalikes(temp, "outside");
    for (int k = 1; k <= kRecords; ++k) {
        outside.push_back(temp.path("outside/proj/scan-" + std::to_string(k) + "-1.zst"));
        writeBytes(outside.back(), kZstdLooking);
    }
    temp.symlink(temp.path("outside/proj"), "swap");
    int rounds_with_removals = 0;
    int rounds_meeting_the_link = 0;
    for (int round = 0; round < 150; ++round) {
        // A root's folder as saves leave it, made by hand: saving writes through to the disk,
        // which would make the rounds slow.
        const std::string folder = dir + "/proj";
        ::mkdir(folder.c_str(), 0700);
        writeBytes(folder + "/root", "/proj");
        for (int k = 1; k <= kRecords; ++k) {
            writeBytes(folder + "/scan-" + std::to_string(k) + "-1.zst", kZstdLooking);
        }
        Swapper swapper(folder, temp.path("swap"));
        swapper.swapping();
        const history::Forgotten forgotten = history::forget(dir);
        swapper.stop();
        rounds_with_removals += forgotten.removed > 0;
        rounds_meeting_the_link += forgotten.removed == 0;
        for (const std::string& file : outside) {
            ASSERT_EQ(readBytes(file).empty(), false) << "round " << round << ": " << file;
        }
        for (const std::string& file : forgotten.removed_files) {
            ASSERT_EQ(file.rfind(dir + "/", 0), 0u) << file;
        }
    }
    std::printf("forget removed records in %d rounds and met the link in %d of 150\n", rounds_with_removals,
                rounds_meeting_the_link);
}

TEST(HistoryHostile, RecordsFromTheFutureArePrunedFirst) {
    TempTree temp;
    const std::string dir = temp.path("history");
    // A clock once set years ahead left a record dated then.
    ASSERT_FALSE(save(dir, "/a", 4'000'000'000).error);
    for (std::int64_t when = 1; when <= 3; ++when) {
        ASSERT_FALSE(save(dir, "/a", when, 3).error);
    }
    std::vector<std::int64_t> kept;
    for (const history::Record& record : history::list_records(dir, "/a").records) {
        kept.push_back(record.timestamp);
    }
    EXPECT_EQ(kept, (std::vector<std::int64_t>{3, 2, 1}));

    // By size too: the record from the future goes before any older one of another root.
    ASSERT_FALSE(save(dir, "/b", 4'000'000'000).error);
    const std::uint64_t b_bytes = history::list_records(dir, "/b").records.at(0).bytes;
    const std::uint64_t cap = history::usage(dir).bytes + b_bytes / 2;
    ASSERT_FALSE(save(dir, "/c", 10, 10, cap).error);
    EXPECT_TRUE(history::list_records(dir, "/b").records.empty());
    EXPECT_EQ(history::list_records(dir, "/a").records.size(), 3u);
}

// Runs `check` in a child process as a user who is not root (root reads every file); true when
// it held. The child gets the tree first.
template <typename Check>
bool as_ordinary_user(TempTree& temp, Check check) {
    if (::geteuid() == 0) {
        const auto give = [](const char* path, const struct stat*, int, struct FTW*) {
            return ::lchown(path, kOtherUser, kOtherUser);
        };
        if (::nftw(temp.root().c_str(), give, 16, FTW_PHYS) != 0) {
            return false;
        }
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)) {
            ::_exit(2);
        }
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (::geteuid() == 0) {
        const auto take = [](const char* path, const struct stat*, int, struct FTW*) {
            return ::lchown(path, 0, 0);
        };
        ::nftw(temp.root().c_str(), take, 16, FTW_PHYS);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(HistoryHostile, AnUnreadableRecordIsCalledUnreadableNotDamaged) {
    TempTree temp;
    const std::string dir = temp.path("history");
    const history::SaveOutcome saved = save(dir, "/a", 1);
    ASSERT_FALSE(saved.error);
    ASSERT_EQ(::chmod(saved.path.c_str(), 0), 0);
    const bool held = as_ordinary_user(temp, [&] {
        const history::Listing listing = history::list_records(dir, "/a");
        const history::Forgotten forgotten = history::forget(dir);
        return listing.records.empty() && listing.issues.size() == 1 &&
               listing.issues[0].find("Permission denied") != std::string::npos &&
               listing.issues[0].find("damaged") == std::string::npos && forgotten.removed == 0 &&
               mentions(forgotten.issues, "Permission denied") && !mentions(forgotten.issues, "damaged") &&
               exists(saved.path);
    });
    EXPECT_TRUE(held);
}

}  // namespace
}  // namespace plotmere::testing
