#include "Comparison/comparisonflow.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>

namespace {

// A count with its digits grouped the English way: "1,234".
QString grouped(std::uint64_t count) {
    QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(qulonglong(count));
}

}  // namespace

ComparisonFlow::ComparisonFlow(CoreSession& session, RememberedScansReader reader, QByteArray historyDir,
                               QObject* parent)
    : QObject(parent), session_(session), reader_(std::move(reader)), historyDir_(std::move(historyDir)) {}

void ComparisonFlow::setRememberedScansReader(RememberedScansReader reader, QByteArray historyDir) {
    reader_ = std::move(reader);
    historyDir_ = std::move(historyDir);
}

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
    const bool again = scan && !baselinePath_.isEmpty() && comparing() && rootPath == comparedRoot_;
    const QByteArray baseline = baselinePath_;
    if (!again) {
        baselinePath_.clear();
        comparedRoot_.clear();
    }
    setComparison(std::nullopt);
    return again ? std::optional<QByteArray>(baseline) : std::nullopt;
}

void ComparisonFlow::setComparison(std::optional<CoreComparison> comparison) {
    if (comparison == comparison_) {
        return;
    }
    comparison_ = std::move(comparison);
    Q_EMIT comparisonChanged();
}

QString ComparisonFlow::since() const {
    if (!comparison_) {
        return {};
    }
    const ComparisonBaseline& baseline = comparison_->baseline;
    return baseline.timestamp ? baseline.timestampText() : baseline.shortName();
}

QString ComparisonFlow::statusLine(SizeMeasure measure, const QString& rootPath) const {
    return comparison_ ? statusLine(*comparison_, measure, rootPath) : QString();
}

QString ComparisonFlow::statusLine(const CoreComparison& comparison, SizeMeasure measure,
                                   const QString& rootPath) {
    const ComparisonBaseline& baseline = comparison.baseline;
    QString line =
        QStringLiteral("Since ") + (baseline.timestamp ? baseline.timestampText() : baseline.shortName());
    if (!baseline.rootPath.isEmpty() && baseline.rootPath != rootPath) {
        line += QStringLiteral(" (") + baseline.rootPath + QLatin1Char(')');
    }
    const ComparisonSummary& summary =
        measure == SizeMeasure::apparent ? comparison.apparent : comparison.allocated;
    line += QStringLiteral(": ") + summary.text;
    if (summary.changed == 0) {
        return line + QStringLiteral(" · nothing changed");
    }
    return line + QStringLiteral(" · ") + grouped(summary.changed) +
           (summary.changed == 1 ? QStringLiteral(" entry changed") : QStringLiteral(" entries changed"));
}

void ComparisonFlow::listRemembered(const QByteArray& root, std::optional<std::int64_t> ownTimestampFrom,
                                    const QByteArray& ownPath) {
    // The reader touches the disk: it runs on a pool thread with copies of everything it needs,
    // and its answer comes back by a queued call, dropped if the flow is gone by then.
    QPointer<ComparisonFlow> flow(this);
    QThreadPool::globalInstance()->start([flow, reader = reader_, dir = historyDir_, root, ownTimestampFrom,
                                          ownPath] {
        auto decoded = reader ? reader(dir, root)
                              : CoreDecoded<RememberedScans>(
                                    unexpected(CoreDecodeError{CoreDecodeError::Kind::noDocument, {}}));
        RememberedScans scans;
        QString failure;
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
        if (application == nullptr) {
            return;
        }
        QMetaObject::invokeMethod(
            application,
            [flow, root, scans = std::move(scans), failure] {
                if (flow) {
                    Q_EMIT flow->rememberedListed(root, scans, failure);
                }
            },
            Qt::QueuedConnection);
    });
}
