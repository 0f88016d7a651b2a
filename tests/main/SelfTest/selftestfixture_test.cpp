/*
 * Builds the self-test fixture into a fresh temporary directory and checks the tree it lays down.
 * The root must hold exactly four folders and an empty file, and every leaf folder must hold three
 * files named Data 1 to Data 3, each made of one repeated byte equal to its number. A second test
 * checks that building into a directory that already has one of the fixture's folders throws
 * rather than mixing with it.
 */
#include "SelfTest/selftestfixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "SelfTest/fixturefiles.h"

namespace {

TEST(SelfTestFixture, FoldersPayloadSizesAndFillBytes) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    buildSelfTestFixture(temp.path());

    const QDir root(temp.path());
    // Hidden is included so a stray dot-file at the root would break the exact list, and sorting
    // by name keeps the comparison independent of directory order.
    EXPECT_EQ(root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("Archives"), QStringLiteral("Empty file"),
                           QStringLiteral("Library"), QStringLiteral("Media"), QStringLiteral("Projects")}));
    EXPECT_EQ(QFileInfo(root.filePath(QStringLiteral("Empty file"))).size(), 0);

    struct Row {
        const char* path;
        qint64 size;
    };
    // (KiB × 1024) / 3 with integer division.
    const Row rows[] = {{"Projects/Legacy backups", 163840},
                        {"Projects/Build caches", 75093},
                        {"Projects/Source code", 27306},
                        {"Library/Applications", 109226},
                        {"Library/Containers", 51200},
                        {"Library/Caches", 30720},
                        {"Media/Video", 88746},
                        {"Media/Music", 34133},
                        {"Media/Photos", 22186},
                        {"Archives/2025", 40960},
                        {"Archives/2026", 18773}};
    // Worked from the comment above: 163840 × 3 = 491520 = 480 × 1024, and 220 KiB gives 225280 /
    // 3 = 75093.33, kept as 75093.
    for (const Row& row : rows) {
        const QDir folder(root.filePath(QString::fromLatin1(row.path)));
        // Each leaf folder must hold exactly the three data files, so an extra or missing file
        // fails before the contents are read.
        EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                  QStringList({QStringLiteral("Data 1"), QStringLiteral("Data 2"), QStringLiteral("Data 3")}))
            << row.path;
        // fill is both the file's number and its expected byte, so Data 2 must be row.size bytes
        // of value 2, and any wrong length or single wrong byte fails the comparison.
        for (char fill = 1; fill <= 3; ++fill) {
            const QByteArray content =
                FixtureFiles::readAll(folder.filePath(QStringLiteral("Data ") + QString::number(fill)));
            EXPECT_EQ(content, QByteArray(row.size, fill)) << row.path << " Data " << int(fill);
        }
    }
    // The rows list the 2025 and 2026 folders of Archives, but they cannot catch a third one, so
    // the number of subfolders is checked on its own.
    EXPECT_EQ(
        QDir(root.filePath(QStringLiteral("Archives"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
        2);
}

TEST(SelfTestFixture, RefusesToBuildOverAnExistingTree) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // A single pre-existing folder with a fixture name is enough to make the build refuse.
    ASSERT_TRUE(QDir(temp.path()).mkdir(QStringLiteral("Media")));
    EXPECT_ANY_THROW(buildSelfTestFixture(temp.path()));
}

}  // namespace
