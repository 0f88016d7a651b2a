#pragma once
// "Copy Path": the entry's full path as plain text on the system clipboard.

#include <QString>

// Replaces the clipboard's content with exactly `path`; true when the clipboard now holds it.
// Main thread only (needs the application object).
bool copyPathToClipboard(const QString& path);
