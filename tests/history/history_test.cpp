// The history folder on disk: records are private zstd exports in one subfolder per root,
// listed newest first, pruned per root and by size, forgotten without touching anything else;
// damaged, unreadable and newer folders are named in the issues and never misread.

#include "plotmere/history/history.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <variant>

#include "plotmere/scan/tree_builder.h"
#include "plotmere/scanfile/export_reader.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

// A small scanned-looking tree below `root` with one file of `bytes`.
scan::Tree tree_of(const std::string& root, std::uint64_t bytes) {
    scan::TreeBuilder builder;
    const scan::MutableNode top = builder.add_root(root);
    top.set_entry_type(scan::EntryType::Dir);
    const std::vector<std::string_view> names = {"file"};
    const scan::MutableChildren kids = builder.add_children(top, names);
    kids[0].set_own_size(bytes, (bytes + 511) / 512);
    top.set_totals(bytes, (bytes + 511) / 512, bytes, (bytes + 511) / 512);
    return std::move(builder).finish();
}

history::SaveOutcome save(const std::string& dir, const std::string& root, std::int64_t when,
                          std::uint32_t keep = 10, std::uint64_t max_bytes = 0, std::uint64_t bytes = 1000) {
    history::SaveOptions options;
    options.timestamp = when;
    options.progver = "test";
    options.keep_per_root = keep;
    options.max_bytes = max_bytes;
    const scan::Tree tree = tree_of(root, bytes);
    return history::save_record(dir, tree.root(), options, scan::ScanControl());
}

std::vector<std::int64_t> timestamps(const history::Listing& listing) {
    std::vector<std::int64_t> out;
    for (const history::Record& record : listing.records) {
        out.push_back(record.timestamp);
    }
    return out;
}

unsigned mode_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

bool mentions(const std::vector<std::string>& issues, const std::string& text) {
    return std::any_of(issues.begin(), issues.end(),
                       [&](const std::string& issue) { return issue.find(text) != std::string::npos; });
}

TEST(History, SavesPrivateRecordsThatReadBackAndListsThemNewestFirst) {
    TempTree temp;
    const std::string dir = temp.path("data/plotmere/history");  // parents made too
    const std::string root =
        "/srv/b\xff"
        "d name";  // any bytes
    for (const std::int64_t when : {1000, 3000, 2000}) {
        const history::SaveOutcome outcome = save(dir, root, when);
        ASSERT_FALSE(outcome.error) << *outcome.error;
        EXPECT_TRUE(outcome.issues.empty());
    }
    ASSERT_FALSE(save(dir, "/other", 1500).error);

    const history::Listing listing = history::list_records(dir, root);
    EXPECT_TRUE(listing.issues.empty());
    EXPECT_EQ(timestamps(listing), (std::vector<std::int64_t>{3000, 2000, 1000}));
    for (const history::Record& record : listing.records) {
        EXPECT_EQ(record.root_path, root);
        EXPECT_EQ(mode_of(record.path), 0600u);
        EXPECT_EQ(record.bytes, readBytes(record.path).size());
        const scanfile::LoadResult loaded = scanfile::read_export_file(record.path, scan::ScanControl());
        ASSERT_TRUE(std::holds_alternative<scanfile::LoadedScan>(loaded));
        const scanfile::LoadedScan& scan = std::get<scanfile::LoadedScan>(loaded);
        EXPECT_EQ(scan.report.root().name(), root);
        EXPECT_EQ(scan.report.root().total_bytes(), 1000u);
        EXPECT_EQ(scan.timestamp, record.timestamp);
        const std::string folder = record.path.substr(0, record.path.rfind('/'));
        EXPECT_EQ(mode_of(folder), 0700u);
    }
    EXPECT_EQ(mode_of(dir), 0700u);

    const history::Usage usage = history::usage(dir);
    EXPECT_EQ(usage.records, 4u);
    EXPECT_EQ(usage.roots, 2u);
    EXPECT_TRUE(usage.issues.empty());
    std::uint64_t record_bytes = 0;
    for (const history::Record& record : listing.records) {
        record_bytes += record.bytes;
    }
    EXPECT_GT(usage.bytes, record_bytes);  // the other root's record, root files and marker too

    // Two saves within one second both stay.
    ASSERT_FALSE(save(dir, root, 3000).error);
    EXPECT_EQ(timestamps(history::list_records(dir, root)),
              (std::vector<std::int64_t>{3000, 3000, 2000, 1000}));
    EXPECT_TRUE(history::list_records(temp.path("nowhere"), root).records.empty());
}

