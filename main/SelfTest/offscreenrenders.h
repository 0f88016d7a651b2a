#pragma once
// Offscreen previews of the self-check run: the storage map and the main window content in
// the light and dark looks, the content at its minimum size, and each settings tab, rendered
// into images without ever showing a window, with checks on what was painted.

#include <QString>

class CoreModel;

// `model` has a completed scan and views its root. Creates `directory` (with any missing
// parents) and writes native-map-light.png, native-map-dark.png, native-shell-light.png,
// native-shell-dark.png, native-shell-minimum.png, native-settings-<tab>.png for the tabs
// appearance, layout and about, and native-alert-dark.png and native-menu-dark.png (the Move to
// Trash confirmation and the entry menu of the selected entry in the dark look); then prints
// where they went. Raises CheckFailure with the
// label of the first failing check, or the system's description when a file cannot be written.
void renderOffscreenPreviews(CoreModel& model, const QString& directory);
