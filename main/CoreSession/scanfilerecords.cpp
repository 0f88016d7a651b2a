/*
 * Display forms of a snapshot's source: a short name and a timestamp text.
 */
#include "CoreSession/scanfilerecords.h"

#include "CoreSession/displaytext.h"

QString SnapshotSource::shortName() const {
    if (kind != Kind::file) {
        return name;
    }
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    // Only a file's name is cut at its last slash; a path ending in "/" leaves nothing, so the
    // whole name is kept.
    const QString last = slash < 0 ? name : name.mid(slash + 1);
    return last.isEmpty() ? name : last;
}

QString SnapshotSource::timestampText() const {
    if (!timestamp) {
        return {};
    }
    return DisplayText::time(std::int64_t(*timestamp));
}
