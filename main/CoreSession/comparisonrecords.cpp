#include "CoreSession/comparisonrecords.h"

#include <QDateTime>
#include <QLocale>

QString britishTimeText(std::int64_t secondsSince1970) {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(secondsSince1970).toLocalTime();
    return QLocale(QLocale::English, QLocale::UnitedKingdom)
        .toString(when, QStringLiteral("d MMM yyyy, HH:mm"));
}

QString ComparisonBaseline::shortName() const {
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString last = slash < 0 ? name : name.mid(slash + 1);
    return last.isEmpty() ? name : last;
}

QString ComparisonBaseline::timestampText() const {
    return timestamp ? britishTimeText(*timestamp) : QString();
}
