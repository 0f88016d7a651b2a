/*
 * Checks FolderAccess against SubstituteBookmarks, whose io() gives each FolderAccess a set of
 * lambdas that all write into one shared Log. A test can therefore build several FolderAccess
 * objects on one preference store and flip the Log's stale and failCreate flags between them. It
 * then reads back how many starts, stops and resolves happened. ordinaryMode and scopedMode share
 * one RunFolder but each uses its own named preference stores. systemBookmarks repeats a save and
 * restore with the platform's real bookmark operations and hands the saved store to a CoreModel.
 */
#include "SelfTest/folderaccesstest.h"

#include <memory>
#include <vector>

#include "CoreModel/coremodel.h"
#include "CoreSession/coresession.h"
#include "FolderAccess/folderaccess.h"
#include "Preferences/preferencestore.h"
#include "SelfTest/checkfailure.h"
#include "SelfTest/console.h"
#include "SelfTest/fixturefiles.h"
#include "SelfTest/runfolder.h"

namespace {

// The fixed folder the substitute operations pretend to grant. It is only ever a name: the
// substitutes never touch the disk.
const QUrl fixtureFolder = QUrl::fromLocalFile(QStringLiteral("/tmp/plotmere-bookmark-fixture"));

// Joins the folder's local path and the name with a slash: child(fixtureFolder, "other") gives the
// local URL /tmp/plotmere-bookmark-fixture/other.
QUrl child(const QUrl& folder, const char* name) {
    return QUrl::fromLocalFile(folder.toLocalFile() + QLatin1Char('/') + QString::fromUtf8(name));
}

// Bookmark operations that keep the folder's path in the bytes and record every call.
struct SubstituteBookmarks {
    // Counts and flags shared by every lambda of one SubstituteBookmarks; tests set the flags
    // before constructing a FolderAccess to steer the calls it makes.
    struct Log {
        int starts = 0;
        int stops = 0;
        int resolves = 0;
        // One entry per create or resolve call, in call order, holding the scoped flag that call
        // received; resetCounts leaves these alone.
        std::vector<bool> createScoped;
        std::vector<bool> resolveScoped;
        // Copied into every successful resolve result, so setting it makes restored bookmarks
        // report as stale.
        bool stale = false;
        // Makes every create call fail with an error description until it is cleared.
        bool failCreate = false;
    };
    // Shared, so the lambdas copied out by io() and the const SubstituteBookmarks they came from
    // see one Log; the const members still change it through the pointer.
    std::shared_ptr<Log> record = std::make_shared<Log>();

    FolderBookmarkIO io() const {
        FolderBookmarkIO io;
        // The bytes are the prefix "substitute:" followed by the folder's UTF-8 local path;
        // nothing is written to disk.
        io.create = [calls = record](const QUrl& folder, bool scoped,
                                     FolderAccessError& error) -> std::optional<QByteArray> {
            calls->createScoped.push_back(scoped);
            if (calls->failCreate) {
                error.description = QStringLiteral("The substitute bookmark could not be created.");
                return std::nullopt;
            }
            return QByteArray("substitute:") + folder.toLocalFile().toUtf8();
        };
        io.resolve = [calls = record](const QByteArray& bytes, bool scoped,
                                      FolderAccessError& error) -> std::optional<ResolvedBookmark> {
            ++calls->resolves;
            calls->resolveScoped.push_back(scoped);
            // Bytes not made by create are rejected with an error, but the call is still counted
            // as a resolve.
            if (!bytes.startsWith("substitute:")) {
                error.description = QStringLiteral("The substitute bookmark could not be resolved.");
                return std::nullopt;
            }
            // mid(11) drops the 11-byte "substitute:" prefix, so "substitute:/a" turns back into
            // the URL of /a.
            return ResolvedBookmark{QUrl::fromLocalFile(QString::fromUtf8(bytes.mid(11))), calls->stale};
        };
        // Granting access always succeeds; only the count changes.
        io.start = [calls = record](const QUrl&) {
            ++calls->starts;
            return true;
        };
        io.stop = [calls = record](const QUrl&) { ++calls->stops; };
        return io;
    }

