#include "CoreSession/scanfilerecords.h"

#include <QDateTime>
#include <QLocale>

QString SnapshotSource::shortName() const {
    if (kind != Kind::file) {
        return name;
    }
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString last = slash < 0 ? name : name.mid(slash + 1);
    return last.isEmpty() ? name : last;
}

QString SnapshotSource::timestampText() const {
    if (!timestamp) {
        return {};
    }
    const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(*timestamp)).toLocalTime();
    return QLocale(QLocale::English, QLocale::UnitedKingdom)
        .toString(when, QStringLiteral("d MMM yyyy, HH:mm"));
}
