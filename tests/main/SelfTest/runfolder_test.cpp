/*
 * Checks RunFolder, which creates a uniquely named working folder under the temporary folder for
 * one run and removes it when the object goes out of scope, even when it leaves by an exception.
 * TemporaryFolderOverride points TMPDIR at a folder the test owns, so the test can check both
 * where the folder is created and what happens when it cannot be created. The first test leaves
 * the scope by throwing, as a failing check does, and expects the folder to be gone afterwards.
 * The second test expects a CheckFailure that carries the system's error text.
 */
#include "SelfTest/runfolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Preferences/preferencestore.h"
#include "SelfTest/checkfailure.h"

namespace {

// Points the temporary folder somewhere else for the life of the object.
class TemporaryFolderOverride {
public:
    // Saves the old value and whether it was set before overwriting it, so the destructor can
    // restore it or unset it; had_ tells an empty TMPDIR apart from an absent one.
    explicit TemporaryFolderOverride(const QByteArray& path)
        : saved_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR")) {
        qputenv("TMPDIR", path);
    }
    ~TemporaryFolderOverride() {
        if (had_) {
            qputenv("TMPDIR", saved_);
        } else {
            qunsetenv("TMPDIR");
        }
    }

private:
    QByteArray saved_;
    bool had_;
};

TEST(RunFolder, LivesInTheTemporaryFolderAndIsRemovedEvenWhenTheRunFails) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // QFile::encodeName turns the path into the local file-name encoding that an environment
    // variable holds.
    const TemporaryFolderOverride override(QFile::encodeName(temp.path()));
    QString path;
    try {
        const RunFolder run(QStringLiteral("plotmere-native-"));
        path = run.path();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("plotmere-native-")));
        EXPECT_EQ(QFileInfo(path).fileName().size(), QStringLiteral("plotmere-native-").size() + 36);
        EXPECT_TRUE(QFileInfo(run.fixture()).isDir());
        EXPECT_EQ(
            QDir(run.fixture()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 0);

        // Setting a value and syncing puts the preference file on disk, in the run folder itself
        // beside the fixture rather than inside it.
        const auto store = run.preferences(QStringLiteral("selftest"));
        store->setDouble(QStringLiteral("native.gap"), 3);
        store->sync();
        EXPECT_TRUE(QFileInfo(store->fileName()).absolutePath() == path);
        EXPECT_TRUE(QFileInfo::exists(store->fileName()));
        // The preference file never shows up in the scanned fixture.
        EXPECT_FALSE(store->fileName().startsWith(run.fixture()));
        // A nested folder inside the fixture means the removal has to be recursive.
        QDir(run.fixture()).mkpath(QStringLiteral("deep/er"));
        // Throwing leaves the try block and destroys run, so the check after the catch shows
        // whether cleanup happens on the failure path.
        throw CheckFailure(QStringLiteral("scan timeout"));
    } catch (const CheckFailure& failure) {
        EXPECT_EQ(failure.description(), QStringLiteral("scan timeout"));
    }
    ASSERT_FALSE(path.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(RunFolder, UncreatableFolderFailsWithTheSystemsDescription) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString missing = temp.path() + QStringLiteral("/missing");
    // TMPDIR names a folder that does not exist, so creating the run folder in it must fail.
    const TemporaryFolderOverride override(QFile::encodeName(missing));
    try {
        const RunFolder run(QStringLiteral("plotmere-benchmark-"));
        FAIL() << "created " << run.path().toStdString();
    } catch (const CheckFailure& failure) {
        EXPECT_TRUE(failure.description().startsWith(QStringLiteral("Could not create the run folder ") +
                                                     missing + QStringLiteral("/plotmere-benchmark-")))
            << failure.description().toStdString();
        EXPECT_TRUE(failure.description().endsWith(QStringLiteral(": No such file or directory")))
            << failure.description().toStdString();
    }
    // The failed attempt must not create the missing parent folder either.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

}  // namespace
