// The preference store never opens anything but a regular file: a FIFO at its path would block
// start-up for ever, and a folder, socket or device cannot hold settings. Such a thing is set
// aside untouched and the settings go on being saved; where it must stay, they live in memory.

#include "Preferences/preferencestore.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "fifowatch.h"
#include "temp_tree.h"

namespace {

using plotmere::testing::TempTree;

QString qs(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

struct Identity {
    mode_t type = 0;
    ino_t inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

// What is at `path` itself (a link is the link); type 0 when nothing is there.
Identity identityOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    return {st.st_mode & S_IFMT, st.st_ino};
}

void makeFifo(const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
}

// A listening-capable socket file at `path`, as a running program would leave it.
void makeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    ::close(fd);
}

struct OddFile {
    const char* what;
    std::function<void(TempTree&, const std::string& path)> make;
};

const std::vector<OddFile>& oddFiles() {
    static const std::vector<OddFile> cases = {
        {"a FIFO", [](TempTree&, const std::string& path) { makeFifo(path); }},
        {"a folder with something inside",
         [](TempTree& tree, const std::string&) {
             tree.mkdir("Plotmere.ini");
             tree.file("Plotmere.ini/kept.txt", 3);
         }},
        {"a socket", [](TempTree&, const std::string& path) { makeSocket(path); }},
        {"a link to a FIFO",
         [](TempTree& tree, const std::string&) {
             makeFifo(tree.path("elsewhere.fifo"));
             tree.symlink(tree.path("elsewhere.fifo"), "Plotmere.ini");
         }},
    };
    return cases;
}

TEST(PreferenceStoreOddFile, isSetAsideUnopenedAndSettingsAreSavedInAFreshFile) {
    for (const OddFile& odd : oddFiles()) {
        SCOPED_TRACE(odd.what);
        TempTree tree;
        const std::string path = tree.path("Plotmere.ini");
        odd.make(tree, path);
        const Identity before = identityOf(path);
        // Any FIFO involved gets a second name, so a watch can see whether the store opens it.
        std::unique_ptr<FifoWatch> watch;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            ASSERT_EQ(::link(path.c_str(), tree.path("watched.fifo").c_str()), 0) << std::strerror(errno);
            watch = std::make_unique<FifoWatch>(tree.path("watched.fifo"));
        }

        const auto store = PreferenceStore::file(qs(path));
        if (watch) {
            EXPECT_FALSE(watch->finish()) << "the store opened the FIFO";
        }
        ASSERT_TRUE(store->notice().has_value());
        EXPECT_EQ(*store->notice(),
                  QStringLiteral("“Plotmere.ini” was not a regular file and was set aside as "
                                 "“Plotmere.ini.set-aside” · Default settings in use"));
        EXPECT_EQ(identityOf(path + ".set-aside"), before) << "set aside as it was";
        EXPECT_FALSE(store->contains(QStringLiteral("native.gap")));

        store->setDouble(QStringLiteral("native.gap"), 3);
        EXPECT_EQ(identityOf(path).type, S_IFREG);
        const auto reread = PreferenceStore::file(qs(path));
        EXPECT_EQ(reread->doubleValue(QStringLiteral("native.gap")), 3.0);
        EXPECT_FALSE(reread->notice().has_value());
    }
}

TEST(PreferenceStoreOddFile, aLinkToARegularFileIsUsedAsItIs) {
    TempTree tree;
    const std::string target = tree.path("dotfiles.ini");
    PreferenceStore::file(qs(target))->setDouble(QStringLiteral("native.gap"), 2);
    tree.symlink(target, "Plotmere.ini");
    const auto store = PreferenceStore::file(qs(tree.path("Plotmere.ini")));
    EXPECT_FALSE(store->notice().has_value());
    EXPECT_EQ(store->doubleValue(QStringLiteral("native.gap")), 2.0);
}

TEST(PreferenceStoreOddFile, anEarlierSetAsideKeepsItsNameAndTheNextTakesAnother) {
    TempTree tree;
    const std::string path = tree.path("Plotmere.ini");
    std::ofstream(path + ".set-aside") << "earlier";
    tree.mkdir("Plotmere.ini");
    const auto store = PreferenceStore::file(qs(path));
    ASSERT_TRUE(store->notice().has_value());
    EXPECT_TRUE(store->notice()->contains(QStringLiteral("“Plotmere.ini.set-aside-2”")));
    EXPECT_EQ(identityOf(path + ".set-aside-2").type, S_IFDIR);
    std::ifstream earlier(path + ".set-aside");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "earlier");
}

