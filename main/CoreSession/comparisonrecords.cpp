/*
 * Derives display text for a comparison baseline: the last segment of its path, and its timestamp
 * formatted by DisplayText.
 */
#include "CoreSession/comparisonrecords.h"

#include "CoreSession/displaytext.h"

QString ComparisonBaseline::shortName() const {
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString last = slash < 0 ? name : name.mid(slash + 1);
    return last.isEmpty() ? name : last;
}

QString ComparisonBaseline::timestampText(bool withSeconds) const {
    return timestamp ? DisplayText::time(*timestamp, withSeconds) : QString();
}