TEST(History, KeepsTheNewestPerRootAndDropsTheOldestOfAnyRootBeyondTheCap) {
    TempTree temp;
    const std::string dir = temp.path("history");
    for (std::int64_t when = 1; when <= 12; ++when) {
        ASSERT_FALSE(save(dir, "/a", when, 10).error);
    }
    const history::Listing kept = history::list_records(dir, "/a");
    ASSERT_EQ(kept.records.size(), 10u);
    EXPECT_EQ(kept.records.back().timestamp, 3);

    // A cap of what is there now: a save of another root pushes out the oldest records,
    // whichever root they belong to.
    const std::uint64_t now = history::usage(dir).bytes;
    ASSERT_FALSE(save(dir, "/b", 100, 10, now).error);
    EXPECT_LE(history::usage(dir).bytes, now);
    EXPECT_EQ(history::list_records(dir, "/b").records.size(), 1u);
    const history::Listing pruned = history::list_records(dir, "/a");
    EXPECT_LT(pruned.records.size(), 10u);
    EXPECT_EQ(pruned.records.front().timestamp, 12);
    EXPECT_GT(pruned.records.back().timestamp, 3);

    // The record just written stays even when it alone is over the cap.
    const history::SaveOutcome alone = save(dir, "/c", 200, 10, 1);
    ASSERT_FALSE(alone.error);
    EXPECT_TRUE(exists(alone.path));
    const history::Usage last = history::usage(dir);
    EXPECT_EQ(last.records, 1u);
    EXPECT_EQ(last.roots, 1u);
}

TEST(History, ForgetRemovesOnlyWhatTheHistoryMade) {
    TempTree temp;
    const std::string dir = temp.path("history");
    ASSERT_FALSE(save(dir, "/a", 1).error);
    ASSERT_FALSE(save(dir, "/a", 2).error);
    const history::SaveOutcome b = save(dir, "/b", 3);
    ASSERT_FALSE(b.error);
    const std::string b_folder = b.path.substr(0, b.path.rfind('/'));
    writeBytes(b_folder + "/notes.txt", "mine");
    writeBytes(dir + "/readme", "mine too");

    const history::Forgotten forgotten = history::forget(dir);
    EXPECT_EQ(forgotten.removed, 3u);
    EXPECT_TRUE(mentions(forgotten.issues, "notes.txt"));
    EXPECT_TRUE(exists(b_folder + "/notes.txt"));
    EXPECT_TRUE(exists(dir + "/readme"));
    EXPECT_TRUE(exists(dir));
    const history::Usage usage = history::usage(dir);
    EXPECT_EQ(usage.records, 0u);
    // The marker stays while a subfolder does, and goes with the last one.
    EXPECT_TRUE(exists(dir + "/format"));
    ::unlink((b_folder + "/notes.txt").c_str());
    EXPECT_EQ(history::forget(dir).removed_files,
              (std::vector<std::string>{b_folder + "/root", b_folder, dir + "/format"}));
    EXPECT_TRUE(exists(dir + "/readme"));
}

TEST(History, DamagedUnreadableAndNewerFoldersAreNamedAndNeverMisread) {
    TempTree temp;
    const std::string dir = temp.path("history");
    const history::SaveOutcome good = save(dir, "/a", 10);
    ASSERT_FALSE(good.error);
    const std::string folder = good.path.substr(0, good.path.rfind('/'));

    // A record that is not a zstd stream is skipped and named.
    writeBytes(folder + "/scan-20-1.zst", "not a record");
    history::Listing listing = history::list_records(dir, "/a");
    EXPECT_EQ(timestamps(listing), (std::vector<std::int64_t>{10}));
    EXPECT_TRUE(mentions(listing.issues, "scan-20-1.zst"));

    // A subfolder with this root's name that holds another root (a hash collision, or a hand
    // edit) is never read as this root's; saves go to the next name.
    const std::string other = temp.path("history2");
    ASSERT_FALSE(save(other, "/a", 1).error);
    const std::string other_folder = history::list_records(other, "/a").records.at(0).path;
    writeBytes(other_folder.substr(0, other_folder.rfind('/')) + "/root", "/not-a");
    EXPECT_TRUE(history::list_records(other, "/a").records.empty());
    const history::SaveOutcome next = save(other, "/a", 2);
    ASSERT_FALSE(next.error);
    EXPECT_NE(next.path.find("-2/scan-2-1.zst"), std::string::npos) << next.path;
    EXPECT_EQ(timestamps(history::list_records(other, "/a")), (std::vector<std::int64_t>{2}));

    // A folder of a newer version is neither read, written nor forgotten.
    writeBytes(dir + "/format", "2\n");
    listing = history::list_records(dir, "/a");
    EXPECT_TRUE(listing.records.empty());
    EXPECT_TRUE(mentions(listing.issues, "newer version"));
    const history::SaveOutcome refused = save(dir, "/a", 30);
    ASSERT_TRUE(refused.error);
    EXPECT_NE(refused.error->find("newer version"), std::string::npos);
    EXPECT_EQ(history::forget(dir).removed, 0u);
    EXPECT_TRUE(exists(good.path));
    EXPECT_EQ(history::usage(dir).records, 0u);

    // An unreadable folder is named, not a crash (root reads everything: skip there).
    if (::geteuid() != 0) {
        writeBytes(dir + "/format", "1\n");
        temp.chmod("history", 0);
        EXPECT_FALSE(history::usage(dir).issues.empty());
        EXPECT_FALSE(history::list_records(dir, "/a").issues.empty());
        EXPECT_TRUE(save(dir, "/a", 40).error);
        temp.chmod("history", 0700);
    }
}

}  // namespace
}  // namespace plotmere::testing
