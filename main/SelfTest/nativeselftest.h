#pragma once
// The self-check run: release documents, the fixture, saved preferences, appearance, a real
// scan with navigation, accessibility, entry actions (FileActionsTest), folder access
// (FolderAccessTest) and, when asked, offscreen previews. Needs a QApplication on the
// offscreen platform; never shows a window.

#include <QString>
#include <QStringList>
#include <optional>

class NativeSelfTest {
public:
    // Runs every step with the process's arguments. Raises CheckFailure (the first failed
    // check) on failure; prints the pass lines and returns normally on success.
    static void run();
    // The same with explicit arguments: "--render-dir DIR" writes the previews to DIR,
    // "--test-native-trash" also exercises the desktop Trash.
    static void run(const QStringList& arguments);

    // The folder after "--render-dir", when one follows it.
    static std::optional<QString> renderDirectory(const QStringList& arguments);
};
