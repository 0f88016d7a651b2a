#pragma once
// The shipped release documents: each readable from the data folder and at least 501
// characters long, and the licences document carrying every notice the distribution needs and
// no path from the machine that built it.

#include <QString>
#include <QStringList>

// Raises CheckFailure "release documents are readable inside the bundle" or "bundled GPL,
// library and core notices survive without local build paths".
void checkReleaseDocuments();

// Whether the licences check refuses the all-zero revision of a build that could not tell which
// source it came from: release builds do, development builds (and their tests) do not.
#ifdef NDEBUG
inline constexpr bool refusesUnknownRevision = true;
#else
inline constexpr bool refusesUnknownRevision = false;
#endif

// What the licences check looks at, for tests: the problems found in `text` (empty when the
// text passes).
QStringList licenceProblems(const QString& text, bool refuseUnknownRevision = refusesUnknownRevision);
