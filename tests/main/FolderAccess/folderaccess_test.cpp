/*
 * Tests FolderAccess, which remembers a chosen folder as a bookmark in a preference store,
 * restores it when constructed, and opens access to it around scans. Most tests inject RecordingIO
 * so that creating and resolving bookmarks and starting and stopping access are recorded and
 * steered. The final test uses the system operations on real folders. The checks cover four
 * things: every started access has a matching stop; scoped mode allows scans only within the
 * chosen folder and the home and temporary folders shown; a restore that fails or is read in the
 * wrong mode removes the saved record; and the saved record's JSON form.
 */
#include "FolderAccess/folderaccess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>
#include <vector>

#include "FolderAccess/localpath.h"
#include "Preferences/preferencestore.h"

namespace {

// Substitute bookmark operations that record every call. Bookmarks are the folder's path;
// `failCreate`, `stale` and `grant` steer the outcomes.
struct RecordingIO {
    // The scoped flag passed to each create call, in call order.
    std::vector<bool> createScoped;
    std::vector<bool> resolveScoped;
    // Only granted starts are recorded, so comparing started with stopped checks that every opened
    // access was closed.
    std::vector<QString> started;
    std::vector<QString> stopped;
    bool failCreate = false;
    // Reported on every resolve, which makes the code under test save the bookmark again.
    bool stale = false;
    bool grant = true;

    FolderBookmarkIO io() {
        FolderBookmarkIO ops;
        ops.create = [this](const QUrl& folder, bool scoped,
                            FolderAccessError& error) -> std::optional<QByteArray> {
            createScoped.push_back(scoped);
            if (failCreate) {
                error = FolderAccessError{QStringLiteral("no bookmark today")};
                return std::nullopt;
            }
            // The bookmark is simply the local path in UTF-8, which resolve turns back into a URL.
            return folder.toLocalFile().toUtf8();
        };
        ops.resolve = [this](const QByteArray& bytes, bool scoped,
                             FolderAccessError& error) -> std::optional<ResolvedBookmark> {
            resolveScoped.push_back(scoped);
            // Any bookmark that does not start with '/' cannot be resolved, which is how the
            // "gone" record fails.
            if (!bytes.startsWith('/')) {
                error = FolderAccessError{QStringLiteral("unresolvable")};
                return std::nullopt;
            }
            return ResolvedBookmark{QUrl::fromLocalFile(QString::fromUtf8(bytes)), stale};
        };
        ops.start = [this](const QUrl& url) {
            if (grant) {
                started.push_back(url.toLocalFile());
            }
            return grant;
        };
        ops.stop = [this](const QUrl& url) { stopped.push_back(url.toLocalFile()); };
        return ops;
    }
};

class FolderAccessTest : public ::testing::Test {
protected:
    // Each call opens a new store on the same file, so it sees what earlier instances wrote.
    std::shared_ptr<PreferenceStore> store() const {
        return PreferenceStore::file(dir.filePath(QStringLiteral("prefs.ini")));
    }
    static QUrl url(const char* path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); }
    static QString key() { return QString::fromLatin1(FolderAccess::preferenceKey); }

    QTemporaryDir dir;
    // Tests write saved records here before constructing FolderAccess.
    std::shared_ptr<PreferenceStore> defaults = store();
    RecordingIO recorder;
};

TEST_F(FolderAccessTest, RememberBalancesAccessAndRestoresAcrossInstances) {
    {
        // remember returns an optional error, and empty means success. It starts and then stops
        // access to the folder once, leaving nothing active.
        FolderAccess access(defaults, true, recorder.io());
        EXPECT_FALSE(access.remembered());
        EXPECT_FALSE(access.restoreFailed());
        EXPECT_FALSE(access.remember(url("/data/photos")));
        EXPECT_EQ(recorder.started, std::vector<QString>{QStringLiteral("/data/photos")});
        EXPECT_EQ(recorder.stopped, recorder.started);
        EXPECT_FALSE(access.activeURL());
        EXPECT_TRUE(access.remembered());
    }
    // A new instance on the same file restores the chosen URL through resolve.
    FolderAccess again(store(), true, recorder.io());
    EXPECT_EQ(again.chosenURL(), url("/data/photos"));
    EXPECT_FALSE(again.restoreFailed());
    // Sandbox persistence always asks for scoped bookmarks and resolves with the scope.
    EXPECT_EQ(recorder.createScoped, std::vector<bool>{true});
    EXPECT_EQ(recorder.resolveScoped, std::vector<bool>{true});
}

