// Moving to the Trash checks and acts on the same descriptors: whatever takes the place of an
// ancestor or of the item after the check is refused and left alone, and a program swapping
// names as fast as it can never gets anything from outside the scanned folder moved.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "EntryActions/freedesktoptrash.h"
#include "EntryActions/helditem.h"
#include "EntryActions/nativefileactions.h"
#include "EntryActions/uniquefd.h"
#include "actiontargetfixture.h"
#include "temp_tree.h"
#include "treesnapshot.h"

namespace {

namespace fs = std::filesystem;
using plotmere::testing::readBytes;
using plotmere::testing::TempTree;
using plotmere::testing::writeBytes;

std::string written(const std::string& path, const std::string& bytes) {
    writeBytes(path, bytes);
    return path;
}

QString qs(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// root/dir/item.txt as scanned, and a look-alike outside/dir/item.txt beside the root; the
// current user's Trash lives in home/ of the same tree.
struct Disk {
    Disk() { qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome)); }
    ~Disk() { qputenv("XDG_DATA_HOME", savedDataHome); }

    FreedesktopTrash provider() const {
        return FreedesktopTrash({QByteArray::fromStdString(dataHome), ::getuid()});
    }

    TempTree tree;
    std::string root = tree.mkdir("root");
    std::string dir = tree.mkdir("root/dir");
    std::string item = written(tree.path("root/dir/item.txt"), "inside");
    std::string outside = tree.mkdir("outside");
    std::string lookalike = tree.mkdir("outside/dir");
    std::string outsideItem = written(tree.path("outside/dir/item.txt"), "outside");
    std::string dataHome = tree.path("home/.local/share");
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    ActionTarget target = scannedTarget(root, {"dir", "item.txt"});
    QString canonicalRoot = NativeFileActions::canonicalRootPath(qs(root));
};

struct SwapCase {
    const char* what;
    std::function<void(Disk&)> swap;
    std::function<std::string(const Disk&)> differs;  // the node the refusal names
};

const std::vector<SwapCase>& swapCases() {
    static const std::vector<SwapCase> cases = {
        {"an ancestor swapped for a link to a look-alike",
         [](Disk& d) {
             fs::rename(d.dir, d.root + "/dir.away");
             fs::create_directory_symlink(d.lookalike, d.dir);
         },
         [](const Disk& d) { return d.dir; }},
        {"an ancestor swapped for the look-alike itself",
         [](Disk& d) {
             fs::rename(d.dir, d.root + "/dir.away");
             fs::rename(d.lookalike, d.dir);
         },
         [](const Disk& d) { return d.dir; }},
        {"the item swapped for a look-alike file",
         [](Disk& d) {
             fs::rename(d.item, d.dir + "/item.away");
             fs::rename(d.outsideItem, d.item);
         },
         [](const Disk& d) { return d.item; }},
        {"the item swapped for a link to the outside file",
         [](Disk& d) {
             fs::rename(d.item, d.dir + "/item.away");
             fs::create_symlink(d.outsideItem, d.item);
         },
         [](const Disk& d) { return d.item; }},
    };
    return cases;
}

// The two places a swap can fall: after the validation that precedes the move, and inside the
// move, between holding the item and renaming it.
struct Seam {
    const char* what;
    std::function<ActionResult<QString>(Disk&, const std::function<void()>& swap)> move;
};

const std::vector<Seam>& seams() {
    static const std::vector<Seam> all = {
        {"after validation",
         [](Disk& d, const std::function<void()>& swap) -> ActionResult<QString> {
             const auto valid = NativeFileActions::validate(d.target, d.canonicalRoot, true);
             EXPECT_TRUE(valid.ok());
             swap();
             const auto moved = NativeFileActions::trash(d.target, d.canonicalRoot);
             if (!moved)
                 return moved.error();
             return moved.value().toLocalFile();
         }},
        {"between hold and rename",
         [](Disk& d, const std::function<void()>& swap) -> ActionResult<QString> {
             const auto held = HeldItem::hold(d.target, d.canonicalRoot, true);
             EXPECT_TRUE(held.ok());
             if (!held)
                 return held.error();
             swap();
             return d.provider().moveToTrash(held.value());
         }},
    };
    return all;
}

