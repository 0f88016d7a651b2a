#pragma once
// How the shell writes numbers and times for people: one place for counts, sizes and times, so
// a count reads the same in the status line, the list, the windows and the settings.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace DisplayText {

// A count with its digits grouped in the user's locale ("12,345", "12.345", "12 345"); where
// the locale groups nothing (the C and POSIX locales of a fresh machine), the English way.
QString count(std::uint64_t count);

// `count` followed by `one` or `many`: "1 entry", "12,345 entries".
QString counted(std::uint64_t count, const QString& one, const QString& many);

// A size as the map writes sizes (binary units, one decimal): "512 B", "12.3 MiB".
QString size(std::uint64_t bytes);

// A time in seconds since 1970 in local time, British form: "13 Dec 2026, 09:14", with seconds
// ("13 Dec 2026, 09:14:05") when `withSeconds`.
QString time(std::int64_t secondsSince1970, bool withSeconds = false);

// Whether two times read alike without their seconds (the same local minute).
bool sameMinute(std::int64_t a, std::int64_t b);

// The times in `times` as `time` writes them, each with seconds when another of them falls in
// the same minute, so that no two read alike.
QStringList distinctTimes(const QList<std::int64_t>& times);

}  // namespace DisplayText
