#pragma once
// Comparing the map with an earlier scan, from the choice of a baseline to the end of the
// comparison. The comparison itself runs in the core: the flow asks it to compare, reads the
// comparison in force once the core's job ends, remembers the baseline so that a new scan of
// the same root is compared again, and says what the status line and the labels read. The
// remembered scans a user may pick are listed off the interface thread.
//
// Owned by the model, which runs the compare job like its other jobs (poll, status, cancel)
// and tells the flow when it ended and when a new snapshot replaced the compared one.
// Main thread only.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

#include "CoreSession/comparisonrecords.h"
#include "CoreSession/coresession.h"
#include "CoreSession/rememberedscans.h"

class ComparisonFlow : public QObject {
    Q_OBJECT
public:
    // Works through `session` (the model's, which outlives the flow); lists remembered scans of
    // the history folder `historyDir` with `reader` on a pool thread.
    ComparisonFlow(CoreSession& session, RememberedScansReader reader, QByteArray historyDir,
                   QObject* parent = nullptr);

    // Lists remembered scans with `reader` in the history folder `historyDir` from now on.
    void setRememberedScansReader(RememberedScansReader reader, QByteArray historyDir);

    // The comparison in force; none while the map is plain.
    const std::optional<CoreComparison>& comparison() const { return comparison_; }
    bool comparing() const { return comparison_.has_value(); }
    // The baseline asked for last (also while its job runs, and after it failed).
    const QByteArray& baselinePath() const { return baselinePath_; }

    // Asks the core to compare the snapshot of root `rootPath` with the export file at `path`;
    // false when the core refused (a job runs, or there is no snapshot).
    bool start(const QByteArray& path, const QString& rootPath);
    // Ends the comparison in force (and forgets its baseline).
    void stop();
    // The compare job ended, however: the comparison in force is read again from the core (a
    // failed or cancelled one leaves the one before). False when it could not be read.
    bool jobEnded();
    // A new snapshot of `rootPath` replaced the compared one, which ended the comparison in the
    // core. The baseline to compare the new snapshot with when it is a scan of the root that
    // was compared; none otherwise (the baseline is forgotten).
    std::optional<QByteArray> snapshotReplaced(const QString& rootPath, bool scan);

    // What the comparison compares with, for labels: "13 Dec 2026, 09:14" (with seconds when
    // another scan listed last falls in the same minute), or the baseline file's name when it
    // has no time; empty without a comparison.
    QString since() const;
    // The status line in `measure`, naming the baseline's root when it is not `rootPath`:
    // "Since 13 Dec 2026, 09:14 (/srv/data): +5.1 GiB · 1,234 entries changed"; "no net change"
    // when what changed adds up to nothing, "nothing changed" when no entry changed. The time has
    // its seconds as since() gives them. Empty without a comparison.
    QString statusLine(SizeMeasure measure, const QString& rootPath) const;
    static QString statusLine(const CoreComparison& comparison, SizeMeasure measure, const QString& rootPath,
                              bool withSeconds = false);

    // Lists the remembered scans of `root` (bytes) off the interface thread; rememberedListed
    // follows. Records made after the second `ownTimestampFrom` (the scan on the map, remembered
    // once it finished) and the record at `ownPath` (the file on the map, or the record saved
    // for it) are left out.
    void listRemembered(const QByteArray& root, std::optional<std::int64_t> ownTimestampFrom,
                        const QByteArray& ownPath);

Q_SIGNALS:
    // The comparison in force changed (started, stopped, ended with the snapshot).
    void comparisonChanged();
    // The answer of listRemembered for `root`: the scans (newest first) and what could not be
    // read, or `failure` when the list itself could not be read.
    void rememberedListed(const QByteArray& root, const RememberedScans& scans, const QString& failure);

private:
    void setComparison(std::optional<CoreComparison> comparison);
    // The baseline's time reads like another scan's listed last without its seconds.
    bool baselineNeedsSeconds() const;

    CoreSession& session_;
    RememberedScansReader reader_;
    QByteArray historyDir_;
    std::optional<CoreComparison> comparison_;
    QByteArray baselinePath_;
    QString comparedRoot_;             // the root of the snapshot the baseline was asked for
    QList<std::int64_t> listedTimes_;  // the times of the remembered scans listed last
};