    // True when exactly `starts` grants were started and the same number stopped; balanced(1)
    // means one start paired with one stop.
    bool balanced(int starts) const { return record->starts == starts && record->stops == starts; }
    // Clears only the three counters; the scoped-call vectors and the flags keep their values.
    void resetCounts() const {
        record->starts = 0;
        record->stops = 0;
        record->resolves = 0;
    }
};

void ordinaryMode(const RunFolder& run) {
    const SubstituteBookmarks bookmarks;
    const auto store = run.preferences(QStringLiteral("bookmarks"));
    {
        // The second argument false selects ordinary mode, and scopedMode passes true. balanced(1)
        // below expects remember to start access once and stop it again, leaving no active URL.
        FolderAccess access(store, false, bookmarks.io());
        const auto error = access.remember(fixtureFolder);
        check(!error && access.remembered() && access.chosenURL() == fixtureFolder && !access.activeURL() &&
                  bookmarks.balanced(1),
              "bookmark creation balances access");
    }
    {
        // A new instance on the same store restores the saved folder during construction, with no
        // remember call.
        FolderAccess again(store, false, bookmarks.io());
        check(again.chosenURL() == fixtureFolder && !again.restoreFailed() && again.remembered(),
              "saved folder restores across instances");
    }

    bookmarks.resetCounts();
    // Set before constructing `refreshed` so that the resolve during its construction reports the
    // bookmark as stale.
    bookmarks.record->stale = true;
    {
        FolderAccess refreshed(store, false, bookmarks.io());
        check(refreshed.chosenURL() == fixtureFolder && !refreshed.restoreFailed() &&
                  refreshed.remembered() && bookmarks.record->starts >= 1 &&
                  bookmarks.record->starts == bookmarks.record->stops && !refreshed.activeURL(),
              "stale bookmarks refresh with balanced access");
        // Cleared before forget so that later constructions on this Log resolve fresh bookmarks.
        bookmarks.record->stale = false;

        refreshed.forget();
        check(!refreshed.remembered() && !refreshed.chosenURL() && !refreshed.activeURL(),
              "forget clears saved and session access");
    }

    {
        FolderAccess access(store, false, bookmarks.io());
        // forget emptied the store, so the folder is remembered again to give the failing call a
        // saved bookmark to lose.
        check(!access.remember(fixtureFolder) && access.remembered(), "missing expected value");
        bookmarks.resetCounts();
        bookmarks.record->failCreate = true;
        const QUrl other = child(fixtureFolder, "other");
        const auto error = access.remember(other);
        // Cleared right after the failing call so that later remembers on this Log succeed.
        bookmarks.record->failCreate = false;
        // The chosen URL moves to `other` even though saving it failed, and the earlier saved
        // bookmark no longer counts as remembered.
        check(error && !access.remembered() && access.chosenURL() == other && !access.activeURL() &&
                  bookmarks.record->starts == bookmarks.record->stops,
              "failed persistence drops the previous bookmark");
    }
}

void scopedMode(const RunFolder& run) {
    const SubstituteBookmarks bookmarks;
    // This store keeps the scoped bookmark of fixtureFolder, both for the copy into "sandbox-copy"
    // and for `restored` at the end.
    const auto store = run.preferences(QStringLiteral("sandbox"));
    FolderAccess access(store, true, bookmarks.io());
    check(!access.remember(fixtureFolder), "missing expected value");
    // In scoped mode, paths below the chosen folder may be scanned and a path outside it may not.
    check(access.canScan(child(fixtureFolder, "child")), "selected descendants can scan");
    check(!access.canScan(QUrl::fromLocalFile(QStringLiteral("/unselected-fixture"))),
          "unselected sandbox paths require Browse");

    bookmarks.resetCounts();
    // Access is started on the chosen folder itself, not on the child, so activeURL is
    // fixtureFolder; the result is captured before end() runs.
    access.begin(child(fixtureFolder, "child"));
    const bool granted = bookmarks.record->starts == 1 && access.activeURL() == fixtureFolder;
    access.end();
    check(granted && bookmarks.balanced(1), "chosen folder grants cover descendants");

    bookmarks.resetCounts();
    // /tmp/plotmere-bookmark-fixture-outside starts with the chosen folder's path as a string but
    // is not inside it, so no access may start.
    access.begin(QUrl::fromLocalFile(fixtureFolder.toLocalFile() + QStringLiteral("-outside")));
    check(bookmarks.record->starts == 0 && !access.activeURL(),
          "matching path prefixes cannot widen a folder grant");
    access.end();

    // A record saved in one mode is never used by the other, in either direction.
    const SubstituteBookmarks ordinaryBookmarks;
    // The ordinary record is made with a separate substitute so that `bookmarks` logs only
    // scoped-mode calls for the checks at the end.
    const auto ordinaryStore = run.preferences(QStringLiteral("ordinary"));
    {
        FolderAccess ordinary(ordinaryStore, false, ordinaryBookmarks.io());
        check(!ordinary.remember(fixtureFolder), "missing expected value");
    }
    FolderAccess scopedReader(ordinaryStore, true, bookmarks.io());
    const auto scopedCopy = run.preferences(QStringLiteral("sandbox-copy"));
    // The scoped record is copied into a fresh store for the ordinary reader, leaving `store` as
    // it was for `restored`; expectValue raises CheckFailure when the record is absent.
    scopedCopy->setBytes(QString::fromLatin1(FolderAccess::preferenceKey),
                         expectValue(store->bytesValue(QString::fromLatin1(FolderAccess::preferenceKey))));
    FolderAccess ordinaryReader(scopedCopy, false, ordinaryBookmarks.io());
    check(scopedReader.restoreFailed() && !scopedReader.remembered() && !scopedReader.chosenURL() &&
              ordinaryReader.restoreFailed() && !ordinaryReader.remembered() && !ordinaryReader.chosenURL(),
          "ordinary and sandbox bookmarks never substitute for each other");

    const auto corruptStore = run.preferences(QStringLiteral("corrupt"));
    // Three bytes that no create call produced, stored directly under the folder-access key.
    corruptStore->setBytes(QString::fromLatin1(FolderAccess::preferenceKey), QByteArray("\x01\x02\x03", 3));
    bookmarks.resetCounts();
    FolderAccess corrupt(corruptStore, true, bookmarks.io());
    // resolves == 0 shows the bytes are rejected before the resolve operation is called, and
    // balanced(0) shows that no access was started.
    check(corrupt.restoreFailed() && !corrupt.remembered() && !corrupt.chosenURL() &&
              bookmarks.record->resolves == 0 && bookmarks.balanced(0),
          "corrupt bookmarks fail without prompting");

    // Every scoped-mode call above asked for security scope.
    FolderAccess restored(store, true, bookmarks.io());
    check(restored.chosenURL() == fixtureFolder, "missing expected value");
    // Starts false when nothing was recorded, so an empty log fails rather than passing vacuously;
    // the loop then ANDs each recorded flag.
    bool resolvedScoped = !bookmarks.record->resolveScoped.empty();
    for (const bool scoped : bookmarks.record->resolveScoped) {
        resolvedScoped = resolvedScoped && scoped;
    }
    check(resolvedScoped, "sandbox restoration always resolves with security scope");
    bool createdScoped = !bookmarks.record->createScoped.empty();
    for (const bool scoped : bookmarks.record->createScoped) {
        createdScoped = createdScoped && scoped;
    }
    check(createdScoped, "sandbox persistence always requests scoped bookmarks");
}

void systemBookmarks() {
    // A RunFolder of its own, created after the one in run() has gone out of scope.
    const RunFolder run(QStringLiteral("plotmere-bookmark-"));
    const QString folder = run.file(QStringLiteral("Owned folder"));
    FixtureFiles::makeFolder(folder);
    const auto store = run.preferences(QStringLiteral("bookmark"));
    {
        // No bookmark operations are passed, so this instance uses the platform's real ones on a
        // folder that exists on disk.
        FolderAccess access(store, false);
        check(!access.remember(QUrl::fromLocalFile(folder)),
              "actual system bookmarks restore an owned folder");
    }
    {
        FolderAccess restored(store, false);
        // The restored URL's local path goes through standardizedPath before it is compared with
        // the folder.
        check(!restored.restoreFailed() && restored.chosenURL() &&
                  FolderAccess::standardizedPath(restored.chosenURL()->toLocalFile()) == folder,
              "actual system bookmarks restore an owned folder");
    }
    // A model built on the same store takes the remembered folder as its path, yet stays at frame
    // version 0 with an empty frame.
    CoreModel model(makeCoreSession(), store);
    check(model.path() == folder && model.rememberedFolder() && !model.running() && !model.following() &&
              model.frameVersion() == 0 && model.frame() == CoreFrame::empty(),
          "restored folder never starts a scan automatically");
    // Forgetting through the model must remove the key from the store itself, not only clear the
    // model's flag.
    model.forgetFolder();
    check(!model.rememberedFolder() && !store->contains(QString::fromLatin1(FolderAccess::preferenceKey)),
          "Settings forget action clears the bookmark");
}

}  // namespace

// The braces end the first RunFolder's life before systemBookmarks makes another one with the same
// prefix.
void FolderAccessTest::run() {
    {
        const RunFolder run(QStringLiteral("plotmere-bookmark-"));
        ordinaryMode(run);
        scopedMode(run);
    }
    systemBookmarks();
    // Reached only when every check above returned without raising.
    Console::err(
        QStringLiteral("Folder access passed: persistence, stale refresh, descendant scope, "
                       "failure/corruption, forget and explicit scan startup."));
}
