// The Trash provider against real folders: where items go, what the .trashinfo says, that
// the command-line Trash tools list and restore them exactly, and that every failure leaves the
// item and the Trash as they were.

#include "EntryActions/freedesktoptrash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "scratchmount.h"
#include "temp_tree.h"
#include "trashtools.h"

namespace {

namespace fs = std::filesystem;
using plotmere::testing::exists;
using plotmere::testing::readBytes;
using plotmere::testing::TempTree;
using plotmere::testing::writeBytes;

// Inverse of qs: turns a QString into file-name bytes, so paths are compared as the raw bytes on
// disk.
std::string q(const QString& text) {
    return QFile::encodeName(text).toStdString();
}
QString qs(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// The three lines of a .trashinfo file, checked for their exact shape: the header, Path= with
// only unreserved characters, "/" and %XX escapes, and DeletionDate=YYYY-MM-DDThh:mm:ss.
struct TrashInfo {
    std::string text;
    std::string path;
    bool wellFormed = false;
};

// Returns with wellFormed false and an empty path as soon as the header or the DeletionDate line
// is missing.
TrashInfo readTrashInfo(const std::string& file) {
    TrashInfo info{readBytes(file), {}, false};
    const std::string head = "[Trash Info]\nPath=";
    const auto dateAt = info.text.find("\nDeletionDate=");
    if (!info.text.starts_with(head) || dateAt == std::string::npos)
        return info;
    info.path = info.text.substr(head.size(), dateAt - head.size());
    // 14 is the length of "\nDeletionDate=", so `date` begins right after the "=" and runs to the
    // end of the text.
    const std::string date = info.text.substr(dateAt + 14);
    // Each 'd' accepts any digit, and every other character must match exactly, including the
    // closing newline. A missing newline or any trailing text changes the size, so the check
    // fails.
    const std::string dateShape = "dddd-dd-ddTdd:dd:dd\n";
    bool dateOk = date.size() == dateShape.size();
    for (std::size_t i = 0; dateOk && i < date.size(); ++i) {
        dateOk = dateShape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(date[i])) != 0
                                     : date[i] == dateShape[i];
    }
    // Every path character must be a letter, a digit, one of "-_.~/" or "%". An unescaped space,
    // "#", newline or non-ASCII byte therefore fails. Whether each "%" is followed by two hex
    // digits is not checked.
    bool pathOk = !info.path.empty();
    for (const char ch : info.path) {
        pathOk = pathOk && (std::isalnum(static_cast<unsigned char>(ch)) != 0 ||
                            std::string_view("-_.~/%").find(ch) != std::string_view::npos);
    }
    info.wellFormed = dateOk && pathOk;
    return info;
}

// A folder that does not exist counts as empty, instead of letting directory_iterator throw.
std::size_t entriesIn(const std::string& folder) {
    if (!exists(folder))
        return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A throw-away home whose data folder does not exist yet: the provider must create it (with
// the Trash) rather than put anything elsewhere.
class TrashHome : public ::testing::Test {
protected:
    void SetUp() override {
        // Only home is created; .local/share and the Trash inside it are left for the provider to
        // make.
        home = tree.mkdir("home");
        dataHome = home + "/.local/share";
        trashFolder = dataHome + "/Trash";
        work = tree.mkdir("work");
    }

    FreedesktopTrash provider() const {
        // A new provider is built on each call from dataHome and the real uid, so no state carries
        // over between moves except what is on disk.
        return FreedesktopTrash({QByteArray::fromStdString(dataHome), ::getuid()});
    }

    ToolRun list() const {
        // Both tool runs get this test's home and data folder, so they read the same Trash the
        // provider wrote to.
        return runTrashTool(QStringLiteral("trash-list"), {}, QByteArray::fromStdString(home),
                            QByteArray::fromStdString(dataHome));
    }
    ToolRun restore(const std::string& original) const {
        return runTrashTool(QStringLiteral("trash-restore"), {qs(original)}, QByteArray::fromStdString(home),
                            QByteArray::fromStdString(dataHome), "0\n");
    }

    TempTree tree;
    std::string home;
    std::string dataHome;
    std::string trashFolder;
    std::string work;
};

struct NameCase {
    const char* label;
    const char* name;
    bool folder;
};

// Each NameCase value becomes its own test instance, named by its label through the generator
// passed in the instantiation below.
class TrashRoundTrip : public TrashHome, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TrashRoundTrip, homeTrashIsListedAndRestoredExactly) {
    const NameCase& c = GetParam();
    const std::string item = work + "/" + c.name;
    // The content ends in the bytes 0x01 and 0xff, so the round trip must keep raw bytes, not just
    // text.
    const std::string content = std::string("content of ") + c.name + "\n\x01\xff";
    if (c.folder) {
        fs::create_directory(item);
        writeBytes(item + "/inner file", content);
    } else {
        writeBytes(item, content);
    }

    const auto moved = provider().moveToTrash(qs(item));
    ASSERT_TRUE(moved.ok()) << q(moved.error().description());
    const std::string trashed = q(moved.value());
    // The item keeps its own name under files/ when no entry by that name is there yet.
    EXPECT_EQ(trashed, trashFolder + "/files/" + c.name);
    EXPECT_FALSE(exists(item));
    EXPECT_TRUE(exists(trashed));
    // Masking with perms::all drops the type bits, so the comparison is exactly mode 0700. This
    // holds both for the Trash and for the data folder the provider had to create on the way.
    EXPECT_EQ(fs::status(trashFolder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(dataHome).permissions() & fs::perms::all, fs::perms::owner_all);

    const TrashInfo info = readTrashInfo(trashFolder + "/info/" + c.name + ".trashinfo");
    ASSERT_TRUE(info.wellFormed) << info.text;
    // Decoding Path= must give back the full original path, so the home Trash records absolute
    // paths.
    EXPECT_EQ(QByteArray::fromPercentEncoding(QByteArray::fromStdString(info.path)).toStdString(), item);

    if (!trashToolsInstalled())
        GTEST_SKIP() << "trash-cli is not installed; the provider's own checks passed";
    const ToolRun listed = list();
    EXPECT_EQ(listed.exitCode, 0);
    // Searching with a leading space requires the whole absolute path to appear, not just a tail
    // of a longer one.
    EXPECT_NE(listed.output.toStdString().find(" " + item), std::string::npos) << listed.output.toStdString();

    const ToolRun restored = restore(item);
    EXPECT_EQ(restored.exitCode, 0) << restored.output.toStdString();
    ASSERT_TRUE(exists(item)) << restored.output.toStdString();
    EXPECT_EQ(readBytes(c.folder ? item + "/inner file" : item), content);
    // Both files/ and info/ end up empty, so restoring also removes the .trashinfo.
    EXPECT_EQ(entriesIn(trashFolder + "/files"), 0u);
    EXPECT_EQ(entriesIn(trashFolder + "/info"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Names, TrashRoundTrip,
                         ::testing::Values(NameCase{"plain", "plain.txt", false},
                                           NameCase{"spaces", "with some spaces.txt", false},
                                           NameCase{"percentAndHash", "100%41 a#b.txt", false},
                                           NameCase{"nonAscii", "Größe – ünïcødé ✓.txt", false},
                                           NameCase{"newline", "line\nbreak.txt", false},
                                           NameCase{"folder", "folder %20 #1 ✓", true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST_F(TrashHome, sameNameTwiceKeepsBothRestorable) {
    // The same path is trashed twice with different contents. The second move must get another
    // name in files/ instead of overwriting the first, and each move keeps its own .trashinfo, so
    // info/ holds two.
    const std::string item = work + "/twice.txt";
    writeBytes(item, "first");
    const auto first = provider().moveToTrash(qs(item));
    writeBytes(item, "second");
    const auto second = provider().moveToTrash(qs(item));
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(first.value(), second.value());
    EXPECT_EQ(readBytes(q(first.value())), "first");
    EXPECT_EQ(readBytes(q(second.value())), "second");
    EXPECT_EQ(entriesIn(trashFolder + "/info"), 2u);
}

// Trashing a link moves the link itself; the folder it points at and the file inside stay
// untouched.
TEST_F(TrashHome, symbolicLinkMovesAloneAndItsDestinationStays) {
    const std::string destination = tree.mkdir("work/destination");
    writeBytes(destination + "/kept.txt", "kept");
    const std::string link = tree.symlink(destination, "work/link");

    const auto moved = provider().moveToTrash(qs(link));
    ASSERT_TRUE(moved.ok()) << q(moved.error().description());
    EXPECT_TRUE(fs::is_symlink(q(moved.value())));
    EXPECT_FALSE(exists(link));
    EXPECT_EQ(readBytes(destination + "/kept.txt"), "kept");
}

TEST_F(TrashHome, failedMoveRemovesItsTrashInfoAndKeepsTheItem) {
    // The home folder holds the Trash itself, so it cannot be renamed into it.
    const auto moved = provider().moveToTrash(qs(home));
    ASSERT_FALSE(moved.ok());
    // The message names the item in curly quotes, followed by the system's reason; only the prefix
    // is compared.
    EXPECT_TRUE(moved.error().description().startsWith(QStringLiteral("Could not move “home” to Trash: ")));
    // The Trash created before the rename failed is kept, but no .trashinfo may remain for the
    // failed move.
    EXPECT_TRUE(exists(trashFolder));
    EXPECT_EQ(entriesIn(trashFolder + "/info"), 0u);
}

TEST_F(TrashHome, missingItemFailsWithTheSystemsReason) {
    const auto moved = provider().moveToTrash(qs(work + "/gone.txt"));
    ASSERT_FALSE(moved.ok());
    // The reason is the system's text for a missing file, with a full stop added.
    EXPECT_EQ(moved.error().description(),
              QStringLiteral("Could not move “gone.txt” to Trash: No such file or directory."));
}

// Items on another file system go to the Trash at the top of their own mount, with paths
// relative to it, and are still listed and restored with their full original path.
class MountedTrash : public TrashHome {
protected:
    void SetUp() override {
        TrashHome::SetUp();
        volume = tree.mkdir("volume");
        mount = mountVolume();
        // failure() carries the reason the scratch mount could not be made, and that reason
        // becomes the skip message.
        if (!mount->mounted())
            GTEST_SKIP() << mount->failure();
        // The per-user Trash at the top of a volume is named .Trash- followed by the numeric uid.
        userTrash = volume + "/.Trash-" + std::to_string(::getuid());
    }
    // Unmounts in TearDown, before the fixture's tree is destroyed.
    void TearDown() override { mount.reset(); }
    // A fresh tmpfs: another device than the home Trash's.
    virtual std::unique_ptr<ScratchMount> mountVolume() { return std::make_unique<ScratchMount>(volume); }

    // Trashes "sub dir/<name>" of the volume: it must land in the volume's own .Trash-$uid,
    // never in the home Trash, with `infoPath` (relative to the volume) in its .trashinfo, and
    // the Trash tools must list it with its full path and restore it exactly.
    void roundTrip(const std::string& name, const std::string& infoPath) {
        fs::create_directory(volume + "/sub dir");
        const std::string item = volume + "/sub dir/" + name;
        writeBytes(item, "on the volume");

        const auto moved = provider().moveToTrash(qs(item));
        ASSERT_TRUE(moved.ok()) << q(moved.error().description());
        EXPECT_EQ(q(moved.value()), userTrash + "/files/" + name);
        EXPECT_FALSE(exists(item));
        EXPECT_EQ(fs::status(userTrash).permissions() & fs::perms::all, fs::perms::owner_all);
        // The home Trash folder must not even be created.
        EXPECT_FALSE(exists(trashFolder)) << "nothing may go to the home Trash from another mount";
        const TrashInfo info = readTrashInfo(userTrash + "/info/" + name + ".trashinfo");
        EXPECT_TRUE(info.wellFormed) << info.text;
        // infoPath is compared raw, still percent-encoded, and relative to the top of the volume,
        // with no leading slash.
        EXPECT_EQ(info.path, infoPath);

        if (!trashToolsInstalled())
            GTEST_SKIP() << "trash-cli is not installed; the provider's own checks passed";
        const ToolRun listed = list();
        EXPECT_NE(listed.output.toStdString().find(" " + item), std::string::npos)
            << listed.output.toStdString();
        const ToolRun restored = restore(item);
        ASSERT_TRUE(exists(item)) << restored.output.toStdString();
        EXPECT_EQ(readBytes(item), "on the volume");
        EXPECT_EQ(entriesIn(userTrash + "/files"), 0u);
    }

    std::string volume;
    std::string userTrash;
    std::unique_ptr<ScratchMount> mount;
};

TEST_F(MountedTrash, topDirectoryTrashIsListedAndRestoredExactly) {
    // Worked case: "sub dir" becomes sub%20dir, "%" becomes %25, spaces %20, "#" %23, the newline
    // %0A, and "Ü" its UTF-8 bytes %C3%9C.
    roundTrip("100%41 a#b\nÜ.txt", "sub%20dir/100%2541%20a%23b%0A%C3%9C.txt");
}

TEST_F(MountedTrash, stickySharedTrashIsUsedPerUser) {
    fs::create_directory(volume + "/.Trash");
    ::chmod((volume + "/.Trash").c_str(), 01777);
    const std::string item = volume + "/shared.txt";
    writeBytes(item, "x");

    const auto moved = provider().moveToTrash(qs(item));
    ASSERT_TRUE(moved.ok()) << q(moved.error().description());
    EXPECT_EQ(q(moved.value()), volume + "/.Trash/" + std::to_string(::getuid()) + "/files/shared.txt");
    EXPECT_FALSE(exists(userTrash));
}

TEST_F(MountedTrash, sharedTrashWithoutStickyBitIsIgnored) {
    fs::create_directory(volume + "/.Trash");
    ::chmod((volume + "/.Trash").c_str(), 0777);
    const std::string item = volume + "/loose.txt";
    writeBytes(item, "x");

    const auto moved = provider().moveToTrash(qs(item));
    ASSERT_TRUE(moved.ok()) << q(moved.error().description());
    EXPECT_EQ(q(moved.value()), userTrash + "/files/loose.txt");
    EXPECT_EQ(entriesIn(volume + "/.Trash"), 0u);
}

TEST_F(MountedTrash, unusableTrashFolderKeepsTheItem) {
    // A planted link must never redirect trashed items; a plain file is no Trash either.
    for (const bool asLink : {true, false}) {
        SCOPED_TRACE(asLink ? "link" : "file");
        if (asLink) {
            fs::create_directory(volume + "/elsewhere");
            // The link points at a real folder on the same volume, so following it would work; the
            // folder staying empty shows the link was not followed.
            fs::create_directory_symlink(volume + "/elsewhere", userTrash);
        } else {
            writeBytes(userTrash, "not a folder");
        }
        const std::string item = volume + "/stays.txt";
        writeBytes(item, "stays");

        const auto moved = provider().moveToTrash(qs(item));
        ASSERT_FALSE(moved.ok());
        EXPECT_EQ(moved.error().description(),
                  QStringLiteral(
                      "Could not move “stays.txt” to Trash: there is no usable Trash folder on its volume."));
        EXPECT_EQ(readBytes(item), "stays");
        if (asLink) {
            EXPECT_EQ(entriesIn(volume + "/elsewhere"), 0u);
        }
        // Removes the link or file, so the next pass starts with the volume top as before.
        fs::remove(userTrash);
    }
}

TEST_F(MountedTrash, readOnlyFileSystemKeepsTheItem) {
    const std::string item = volume + "/frozen.txt";
    writeBytes(item, "frozen");
    // The volume is made read-only after the item is written, so any attempt to create or fill a
    // Trash on it fails.
    ASSERT_TRUE(mount->makeReadOnly());

    const auto moved = provider().moveToTrash(qs(item));
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(moved.error().description(),
              QStringLiteral("Could not move “frozen.txt” to Trash: Read-only file system."));
    EXPECT_EQ(readBytes(item), "frozen");
    // The move must not fall back to the home Trash either.
    EXPECT_FALSE(exists(trashFolder));
}

// An item under a bind mount of the home Trash's own file system: the same device, but another
// mount, which no rename can leave. It goes to the Trash at the top of the bind mount and is
// listed and restored from there.
class BoundTrash : public MountedTrash {
protected:
    std::unique_ptr<ScratchMount> mountVolume() override {
        // The two-argument form mounts a fresh folder of the same temporary tree onto volume; the
        // test below asserts that the device is the same as home's.
        return std::make_unique<ScratchMount>(tree.mkdir("source"), volume);
    }
};

TEST_F(BoundTrash, itemGoesToTheBindMountsOwnTrashAndComesBack) {
    struct stat volumeStat {};
    struct stat homeStat {};
    ASSERT_EQ(::stat(volume.c_str(), &volumeStat), 0);
    ASSERT_EQ(::stat(home.c_str(), &homeStat), 0);
    // An equal st_dev means the same file system, so only the mount boundary forces the use of the
    // bind mount's own Trash.
    ASSERT_EQ(volumeStat.st_dev, homeStat.st_dev) << "the bind mount must show the home Trash's device";
    roundTrip("bound item.txt", "sub%20dir/bound%20item.txt");
}

}  // namespace
