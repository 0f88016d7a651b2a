#pragma once
// Building fixtures on disk. Every function raises CheckFailure with the path and the system's
// description when the file system refuses, so a fixture that cannot be built ends the run.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace FixtureFiles {

// A new folder (mode 0755); it must not exist yet.
void makeFolder(const QString& path);
// A new file of `size` bytes, every byte `fill`; it must not exist yet.
void writeFilled(const QString& path, std::int64_t size, unsigned char fill);
// A new symbolic link at `path` holding `target`.
void makeSymlink(const QString& target, const QString& path);
// rename(2): moves an item within one file system.
void moveItem(const QString& from, const QString& to);
// The whole content of a file, or CheckFailure.
QByteArray readAll(const QString& path);
// Whether an item (not following a final link) exists.
bool exists(const QString& path);

}  // namespace FixtureFiles
