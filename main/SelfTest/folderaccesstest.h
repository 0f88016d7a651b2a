#pragma once
// The folder-access checks of the self-check run: remembering, restoring, refreshing and
// forgetting the chosen folder, the scoped-mode scan rules and balanced access, run against
// substitute bookmark operations that record every call, plus one round trip through this
// platform's real bookmarks and a model on the saved preferences. Works in its own run folder
// ("plotmere-bookmark-").

class FolderAccessTest {
public:
    // Raises CheckFailure with the label of the first failing check; writes the pass line to
    // standard error.
    static void run();
};
