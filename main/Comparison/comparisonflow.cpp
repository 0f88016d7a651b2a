/*
 * Relays a comparison between the core session and the interface, keeping the baseline path and
 * its root so that a new scan of that root can be compared again with the same baseline. start
 * asks the core to compare, and jobEnded, called once the core's job is over, copies the core's
 * comparison into comparison_. snapshotReplaced drops the comparison when the core's snapshot
 * changes. setComparison is the one place comparison_ changes, and it emits comparisonChanged only
 * when the value really differs. Remembered scans are listed on a pool thread, and their times are
 * kept so that since() and statusLine add seconds only where minutes would clash.
 */
#include "Comparison/comparisonflow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "CoreSession/displaytext.h"

ComparisonFlow::ComparisonFlow(CoreSession& session, RememberedScansReader reader, QByteArray historyDir,
                               QObject* parent)
    : QObject(parent), session_(session), reader_(std::move(reader)), historyDir_(std::move(historyDir)) {}

void ComparisonFlow::setRememberedScansReader(RememberedScansReader reader, QByteArray historyDir) {
    reader_ = std::move(reader);
    historyDir_ = std::move(historyDir);
}

// The baseline and root are stored only after the core accepts, so a refused request leaves any
// earlier baseline as it was.
bool ComparisonFlow::start(const QByteArray& path, const QString& rootPath) {
    if (path.isEmpty() || !session_.compareStart(path)) {
        return false;
    }
    baselinePath_ = path;
    comparedRoot_ = rootPath;
    return true;
}

void ComparisonFlow::stop() {
    session_.compareStop();
    baselinePath_.clear();
    comparedRoot_.clear();
    setComparison(std::nullopt);
}

// A comparison that cannot be decoded counts as none, so labels never show a stale comparison.
bool ComparisonFlow::jobEnded() {
    auto decoded = session_.comparison();
    if (!decoded) {
        setComparison(std::nullopt);
        return false;
    }
    setComparison(std::move(decoded).value());
    return true;
}

std::optional<QByteArray> ComparisonFlow::snapshotReplaced(const QString& rootPath, bool scan) {
    // The baseline is kept only for a new scan of the compared root; for example, rescanning
    // /srv/data while comparing it returns the baseline, while opening a file returns none and
    // forgets it.
    const bool again = scan && !baselinePath_.isEmpty() && comparing() && rootPath == comparedRoot_;
    // The copy is taken before the clearing below so it can still be returned.
    const QByteArray baseline = baselinePath_;
    if (!again) {
        baselinePath_.clear();
        comparedRoot_.clear();
        listedTimes_.clear();
    }
    setComparison(std::nullopt);
    return again ? std::optional<QByteArray>(baseline) : std::nullopt;
}

void ComparisonFlow::setComparison(std::optional<CoreComparison> comparison) {
    // An equal value emits nothing, so repeated reads of an unchanged comparison cause no redraws.
    if (comparison == comparison_) {
        return;
    }
    comparison_ = std::move(comparison);
    Q_EMIT comparisonChanged();
}

bool ComparisonFlow::baselineNeedsSeconds() const {
    if (!comparison_ || !comparison_->baseline.timestamp) {
        return false;
    }
    const std::int64_t baseline = *comparison_->baseline.timestamp;
    // If the baseline is 09:14:05 and a listed scan is 09:14:40, both read 09:14, so seconds are
    // needed; the baseline's own time is skipped by the inequality.
    for (const std::int64_t other : std::as_const(listedTimes_)) {
        if (other != baseline && DisplayText::sameMinute(other, baseline)) {
            return true;
        }
    }
    return false;
}

QString ComparisonFlow::since() const {
    if (!comparison_) {
        return {};
    }
    const ComparisonBaseline& baseline = comparison_->baseline;
    return baseline.timestamp ? baseline.timestampText(baselineNeedsSeconds()) : baseline.shortName();
}