TEST(CheckedMove, aSwapAfterTheCheckIsRefusedAndNothingMoves) {
    for (const Seam& seam : seams()) {
        for (const SwapCase& swap : swapCases()) {
            SCOPED_TRACE(std::string(swap.what) + ", " + seam.what);
            Disk disk;
            TreeSnapshot afterSwap;
            const auto moved = seam.move(disk, [&] {
                swap.swap(disk);
                afterSwap = snapshotOf(disk.tree.root());
            });
            ASSERT_FALSE(moved.ok()) << "moved " << moved.value().toStdString();
            EXPECT_EQ(moved.error().fileError(), FileActionError::changed(qs(swap.differs(disk))));
            EXPECT_EQ(snapshotOf(disk.tree.root()), afterSwap) << "the scanned tree, the outside tree "
                                                                  "and the Trash stay byte-identical";
        }
    }
}

TEST(CheckedMove, anUnchangedItemMovesThroughTheHeldFolder) {
    Disk disk;
    const auto moved = NativeFileActions::trash(disk.target, disk.canonicalRoot);
    ASSERT_TRUE(moved.ok()) << moved.error().description().toStdString();
    EXPECT_EQ(moved.value().toLocalFile(), qs(disk.dataHome + "/Trash/files/item.txt"));
    EXPECT_EQ(readBytes(disk.dataHome + "/Trash/files/item.txt"), "inside");
    EXPECT_EQ(readBytes(disk.outsideItem), "outside");
}

// A second thread exchanges a name of the chain with a link to the look-alike, atomically and
// without pause, while the item is moved again and again (and put back after each success).
// However the two interleave, a move either takes the scanned item or is refused as changed.
TEST(CheckedMove, aRacingSwapperNeverGetsAnythingElseMoved) {
    constexpr int rounds = 300;
    for (const bool ancestor : {true, false}) {
        SCOPED_TRACE(ancestor ? "racing an ancestor" : "racing the item");
        Disk disk;
        const std::string swapped = ancestor ? disk.dir : disk.item;
        const std::string partner = ancestor ? disk.root + "/dir.swap" : disk.dir + "/item.swap";
        fs::create_symlink(ancestor ? disk.lookalike : disk.outsideItem, partner);
        const TreeSnapshot outsideBefore = snapshotOf(disk.outside);
        const UniqueFd realFolder(::open(disk.dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(realFolder.valid());

        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop.load(std::memory_order_relaxed))
                ::renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, partner.c_str(), RENAME_EXCHANGE);
        });
        int wrong = 0;
        int refusedOtherwise = 0;
        for (int round = 0; round < rounds; ++round) {
            const auto moved = NativeFileActions::trash(disk.target, disk.canonicalRoot);
            if (!moved) {
                const auto refusal = moved.error().fileError();
                refusedOtherwise += !refusal || refusal->kind() != FileActionError::Kind::changed;
                continue;
            }
            const std::string inTrash = QFile::encodeName(moved.value().toLocalFile()).toStdString();
            struct stat st {};
            wrong +=
                ::lstat(inTrash.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || readBytes(inTrash) != "inside";
            // Back into the real folder, wherever the swapper has left its name.
            ::renameat(AT_FDCWD, inTrash.c_str(), realFolder.get(), "item.txt");
            fs::remove(disk.dataHome + "/Trash/info/" + fs::path(inTrash).filename().string() + ".trashinfo");
        }
        stop = true;
        swapper.join();
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(refusedOtherwise, 0);
        EXPECT_EQ(snapshotOf(disk.outside), outsideBefore);
    }
}

}  // namespace
