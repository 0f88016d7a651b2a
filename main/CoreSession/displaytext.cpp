/*
 * Formats counts, byte sizes and epoch times as text, through QLocale and QDateTime. count
 * underlies counted, and time underlies sameMinute, which distinctTimes uses to decide which times
 * need their seconds.
 */
#include "CoreSession/displaytext.h"

#include <QDateTime>
#include <QLocale>
#include <array>
#include <cmath>

namespace DisplayText {

QString count(std::uint64_t count) {
    // Digits are always grouped: "12345 entries" reads worse than "12,345 entries", so English
    // grouping stands in where the locale has none.
    QLocale locale;
    // Example: under the C locale, 12345 goes through the UK English fallback and becomes
    // "12,345".
    if (locale.language() == QLocale::C || locale.groupSeparator().isEmpty()) {
        locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    }
    // Cleared because a locale's number options may ask to omit the separator.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(qulonglong(count));
}

QString counted(std::uint64_t number, const QString& one, const QString& many) {
    return count(number) + QLatin1Char(' ') + (number == 1 ? one : many);
}

QString size(std::uint64_t bytes) {
    if (bytes < 1024) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    static constexpr std::array<const char*, 5> units{"KiB", "MiB", "GiB", "TiB", "PiB"};
    // ldexp with -10 divides exactly by 1024, so 1536 gives "1.5 KiB". The loop stops at PiB, so
    // larger sizes read as thousands of PiB.
    double value = std::ldexp(double(bytes), -10);
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < units.size()) {
        value = std::ldexp(value, -10);
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString time(std::int64_t secondsSince1970, bool withSeconds) {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(secondsSince1970).toLocalTime();
    return QLocale(QLocale::English, QLocale::UnitedKingdom)
        .toString(when,
                  withSeconds ? QStringLiteral("d MMM yyyy, HH:mm:ss") : QStringLiteral("d MMM yyyy, HH:mm"));
}

bool sameMinute(std::int64_t a, std::int64_t b) {
    // Compares the texts without seconds, so times in the same printed local minute match.
    return time(a) == time(b);
}

QStringList distinctTimes(const QList<std::int64_t>& times) {
    QStringList texts;
    texts.reserve(times.size());
    for (qsizetype i = 0; i < times.size(); ++i) {
        bool alike = false;
        // One alike partner other than itself is enough to add seconds.
        for (qsizetype j = 0; j < times.size() && !alike; ++j) {
            alike = j != i && sameMinute(times[i], times[j]);
        }
        texts << time(times[i], alike);
    }
    return texts;
}

}  // namespace DisplayText
