/*
 * Builds the self-check's storage tree from one static table of four folders. Each listed child
 * becomes a folder holding three filled files, and one zero-length file sits beside the folders;
 * it relies on FixtureFiles for every folder and write.
 */
#include "SelfTest/selftestfixture.h"

#include "SelfTest/fixturefiles.h"

// The table is built once on first call and then shared. Only the first childCount children of a
// folder are used, so the empty fourth child of "Archives" is never created.
const std::array<SelfTestFolder, 4>& selfTestFolders() {
    static const std::array<SelfTestFolder, 4> folders{{
        {"Projects", {{{"Legacy backups", 480}, {"Build caches", 220}, {"Source code", 80}}}, 3},
        {"Library", {{{"Applications", 320}, {"Containers", 150}, {"Caches", 90}}}, 3},
        {"Media", {{{"Video", 260}, {"Music", 100}, {"Photos", 65}}}, 3},
        {"Archives", {{{"2025", 120}, {"2026", 55}, {"", 0}}}, 2},
    }};
    return folders;
}

void buildSelfTestFixture(const QString& root) {
    for (const SelfTestFolder& folder : selfTestFolders()) {
        const QString folderPath = root + QLatin1Char('/') + QString::fromUtf8(folder.name);
        FixtureFiles::makeFolder(folderPath);
        // Walking by childCount rather than the whole array keeps placeholder children out of the
        // tree.
        for (int i = 0; i < folder.childCount; ++i) {
            const SelfTestFolder::Child& child = folder.children[std::size_t(i)];
            const QString childPath = folderPath + QLatin1Char('/') + QString::fromUtf8(child.name);
            FixtureFiles::makeFolder(childPath);
            // Integer division truncates. For example, 480 KiB gives 491520 / 3 = 163840 bytes per
            // file, while 220 KiB gives 225280 / 3 = 75093 bytes, so those three files hold one
            // byte less than 220 KiB.
            const std::int64_t payloadSize = std::int64_t(child.kib) * 1024 / 3;
            for (unsigned char fill = 1; fill <= 3; ++fill) {
                FixtureFiles::writeFilled(childPath + QStringLiteral("/Data ") + QString::number(fill),
                                          payloadSize, fill);
            }
        }
    }
    // A size of 0 gives the tree one entry with no payload at all.
    FixtureFiles::writeFilled(root + QStringLiteral("/Empty file"), 0, 0);
}