// A file replaced by a FIFO while the application runs: the next change sets it aside and
// saves every value the store held, not just the new one.
TEST(PreferenceStoreOddFile, aFileReplacedWhileRunningKeepsEveryValue) {
    TempTree tree;
    const std::string path = tree.path("Plotmere.ini");
    const auto store = PreferenceStore::file(qs(path));
    store->setDouble(QStringLiteral("native.textSize"), 22);
    store->setBytes(QStringLiteral("native.visuals.v1"), QByteArray("\x01\x02", 2));
    makeFifo(tree.path("replacement.fifo"));
    ASSERT_EQ(::link(tree.path("replacement.fifo").c_str(), tree.path("watched.fifo").c_str()), 0);
    ASSERT_EQ(::rename(tree.path("replacement.fifo").c_str(), path.c_str()), 0);

    FifoWatch watch(tree.path("watched.fifo"));
    store->setDouble(QStringLiteral("native.gap"), 1);
    EXPECT_FALSE(watch.finish()) << "the store opened the FIFO";

    EXPECT_EQ(identityOf(path + ".set-aside").type, S_IFIFO);
    ASSERT_TRUE(store->notice().has_value());
    EXPECT_TRUE(store->notice()->endsWith(QStringLiteral(" · Settings saved in a new file")));
    const auto reread = PreferenceStore::file(qs(path));
    EXPECT_EQ(reread->doubleValue(QStringLiteral("native.textSize")), 22.0);
    EXPECT_EQ(reread->doubleValue(QStringLiteral("native.gap")), 1.0);
    EXPECT_EQ(reread->bytesValue(QStringLiteral("native.visuals.v1")), QByteArray("\x01\x02", 2));
}

// QSettings takes "<file>.lock" before each write; one that is a FIFO would hold the write for
// ever. It is set aside like the file, and the file itself keeps its values.
TEST(PreferenceStoreOddFile, anUnusableLockFileIsSetAsideBeforeAWrite) {
    TempTree tree;
    const std::string path = tree.path("Plotmere.ini");
    PreferenceStore::file(qs(path))->setDouble(QStringLiteral("native.textSize"), 22);
    const std::string lock = path + ".lock";
    makeFifo(lock);
    ASSERT_EQ(::link(lock.c_str(), tree.path("watched.fifo").c_str()), 0);

    FifoWatch watch(tree.path("watched.fifo"));
    const auto store = PreferenceStore::file(qs(path));
    store->setDouble(QStringLiteral("native.gap"), 1);
    EXPECT_FALSE(watch.finish()) << "the store opened the FIFO";

    EXPECT_EQ(identityOf(lock + ".set-aside").type, S_IFIFO);
    ASSERT_TRUE(store->notice().has_value());
    EXPECT_EQ(*store->notice(),
              QStringLiteral("“Plotmere.ini.lock” was not a regular file and was set aside as "
                             "“Plotmere.ini.lock.set-aside”"));
    const auto reread = PreferenceStore::file(qs(path));
    EXPECT_EQ(reread->doubleValue(QStringLiteral("native.textSize")), 22.0);
    EXPECT_EQ(reread->doubleValue(QStringLiteral("native.gap")), 1.0);
}

// A store that must not move what it finds (another program's file, only read here) keeps its
// values in memory, and saves them once the path holds nothing odd any more.
TEST(PreferenceStoreOddFile, leftAloneItWorksInMemoryUntilTheFileIsUsableAgain) {
    TempTree tree;
    const std::string path = tree.path("Plotmere Preview.ini");
    makeFifo(path);
    ASSERT_EQ(::link(path.c_str(), tree.path("watched.fifo").c_str()), 0);
    FifoWatch watch(tree.path("watched.fifo"));

    PreferenceStore store(qs(path), PreferenceStore::Unusable::leaveAlone);
    store.setDouble(QStringLiteral("native.gap"), 2);
    EXPECT_FALSE(watch.finish()) << "the store opened the FIFO";
    EXPECT_TRUE(store.inMemory());
    EXPECT_EQ(store.doubleValue(QStringLiteral("native.gap")), 2.0);
    EXPECT_EQ(identityOf(path).type, S_IFIFO) << "left where it was";
    ASSERT_TRUE(store.notice().has_value());
    EXPECT_EQ(*store.notice(),
              QStringLiteral("“Plotmere Preview.ini” is not a regular file and was left alone · "
                             "Settings last until Plotmere quits"));

    ::unlink(path.c_str());
    store.setDouble(QStringLiteral("native.textSize"), 14);
    EXPECT_FALSE(store.inMemory());
    const auto reread = PreferenceStore::file(qs(path));
    EXPECT_EQ(reread->doubleValue(QStringLiteral("native.gap")), 2.0);
    EXPECT_EQ(reread->doubleValue(QStringLiteral("native.textSize")), 14.0);
}

// The standard store is where QSettings keeps the user's INI files, and a FIFO there neither
// blocks it nor is opened.
TEST(PreferenceStoreStandard, aFifoAsTheSettingsFileDoesNotBlockStartUp) {
    QTemporaryDir folder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    const QString expected = folder.path() + QStringLiteral("/Brindlework/Plotmere.ini");
    EXPECT_EQ(PreferenceStore::userFile(QStringLiteral("Brindlework"), QStringLiteral("Plotmere")), expected);
    const std::string path = QFile::encodeName(expected).toStdString();
    ASSERT_EQ(::mkdir(QFile::encodeName(folder.path() + QStringLiteral("/Brindlework")).constData(), 0700),
              0);
    makeFifo(path);
    ASSERT_EQ(::link(path.c_str(), (path + ".watched").c_str()), 0);
    FifoWatch watch(path + ".watched");

    const auto store = PreferenceStore::standard();
    EXPECT_FALSE(watch.finish()) << "the store opened the FIFO";
    EXPECT_EQ(store->fileName(), expected);
    EXPECT_TRUE(store->notice().has_value());
    EXPECT_EQ(identityOf(path + ".set-aside").type, S_IFIFO);
    store->setDouble(QStringLiteral("native.gap"), 3);
    EXPECT_EQ(identityOf(path).type, S_IFREG);
}

}  // namespace