QString ComparisonFlow::statusLine(SizeMeasure measure, const QString& rootPath) const {
    return comparison_ ? statusLine(*comparison_, measure, rootPath, baselineNeedsSeconds()) : QString();
}

QString ComparisonFlow::statusLine(const CoreComparison& comparison, SizeMeasure measure,
                                   const QString& rootPath, bool withSeconds) {
    const ComparisonBaseline& baseline = comparison.baseline;
    QString line = QStringLiteral("Since ") +
                   (baseline.timestamp ? baseline.timestampText(withSeconds) : baseline.shortName());
    // The baseline's root is named only when it is known and differs from the map's root.
    if (!baseline.rootPath.isEmpty() && baseline.rootPath != rootPath) {
        line += QStringLiteral(" (") + baseline.rootPath + QLatin1Char(')');
    }
    const ComparisonSummary& summary =
        measure == SizeMeasure::apparent ? comparison.apparent : comparison.allocated;
    // The summary is the one for the measure shown, so the counts follow the apparent or allocated
    // switch.
    if (summary.changed == 0) {
        return line + QStringLiteral(": nothing changed");
    }
    // Entries that grew and shrank (or came and went) by the same amount leave the total as it
    // was: the total is then a net figure, and says so, beside the entries that did change.
    const QString total = summary.change == 0 ? QStringLiteral("no net change") : summary.text;
    return line + QStringLiteral(": ") + total + QStringLiteral(" · ") +
           DisplayText::counted(summary.changed, QStringLiteral("entry changed"),
                                QStringLiteral("entries changed"));
}

void ComparisonFlow::listRemembered(const QByteArray& root, std::optional<std::int64_t> ownTimestampFrom,
                                    const QByteArray& ownPath) {
    // The reader touches the disk: it runs on a pool thread with copies of everything it needs,
    // and its answer comes back by a queued call, dropped if the flow is gone by then.
    QPointer<ComparisonFlow> flow(this);
    // The reader and folder are captured by value, so a setRememberedScansReader call made while
    // this runs does not affect it.
    QThreadPool::globalInstance()->start([flow, reader = reader_, dir = historyDir_, root, ownTimestampFrom,
                                          ownPath] {
        // Without a reader, the listing fails as a noDocument error and is reported through
        // failure.
        auto decoded = reader ? reader(dir, root)
                              : CoreDecoded<RememberedScans>(
                                    unexpected(CoreDecodeError{CoreDecodeError::Kind::noDocument, {}}));
        RememberedScans scans;
        QString failure;
        // A refusal yields a failure line and no records.
        if (decoded && !decoded->refused.isEmpty()) {
            failure = QStringLiteral("Could not list the remembered scans: ") + decoded->refused;
        } else if (decoded) {
            scans.issues = decoded->issues;
            for (const RememberedScan& record : std::as_const(decoded->records)) {
                // Times are whole seconds: an earlier scan remembered in the second this one
                // started is still an earlier scan, so only later records are taken for its own.
                const bool own = (ownTimestampFrom && record.timestamp > *ownTimestampFrom) ||
                                 (!ownPath.isEmpty() && record.path == ownPath);
                if (!own) {
                    scans.records.append(record);
                }
            }
        } else {
            failure = QStringLiteral("Could not list the remembered scans: ") + decoded.error().description();
        }
        QCoreApplication* application = QCoreApplication::instance();
        // Without an application there is no main thread to answer on, so the result is dropped.
        if (application == nullptr) {
            return;
        }
        QMetaObject::invokeMethod(
            application,
            [flow, root, scans = std::move(scans), failure] {
                if (flow) {
                    // listedTimes_ is replaced before the signal, and is emptied on failure, so
                    // slots that read since() see times from this listing only.
                    flow->listedTimes_.clear();
                    for (const RememberedScan& record : scans.records) {
                        flow->listedTimes_.append(record.timestamp);
                    }
                    Q_EMIT flow->rememberedListed(root, scans, failure);
                }
            },
            Qt::QueuedConnection);
    });
}