TEST_F(FolderAccessTest, ScopedModeGrantsTheChosenFolderAndItsDescendantsOnly) {
    FolderAccess access(defaults, true, recorder.io());
    // Nothing has been chosen yet, so scoped mode refuses the path.
    EXPECT_FALSE(access.canScan(url("/unselected-fixture")));
    ASSERT_FALSE(access.remember(url("/Volumes/Data")));
    // The records are cleared so that later counts reflect only begin and end.
    recorder.started.clear();
    recorder.stopped.clear();

    EXPECT_TRUE(access.canScan(url("/Volumes/Data/x")));
    EXPECT_TRUE(access.canScan(QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Documents"))));
    EXPECT_TRUE(access.canScan(QUrl::fromLocalFile(QDir::tempPath())));
    EXPECT_FALSE(access.canScan(url("/unselected-fixture")));
    EXPECT_FALSE(access.canScan(url("/Volumes/Data-outside")));
    // ".." is resolved before the comparison, which lands in Data2, outside the grant.
    EXPECT_FALSE(access.canScan(url("/Volumes/Data/../Data2")));

    // Beginning on a descendant opens access on the granted folder, not on the path that was asked
    // for.
    access.begin(url("/Volumes/Data/x/y"));
    EXPECT_EQ(access.activeURL(), url("/Volumes/Data"));
    EXPECT_EQ(recorder.started, std::vector<QString>{QStringLiteral("/Volumes/Data")})
        << "the granted folder itself";
    // A second begin closes the first access. The path lies outside the grant, so nothing new is
    // opened.
    access.begin(url("/Volumes/Data-outside"));
    EXPECT_FALSE(access.activeURL());
    EXPECT_EQ(recorder.started.size(), 1u) << "a matching prefix cannot widen the grant";
    EXPECT_EQ(recorder.stopped.size(), 1u) << "the second begin closed the first access";
    // Repeating end stops nothing further, so there is no double stop.
    access.end();
    access.end();
    EXPECT_EQ(recorder.stopped.size(), 1u);
}

TEST_F(FolderAccessTest, OrdinaryModeScansEverywhere) {
    FolderAccess access(defaults, false, recorder.io());
    EXPECT_TRUE(access.canScan(url("/unselected-fixture")));
}

TEST_F(FolderAccessTest, RefusedStartOpensNothingAndStopsNothing) {
    FolderAccess access(defaults, true, recorder.io());
    // Starts are refused after construction. remember still reports no error, but begin opens
    // nothing, so end has nothing to stop.
    recorder.grant = false;
    ASSERT_FALSE(access.remember(url("/data")));
    access.begin(url("/data/child"));
    EXPECT_FALSE(access.activeURL());
    access.end();
    EXPECT_TRUE(recorder.stopped.empty());
}

TEST_F(FolderAccessTest, WithAccessEndsAfterTheBodyEvenWhenItThrows) {
    FolderAccess access(defaults, true, recorder.io());
    ASSERT_FALSE(access.remember(url("/data")));
    // Access is open while the body runs, and the body's result is returned.
    EXPECT_EQ(access.withAccess(url("/data/a"), [&] { return access.activeURL().has_value(); }), true);
    // The exception passes through withAccess, and access is closed anyway.
    EXPECT_THROW(access.withAccess(url("/data/a"), []() -> int { throw std::runtime_error("body failed"); }),
                 std::runtime_error);
    EXPECT_FALSE(access.activeURL());
    EXPECT_EQ(recorder.started.size(), recorder.stopped.size());
}

TEST_F(FolderAccessTest, StaleBookmarkIsSavedAfreshWithBalancedAccess) {
    // The record exists before construction. A stale resolve makes construction create one fresh
    // bookmark, with one start and one matching stop.
    defaults->setBytes(key(), FolderAccess::encodeSaved({QByteArray("/data/stale"), true}));
    recorder.stale = true;
    FolderAccess access(defaults, true, recorder.io());
    EXPECT_FALSE(access.restoreFailed());
    EXPECT_EQ(access.chosenURL(), url("/data/stale"));
    EXPECT_EQ(recorder.createScoped.size(), 1u);
    EXPECT_EQ(recorder.started.size(), 1u);
    EXPECT_EQ(recorder.stopped, recorder.started);
    EXPECT_TRUE(access.remembered());
}

TEST_F(FolderAccessTest, StaleBookmarkThatCannotBeSavedFailsTheRestore) {
    defaults->setBytes(key(), FolderAccess::encodeSaved({QByteArray("/data/stale"), true}));
    recorder.stale = true;
    // A stale bookmark that cannot be saved again fails the restore and drops the chosen URL.
    recorder.failCreate = true;
    FolderAccess access(defaults, true, recorder.io());
    EXPECT_TRUE(access.restoreFailed());
    EXPECT_FALSE(access.chosenURL());
    EXPECT_FALSE(access.remembered());
    EXPECT_EQ(recorder.stopped, recorder.started);
}

TEST_F(FolderAccessTest, ForgetClearsSavedAndSessionChoice) {
    FolderAccess access(defaults, true, recorder.io());
    ASSERT_FALSE(access.remember(url("/data")));
    access.begin(url("/data"));
    // forget closes the open access and removes the saved record, so a new instance finds no
    // chosen folder.
    access.forget();
    EXPECT_FALSE(access.remembered());
    EXPECT_FALSE(access.chosenURL());
    EXPECT_FALSE(access.activeURL());
    EXPECT_EQ(recorder.stopped, recorder.started);
    EXPECT_FALSE(FolderAccess(store(), true, recorder.io()).chosenURL());
}

TEST_F(FolderAccessTest, FailedPersistenceDropsThePreviousBookmark) {
    FolderAccess access(defaults, true, recorder.io());
    ASSERT_FALSE(access.remember(url("/data/old")));
    // With create failing, the old record is no longer remembered. The new folder stays chosen
    // only for this session, and remember returns the error.
    recorder.failCreate = true;
    const auto error = access.remember(url("/data/new"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, QStringLiteral("no bookmark today"));
    EXPECT_EQ(access.chosenURL(), url("/data/new")) << "still chosen for this session";
    EXPECT_FALSE(access.remembered());
    EXPECT_EQ(recorder.stopped, recorder.started);
}

// One saved value and the mode in which it is read back.
struct RestoreFailure {
    const char* name;
    QByteArray saved;
    bool readerScoped;
};

class FailedRestore : public FolderAccessTest, public ::testing::WithParamInterface<RestoreFailure> {};

// In every case the restore fails without starting access. A fresh store confirms the record was
// removed from the file.
TEST_P(FailedRestore, RemovesTheRecordWithoutAskingAnything) {
    defaults->setBytes(key(), GetParam().saved);
    FolderAccess access(defaults, GetParam().readerScoped, recorder.io());
    EXPECT_TRUE(access.restoreFailed());
    EXPECT_FALSE(access.chosenURL());
    EXPECT_FALSE(access.remembered());
    EXPECT_FALSE(store()->contains(key()));
    EXPECT_TRUE(recorder.started.empty());
}

INSTANTIATE_TEST_SUITE_P(
    FolderAccess, FailedRestore,
    ::testing::Values(RestoreFailure{"threeArbitraryBytes", QByteArray("\x01\xfe\x7f", 3), false},
                      RestoreFailure{"scopedRecordInOrdinaryMode",
                                     FolderAccess::encodeSaved({QByteArray("/data"), true}), false},
                      RestoreFailure{"ordinaryRecordInScopedMode",
                                     FolderAccess::encodeSaved({QByteArray("/data"), false}), true},
                      RestoreFailure{"unresolvable", FolderAccess::encodeSaved({QByteArray("gone"), false}),
                                     false},
                      RestoreFailure{"missingScoped", QByteArray(R"({"data":"L2RhdGE="})"), false},
                      RestoreFailure{"badBase64", QByteArray(R"({"data":"%%%","scoped":false})"), false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(FolderAccessTest, NonBinaryValueIsNotARecord) {
    // A string value, unlike stored bytes, is ignored. It is neither remembered nor counted as a
    // failed restore.
    defaults->setValue(key(), QStringLiteral("/data"));
    FolderAccess access(defaults, false, recorder.io());
    EXPECT_FALSE(access.remembered());
    EXPECT_FALSE(access.restoreFailed());
}

TEST(FolderAccessRules, LiesWithinComparesWholeStandardisedComponents) {
    struct Case {
        const char* url;
        const char* folder;
        bool within;
    };
    // Paths are compared by whole components after "." and ".." are resolved. Data2 and
    // Data-outside do not lie in Data, ".." at the root stays at the root, trailing slashes are
    // ignored, and everything lies within "/".
    const Case cases[] = {
        {"/Volumes/Data", "/Volumes/Data", true},
        {"/Volumes/Data/x", "/Volumes/Data", true},
        {"/Volumes/Data/x/", "/Volumes/Data/", true},
        {"/Volumes/Data2", "/Volumes/Data", false},
        {"/Volumes/Data-outside", "/Volumes/Data", false},
        {"/Volumes", "/Volumes/Data", false},
        {"/Volumes/Data/./x", "/Volumes/Data", true},
        {"/Volumes/Data/../Other", "/Volumes/Data", false},
        {"/Volumes/Other/../Data/y", "/Volumes/Data", true},
        {"/../Volumes/Data", "/Volumes/Data", true},
        {"/anything", "/", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderAccess::liesWithin(QUrl::fromLocalFile(QString::fromUtf8(c.url)),
                                           QUrl::fromLocalFile(QString::fromUtf8(c.folder))),
                  c.within)
            << c.url << " in " << c.folder;
    }
}

TEST(FolderAccessRules, SavedRecordRoundTripsAndRequiresBothMembers) {
    // The data is base64 and scoped is a JSON bool. Encoding writes data first; decoding accepts
    // either order but rejects a scoped value that is not a bool. The explicit length of 6 keeps
    // the embedded zero byte.
    const QByteArray json = FolderAccess::encodeSaved({QByteArray("\x00\xffpath", 6), true});
    EXPECT_EQ(json, QByteArray(R"({"data":"AP9wYXRo","scoped":true})"));
    const auto saved = FolderAccess::decodeSaved(R"({"scoped":true,"data":"AP9wYXRo"})");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->data, QByteArray("\x00\xffpath", 6));
    EXPECT_TRUE(saved->scoped);
    EXPECT_FALSE(FolderAccess::decodeSaved(R"({"data":"AP9wYXRo","scoped":"yes"})"));
}

// The Linux system operations against real folders.
TEST(SystemBookmarks, RestoreAnOwnedFolderAndFailOnceItIsGone) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("owned ünïcode"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile(dir.filePath(QStringLiteral("a-file"))).open(QIODevice::WriteOnly);
    auto prefs = PreferenceStore::file(dir.filePath(QStringLiteral("prefs.ini")));
    {
        // No IO is passed, so the system operations are used, here in ordinary mode.
        FolderAccess access(prefs, false);
        ASSERT_FALSE(access.remember(QUrl::fromLocalFile(folder)));
    }
    {
        FolderAccess restored(PreferenceStore::file(dir.filePath(QStringLiteral("prefs.ini"))), false);
        EXPECT_FALSE(restored.restoreFailed());
        EXPECT_EQ(restored.chosenURL(), QUrl::fromLocalFile(folder));
    }
    const FolderBookmarkIO io = FolderBookmarkIO::system();
    FolderAccessError error;
    // The system create refuses a regular file and fills in the error description.
    EXPECT_FALSE(io.create(QUrl::fromLocalFile(dir.filePath(QStringLiteral("a-file"))), false, error));
    EXPECT_FALSE(error.description.isEmpty());

    // Removing this folder does not affect the final check, because the next remember replaces its
    // record.
    ASSERT_TRUE(QDir(folder).removeRecursively());

    // A folder whose name is not UTF-8 is remembered and restored byte for byte.
    const QByteArray odd = QFile::encodeName(dir.path()) + "/not \xff utf-8";
    ASSERT_EQ(::mkdir(odd.constData(), 0700), 0);
    {
        FolderAccess access(prefs, false);
        ASSERT_FALSE(access.remember(LocalPath::urlOf(odd)));
    }
    {
        FolderAccess restored(PreferenceStore::file(dir.filePath(QStringLiteral("prefs.ini"))), false);
        ASSERT_TRUE(restored.chosenURL());
        EXPECT_EQ(LocalPath::bytesOf(*restored.chosenURL()), odd);
    }
    ASSERT_EQ(::rmdir(odd.constData()), 0);
    // The record now names a folder that no longer exists, so the restore fails and nothing is
    // remembered.
    FolderAccess gone(PreferenceStore::file(dir.filePath(QStringLiteral("prefs.ini"))), false);
    EXPECT_TRUE(gone.restoreFailed());
    EXPECT_FALSE(gone.remembered());
}

}  // namespace
