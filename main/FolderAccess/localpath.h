#pragma once
// Local paths as the file system knows them: raw bytes. A name need not be UTF-8, so a path is
// carried as bytes (or as a file URL whose path keeps those bytes percent-encoded) from where it
// is chosen to the call that acts on it; text is only what the window shows, decoded lossily.

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace LocalPath {

// The file URL of an absolute path given as bytes; bytes that are not UTF-8 stay
// percent-encoded in it, so bytesOf(urlOf(p)) == p for every path.
QUrl urlOf(const QByteArray& path);
// The raw path bytes of a local file URL (empty for any other URL).
QByteArray bytesOf(const QUrl& url);
// The path as text for display: invalid UTF-8 becomes U+FFFD.
QString display(const QByteArray& path);
// The path with "." and ".." components removed and repeated separators collapsed (".." at the
// root stays at the root).
QByteArray standardized(const QByteArray& path);
// A location as typed or chosen, as an absolute standardised path: "~" stands for the home
// folder, and a relative location is taken from the working folder.
QByteArray absoluteFolder(const QByteArray& location);

// A path whose text came from a display (a toolkit dialog, a text field) has lost the bytes of
// names that are not UTF-8: each became U+FFFD. When `path` contains U+FFFD and does not exist,
// this looks for the one existing path whose display is the same text, component by component,
// and returns it; otherwise (nothing lost, the path exists, no match or more than one) it
// returns `path` unchanged. Touches the disk only in the first case.
QByteArray recoverDisplayed(const QByteArray& path);

}  // namespace LocalPath
