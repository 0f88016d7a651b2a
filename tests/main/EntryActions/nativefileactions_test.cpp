// The identity checks that stand between a possibly old map and the disk: every way the disk or
// the target can differ from what the scan saw, and the refusal each one gets.

#include "EntryActions/nativefileactions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <filesystem>
#include <functional>
#include <string>

#include "actiontargetfixture.h"
#include "temp_tree.h"

namespace {

namespace fs = std::filesystem;
using plotmere::testing::TempTree;

QString qs(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// root/docs/report.txt, root/docs/notes/, root/link -> root/docs, outside/ beside the root.
struct Disk {
    TempTree tree;
    std::string root = tree.mkdir("root");
    std::string docs = tree.mkdir("root/docs");
    std::string report = tree.file("root/docs/report.txt", 10);
    std::string notes = tree.mkdir("root/docs/notes");
    std::string link = tree.symlink(docs, "root/link");
    std::string outside = tree.mkdir("outside");
};

// Pairs a target with the canonical root path, the two inputs validate takes besides forTrash.
struct Request {
    ActionTarget target;
    QString canonicalRoot;
};

Request requestFor(const Disk& disk, const std::vector<std::string>& names) {
    // `names` descends from the root one component at a time; an empty list targets the scan root
    // itself.
    return {scannedTarget(disk.root, names), NativeFileActions::canonicalRootPath(qs(disk.root))};
}

struct GuardCase {
    const char* what;
    // Passed as validate's third argument. The two scan-root cases differ only in this flag: the
    // root may be revealed but not trashed.
    bool forTrash;
    std::function<Request(Disk&)> arrange;  // builds the request, then changes disk or target
    // Empty for success; otherwise the refusal, with "@" standing for the path it names.
    std::function<std::optional<FileActionError>(const Disk&)> refusal;
};

// A shared refusal builder for cases whose expected outcome does not depend on the disk.
std::optional<FileActionError> none(const Disk&) {
    return std::nullopt;
}
std::optional<FileActionError> unavailable(const Disk&) {
    return FileActionError::unavailable();
}

const std::vector<GuardCase>& guardCases() {
    static const std::vector<GuardCase> cases = {
        {"a file as scanned", true,
         [](Disk& d) {
             return requestFor(d, {"docs", "report.txt"});
         },
         none},
        {"a folder as scanned", true,
         [](Disk& d) {
             return requestFor(d, {"docs", "notes"});
         },
         none},
        {"a symbolic link is checked as the link", true,
         [](Disk& d) {
             auto r = requestFor(d, {"link"});
             // Its destination changing does not matter: only the link itself would move.
             fs::rename(d.docs + "/notes", d.outside + "/notes");
             return r;
         },
         none},
        {"the scan root cannot be trashed", true, [](Disk& d) { return requestFor(d, {}); }, unavailable},
        {"the scan root can be revealed", false, [](Disk& d) { return requestFor(d, {}); }, none},
        {"a skipped mount cannot be trashed", true,
         [](Disk& d) {
             auto r = requestFor(d, {"docs", "notes"});
             // Marks the item as a mount the scan did not enter, which is refused for trashing.
             r.target.chain.last().skippedMount = true;
             return r;
         },
         unavailable},
        {"a node without identity", false,
         [](Disk& d) {
             auto r = requestFor(d, {"docs", "report.txt"});
             // In these chains the root is at index 0, docs at 1 and report.txt at 2; here the
             // middle node loses its identity.
             r.target.chain[1].identity.reset();
             return r;
         },
         unavailable},
        {"an entry below a link cannot be trashed", true,
         [](Disk& d) {
             // root/link points at docs, so this chain passes through a symbolic link before
             // reaching the item.
             return requestFor(d, {"link", "report.txt"});
         },
         unavailable},
        {"a chain one node short", false,
         [](Disk& d) {
             auto r = requestFor(d, {"docs", "report.txt"});
             // Lengthening the entry's trail by one step makes it one level deeper than the chain
             // that describes it.
             r.target.entry.trail.append(0);
             return r;
         },
         unavailable},
        {"a chain that ends elsewhere than the entry", false,
         [](Disk& d) {
             auto r = requestFor(d, {"docs", "report.txt"});
             // The chain still ends at report.txt while the entry names a different file.
             r.target.entry.path = qs(d.docs + "/other.txt");
             return r;
         },
         unavailable},
        {"a path not in standard form", false,
         [](Disk& d) {
             auto r = requestFor(d, {"docs", "report.txt"});
             // "/./" reaches the same file on disk, yet it is refused: paths must already be in
             // standard form and are not normalised.
             r.target.chain[2].path = qs(d.docs + "/./report.txt");
             r.target.entry.path = r.target.chain[2].path;
             return r;
         },
         unavailable},
        {"a node that is not its parent's child", false,
         [](Disk& d) {
             auto r = requestFor(d, {"docs", "notes"});
             // outside is a real folder, but it is not a child of docs.
             r.target.chain[2] = scannedNode(d.outside);
             r.target.entry.path = r.target.chain[2].path;
             return r;
         },
         unavailable},
        {"a replaced item", true,
         [](Disk& d) {
             auto r = requestFor(d, {"docs", "report.txt"});
             // Written beside and renamed over it, as editors save, so the inode is a new one.
             fs::rename(d.tree.file("root/docs/report.new", 10), d.report);
             return r;
         },
         [](const Disk& d) { return FileActionError::changed(qs(d.report)); }},
        {"a deleted item", false,
         [](Disk& d) {
             auto r = requestFor(d, {"docs", "report.txt"});
             // A missing item is refused as changed and named by its path, not reported as
             // unavailable.
             fs::remove(d.report);
             return r;
         },
         [](const Disk& d) { return FileActionError::changed(qs(d.report)); }},
        {"a renamed ancestor", true,
         [](Disk& d) {
             auto r = requestFor(d, {"docs", "notes"});
             // The recreated docs and notes have the old names but new inodes; the refusal names
             // docs, the first node in the chain that differs.
             fs::rename(d.docs, d.root + "/docs-old");
             fs::create_directory(d.docs);
             fs::create_directory(d.docs + "/notes");
             return r;
         },
         [](const Disk& d) { return FileActionError::changed(qs(d.docs)); }},
        {"an ancestor replaced by a link to the same tree", true,
         [](Disk& d) {
             auto r = requestFor(d, {"docs", "report.txt"});
             fs::rename(d.docs, d.outside + "/docs");
             // The link resolves to the very folder that was scanned, yet the refusal names docs,
             // because that name is now a link.
             fs::create_directory_symlink(d.outside + "/docs", d.docs);
             return r;
         },
         [](const Disk& d) { return FileActionError::changed(qs(d.docs)); }},
        {"another device recorded", false,
         [](Disk& d) {
             auto r = requestFor(d, {"docs", "report.txt"});
             // Only the recorded device changes, while the disk stays as scanned.
             r.target.chain[2].identity->device += 1;
             return r;
         },
         [](const Disk& d) { return FileActionError::changed(qs(d.report)); }},
        {"another type recorded", false,
         [](Disk& d) {
             auto r = requestFor(d, {"docs", "report.txt"});
             // Recorded as a link, while the disk still holds a regular file.
             r.target.chain[2].symlink = true;
             return r;
         },
         [](const Disk& d) { return FileActionError::changed(qs(d.report)); }},
        {"a root that now resolves elsewhere", true,
         [](Disk& d) {
             // Scanned through a link above the root; the link then points at a copy of the tree.
             const std::string alias = d.tree.symlink(d.tree.root(), "outside/alias");
             const std::string viaLink = alias + "/root";
             // The canonical root is computed while alias still points at the real tree. After
             // alias is repointed at the copy, the same root path resolves elsewhere, and the
             // refusal names the root as scanned through alias.
             Request r{scannedTarget(viaLink, {"docs", "report.txt"}),
                       NativeFileActions::canonicalRootPath(qs(viaLink))};
             fs::create_directory(d.tree.path("copy"));
             fs::copy(d.root, d.tree.path("copy/root"), fs::copy_options::recursive);
             fs::remove(alias);
             fs::create_directory_symlink(d.tree.path("copy"), alias);
             return r;
         },
         [](const Disk& d) { return FileActionError::changed(qs(d.outside + "/alias/root")); }},
    };
    return cases;
}

TEST(NativeFileActionsValidate, refusesEverythingThatDiffersFromTheScan) {
    for (const GuardCase& guard : guardCases()) {
        SCOPED_TRACE(guard.what);
        Disk disk;
        // arrange builds the request first and only then changes the disk or the target, so every
        // change falls after the scan data was taken.
        const Request request = guard.arrange(disk);
        const auto result =
            NativeFileActions::validate(request.target, request.canonicalRoot, guard.forTrash);
        const auto expected = guard.refusal(disk);
        if (!expected) {
            ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
            // On success, validate returns the entry's path as a file URL.
            EXPECT_EQ(result.value(), QUrl::fromLocalFile(request.target.entry.path));
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().fileError(), expected);
        }
    }
}

TEST(NativeFileActionsValidate, urlKeepsUnusualNamesExactly) {
    Disk disk;
    // The name holds "%", "#", "?", a newline and a non-ASCII letter; the URL must convert back to
    // exactly the same local path.
    const std::string name = "100%41 a#b?\nÜ.txt";
    disk.tree.file("root/" + name, 1);
    const Request request = requestFor(disk, {name});
    const auto result = NativeFileActions::validate(request.target, request.canonicalRoot, true);
    ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
    EXPECT_EQ(result.value().toLocalFile(), qs(disk.root + "/" + name));
}

TEST(FileActionErrorText, eachRefusalReadsAsTheUserSeesIt) {
    // Each message is compared whole, so any change to the wording shown to users fails here.
    EXPECT_EQ(
        FileActionError::changed(QStringLiteral("/a b/c")).description(),
        QStringLiteral("The item or its parent changed since the scan: /a b/c. Rescan before trying again."));
    EXPECT_EQ(FileActionError::unavailable().description(),
              QStringLiteral("This item cannot be moved to Trash. Rescan to check its current state."));
    EXPECT_EQ(FileActionError::expired().description(),
              QStringLiteral("The selection belongs to an older scan. Select an item from the current map."));
    EXPECT_EQ(FileActionError::busy().description(),
              QStringLiteral("Wait for the current operation to finish."));
}

}  // namespace
