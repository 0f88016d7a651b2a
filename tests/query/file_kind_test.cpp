// Telling file kinds from names, as one table of cases.

#include "plotmere/query/file_kind.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "query_tree.h"

namespace plotmere::query {
namespace {

using enum FileKind;

// Extensions match regardless of case. A name that starts with a dot has no extension unless
// another dot follows, so .config.json is Code. A trailing numeric part is looked past to the
// extension before it, so messages.log.1 reads as log. With nothing usable before the digits, as
// in syslog.1, the kind is Other.
TEST(FileKind, NamesTellTheirKind) {
    const struct {
        const char* name;
        FileKind kind;
    } cases[] = {
        {"holiday.jpg", Images},
        {"HOLIDAY.JPG", Images},
        {"scan.TiFf", Images},
        {"film.mkv", Video},
        {"clip.MTS", Video},
        {"song.flac", Audio},
        {"backup.tar.gz", Archives},
        {"debian-12.iso", Archives},
        {"disk.qcow2", Archives},
        {"root.squashfs", Archives},
        {"report.pdf", Documents},
        {"notes.md", Documents},
        {"main.cpp", Code},
        {"index.ts", Code},
        {"layout.h", Code},
        {"libc.so.6", Binaries},
        {"libfoo.so.1.2.3", Binaries},
        {"kernel.ko", Binaries},
        {"tool.exe", Binaries},
        {"app.AppImage", Packages},
        {"plotmere_0.1_amd64.deb", Packages},
        {"syslog.2.gz", Archives},  // rotated and compressed: what it is now
        {"messages.log.1", System},
        {"syslog.1", Other},  // nothing but digits after the name
        {"places.sqlite", System},
        {"README", Other},
        {".bashrc", Other},  // a leading dot starts a hidden name, not an extension
        {".config.json", Code},
        {"trailing.", Other},
        {"name.verylongext", Other},
        {"caf\xc3\xa9.png", Images},
        {"odd.\xc3\xa9", Other},
        {"", Other},
        {"..", Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kind_of_name(c.name), c.kind) << c.name;
    }
}

// Every table row must be unique and reachable through kind_of_name in both lower and upper case.
TEST(FileKind, EveryRowOfTheTableIsReachableInEitherCase) {
    std::set<std::string> extensions;
    for (const KindExtension& row : kind_table()) {
        EXPECT_TRUE(extensions.insert(std::string(row.extension)).second) << row.extension;
        std::string upper = "NAME." + std::string(row.extension);
        for (char& c : upper) {
            // Only ASCII letters are uppercased, so digits and other bytes in an extension stay as
            // they are.
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        EXPECT_EQ(kind_of_name("name." + std::string(row.extension)), row.kind) << row.extension;
        EXPECT_EQ(kind_of_name(upper), row.kind) << upper;
    }
}

// kind_of gives nullopt for a directory even with a picture extension. A symlink gets its name's
// kind. A special entry is System whatever its name. An unavailable root is Other.
TEST(FileKind, IdsAreDistinctAndEntriesOfEveryTypeHaveTheirKind) {
    std::set<std::string_view> ids;
    for (const FileKind kind : kFileKinds) {
        EXPECT_TRUE(ids.insert(kind_id(kind)).second) << kind_id(kind);
    }
    EXPECT_EQ(kind_id(Archives), "archives");
    EXPECT_EQ(kind_id(Other), "other");

    test::Outline special = test::file("fifo.jpg", 0);
    special.type = scan::EntryType::Special;
    test::Outline link = test::file("picture.png", 12);
    link.symlink = true;
    EXPECT_EQ(kind_of(test::Built(test::dir("photos.jpg", {}))), std::nullopt);
    EXPECT_EQ(kind_of(test::Built(link)), Images);
    EXPECT_EQ(kind_of(test::Built(special)), System);
    EXPECT_EQ(kind_of(scan::unavailable("lost.png").root()), Other);
}

}  // namespace
}  // namespace plotmere::query
