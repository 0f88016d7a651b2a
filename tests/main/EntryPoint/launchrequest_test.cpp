// The command line's request to the window: a folder is scanned at once (and not remembered), an
// existing item that is not a folder is opened as a scan file, and anything else is refused on
// the status line with nothing started.
#include "EntryPoint/launchrequest.h"

#include <gtest/gtest.h>
#include <temp_tree.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "CoreModel/coremodel.h"
#include "CoreSession/fakecoresession.h"
#include "Preferences/preferencestore.h"

namespace {

using CallKind = FakeCoreSession::CallKind;
using Kind = LaunchRequest::Kind;
using plotmere::testing::TempTree;

// argv points into the strings held by arguments, which live until the call returns. The working
// folder is passed as bytes so that names which are not UTF-8 reach fromArguments unchanged.
LaunchRequest requestFor(std::vector<std::string> arguments, const std::string& workingFolder) {
    arguments.insert(arguments.begin(), "plotmere");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    return LaunchRequest::fromArguments(static_cast<int>(argv.size()), argv.data(),
                                        QByteArray::fromStdString(workingFolder));
}

TEST(LaunchRequest, EachKindOfArgumentAsksForItsOwnRequest) {
    // The tree holds nested folders, a folder whose name is not UTF-8, one whose name starts with
    // a dash, a 10-byte file, a relative link to Photos and an absolute link to Photos/2024.
    TempTree tree;
    tree.mkdir("Photos");
    tree.mkdir("Photos/2024");
    tree.mkdir("odd \xff name");
    tree.mkdir("-dash");
    tree.file("server.json", 10);
    tree.symlink("Photos", "link to photos");
    tree.symlink(tree.path("Photos/2024"), "deep link");
    const std::string root = tree.root();

    struct Row {
        const char* what;
        std::vector<std::string> arguments;
        Kind kind;
        std::string path;      // for a scan or an opening
        QString message = {};  // for a refusal
    };
    // Relative paths become absolute from the working folder, with any trailing slash dropped. A
    // link named on its own keeps the link's path, but ".." after a link is taken from the link's
    // target. Any existing item that is not a folder opens as a file, even /dev/stdin. An unknown
    // option refuses the whole request even when a valid folder follows it. Two locations are
    // refused and the message gives their count.
    const std::vector<Row> rows = {
        {"nothing", {}, Kind::none, ""},
        {"an absolute folder", {root + "/Photos"}, Kind::scanFolder, root + "/Photos"},
        {"a relative folder", {"Photos/2024/"}, Kind::scanFolder, root + "/Photos/2024"},
        {"the working folder", {"."}, Kind::scanFolder, root},
        {"a name that is not UTF-8", {"odd \xff name"}, Kind::scanFolder, root + "/odd \xff name"},
        {"a link to a folder keeps its own path",
         {"link to photos"},
         Kind::scanFolder,
         root + "/link to photos"},
        {"\"..\" after a link is the target's parent", {"deep link/.."}, Kind::scanFolder, root + "/Photos"},
        {"a folder after --", {"--", "-dash"}, Kind::scanFolder, root + "/-dash"},
        {"a scan file", {"server.json"}, Kind::openFile, root + "/server.json"},
        {"a pipe's name", {"/dev/stdin"}, Kind::openFile, "/dev/stdin"},
        {"a missing item", {"gone"}, Kind::refused, "", QStringLiteral("No folder or scan file at “gone”")},
        {"below a file",
         {"server.json/x"},
         Kind::refused,
         "",
         QStringLiteral("No folder or scan file at “server.json/x”")},
        {"an unknown option",
         {"--colour", "Photos"},
         Kind::refused,
         "",
         QStringLiteral("Unknown option “--colour” · plotmere --help lists the options")},
        {"a self-test option alone",
         {"--render-dir", "Photos"},
         Kind::refused,
         "",
         QStringLiteral("Unknown option “--render-dir” · plotmere --help lists the options")},
        {"two locations",
         {"Photos", "server.json"},
         Kind::refused,
         "",
         QStringLiteral("Plotmere opens one folder or scan file at a time · 2 were given")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const LaunchRequest request = requestFor(row.arguments, root);
        EXPECT_EQ(request.kind, row.kind);
        EXPECT_EQ(request.path, QByteArray::fromStdString(row.path));
        EXPECT_EQ(request.message, row.message);
    }
}

class LaunchOnModel : public ::testing::Test {
protected:
    // The model takes ownership of the fake session, and the raw pointer is kept for inspecting
    // calls. onStart returning true lets each start succeed.
    void SetUp() override {
        auto owned = std::make_unique<FakeCoreSession>();
        session = owned.get();
        session->onStart = [](const QByteArray&) { return true; };
        model = std::make_unique<CoreModel>(std::move(owned), prefs);
    }

    // prefsDir is declared before prefs, so it is built first and its path exists when the store
    // is opened in prefs's initializer.
    QTemporaryDir prefsDir;
    std::shared_ptr<PreferenceStore> prefs =
        PreferenceStore::file(prefsDir.filePath(QStringLiteral("prefs.ini")));
    FakeCoreSession* session = nullptr;
    std::unique_ptr<CoreModel> model;
};

TEST_F(LaunchOnModel, AFolderIsScannedAtOnceAndNotRemembered) {
    // One byte is not valid UTF-8. The session receives the bytes exactly as given, while path()
    // shows U+FFFD in that place.
    const QByteArray folder("/srv/odd \xff name");
    LaunchRequest{Kind::scanFolder, folder, {}}.carryOut(*model);
    ASSERT_EQ(session->callsOf(CallKind::start).size(), 1u);
    EXPECT_EQ(session->callsOf(CallKind::start).front().path, folder) << "the bytes as given";
    EXPECT_TRUE(model->running());
    EXPECT_EQ(model->location(), folder);
    EXPECT_EQ(model->path(), QStringLiteral("/srv/odd \uFFFD name"));
    // A folder given on the command line is neither saved as the remembered folder nor granted
    // lasting folder access.
    EXPECT_FALSE(model->rememberedFolder());
    EXPECT_FALSE(model->folderAccess().remembered()) << "only Browse chooses the folder of the next start";
}

TEST_F(LaunchOnModel, AFileIsOpenedAsAScanFile) {
    // A file request calls openFile alone and never starts a scan.
    LaunchRequest{Kind::openFile, "server.json", {}}.carryOut(*model);
    ASSERT_EQ(session->callsOf(CallKind::openFile).size(), 1u);
    EXPECT_EQ(session->callsOf(CallKind::openFile).front().path, QByteArray("server.json"));
    EXPECT_TRUE(session->callsOf(CallKind::start).empty());
}

TEST_F(LaunchOnModel, ARefusalIsOnTheStatusLineAndStartsNothing) {
    // A refusal puts its message on the status line and makes no session call at all.
    LaunchRequest{Kind::refused, {}, QStringLiteral("No folder or scan file at “gone”")}.carryOut(*model);
    EXPECT_EQ(model->message(), QStringLiteral("No folder or scan file at “gone”"));
    EXPECT_FALSE(model->running());
    EXPECT_TRUE(session->calls().empty());
}

TEST_F(LaunchOnModel, NothingAskedChangesNothing) {
    const QString before = model->message();
    // A default request has kind none, so it leaves the message and the session untouched.
    LaunchRequest{}.carryOut(*model);
    EXPECT_EQ(model->message(), before);
    EXPECT_TRUE(session->calls().empty());
}

}  // namespace
