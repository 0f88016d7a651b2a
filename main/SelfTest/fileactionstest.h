#pragma once
// The entry-action checks of the self-check run, on their own fixture ("plotmere-actions-"
// run folder) and model: the Move to Trash confirmation and its guards (stale scans, replaced
// items and ancestors, provider failures, the scan root, symbolic links), the zoom-preserving
// refresh, and the entry menu and accessibility actions that lead to it. A substitute Trash
// moves items into the run folder, so nothing reaches the user's Trash; only with
// `nativeTrash` does a probe folder go through the desktop Trash and come back.

class FileActionsTest {
public:
    // Raises CheckFailure with the label of the first failing check; prints the pass line (and
    // the native Trash line) on standard output.
    static void run(bool nativeTrash);
};
