#pragma once
// The self-check's storage fixture: four top-level folders whose sub-folders each hold the
// payload "Data 1", "Data 2" and "Data 3" ((KiB × 1024) / 3 bytes each, filled with the byte
// values 1, 2 and 3), and a zero-length "Empty file" beside them.

#include <QString>
#include <array>

struct SelfTestFolder {
    const char* name;
    struct Child {
        const char* name;
        int kib;
    };
    std::array<Child, 3> children;
    int childCount;
};

// The four folders in creation order.
const std::array<SelfTestFolder, 4>& selfTestFolders();

// Builds the fixture directly in `root` (an existing, empty folder); raises CheckFailure when
// the file system refuses.
void buildSelfTestFixture(const QString& root);
