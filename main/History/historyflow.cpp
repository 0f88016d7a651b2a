/*
 * Drives saving scans into history, and measuring and forgetting that history, for the window. A
 * successful scan starts a save through the session, whose progress is polled every 100 ms until
 * it stops running. A scan arriving while a save or forget runs becomes the single waiting
 * revision, which startWaiting takes up once both are idle. Usage measurement and forgetting run
 * on pool threads through offThread and report back on the interface thread. Requests for usage
 * made during a measurement are merged into one rerun.
 */
#include "History/historyflow.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include "CoreSession/displaytext.h"
#include "Preferences/preferencestore.h"

namespace {

const QString separator = QStringLiteral(" · ");

// Runs `work` on a pool thread and hands its outcome to `done` on the interface thread, unless
// `flow` is gone by then.
template <typename Work, typename Done>
void offThread(HistoryFlow* flow, Work work, Done done) {
    // The QPointer becomes null once the flow is destroyed, so a late result is dropped; the work
    // itself still runs to completion.
    QPointer<HistoryFlow> guard(flow);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)] {
        auto outcome = work();
        // Results are posted to the application object, so the call queues onto the interface
        // thread from this pool thread. With no application, nothing is delivered.
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr) {
            return;
        }
        QMetaObject::invokeMethod(
            application,
            [guard, done, outcome = std::move(outcome)] {
                if (guard) {
                    done(*guard, outcome);
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace

HistoryFlow::HistoryFlow(CoreSession& session, std::shared_ptr<PreferenceStore> defaults,
                         std::shared_ptr<HistoryStore> store, QObject* parent)
    : QObject(parent), session_(session), defaults_(std::move(defaults)), store_(std::move(store)) {
    const QVariant saved = defaults_->value(QString::fromLatin1(rememberKey));
    // An unset preference means on: no stored value gives true, and a stored false gives false.
    remembering_ = !saved.isValid() || saved.toBool();
    pollTimer_.setInterval(100);
    pollTimer_.setTimerType(Qt::CoarseTimer);
    connect(&pollTimer_, &QTimer::timeout, this, &HistoryFlow::poll);
}

HistoryFlow::~HistoryFlow() = default;

void HistoryFlow::setRemembering(bool on) {
    // The value is written even when unchanged, so an explicit choice replaces the unset default.
    defaults_->setValue(QString::fromLatin1(rememberKey), on);
    if (remembering_ == on) {
        return;
    }
    remembering_ = on;
    if (!on) {
        // Turning off drops a scan waiting to be saved; a save already running is left to finish.
        waiting_.reset();
    }
    Q_EMIT rememberingChanged();
}

void HistoryFlow::setStore(std::shared_ptr<HistoryStore> store) {
    store_ = std::move(store);
    // Usage measured for the old store no longer applies; it is measured again only if usage has
    // been asked for.
    usage_.reset();
    if (usageWanted_) {
        refreshUsage();
    }
}

// --- saving ---

void HistoryFlow::scanSucceeded(std::uint64_t revision) {
    if (!remembering_ || store_ == nullptr) {
        return;
    }
    // Only the newest waiting revision is kept. If scans 5 and then 6 arrive while 4 is saving,
    // only 6 is left waiting.
    if (saving_ || forgetting_) {
        waiting_ = revision;
        return;
    }
    startSave(revision);
}

void HistoryFlow::startSave(std::uint64_t revision) {
    // Refused when the snapshot is no longer that scan; then there is nothing to remember.
    if (!session_.startHistorySave(store_->folder(), revision, keptPerFolder, mostBytes)) {
        return;
    }
    saving_ = true;
    savingRevision_ = revision;
    pollTimer_.start();
    Q_EMIT savingChanged();
}

void HistoryFlow::poll() {
    if (!saving_) {
        return;
    }
    const auto save = session_.historySave();
    if (!save) {
        saveEnded();
        Q_EMIT statusMessage(QStringLiteral("Could not remember this scan: ") + save.error().description());
        return;
    }
    // Either no save exists or it is still running, so the next tick checks again.
    if (!save.value() || save.value()->running) {
        return;
    }
    const CoreHistorySave ended = *save.value();
    // Only a saved outcome with a path becomes the record, replacing any earlier one, so recordOf
    // answers only for the latest saved revision.
    if (ended.outcome == CoreHistorySave::Outcome::saved && !ended.path.isEmpty()) {
        saved_.emplace(savingRevision_, QFile::encodeName(ended.path));
    }
    saveEnded();
    if (ended.outcome == CoreHistorySave::Outcome::failed) {
        Q_EMIT statusMessage(ended.message.isEmpty() ? QStringLiteral("Could not remember this scan.")
                                                     : ended.message);
    }
}

QByteArray HistoryFlow::recordOf(std::uint64_t revision) const {
    // Empty bytes mean no record is known for that revision.
    return saved_ && saved_->first == revision ? saved_->second : QByteArray();
}

// This runs on every ending, failures included, so a waiting scan still gets its turn after a
// failed save.
void HistoryFlow::saveEnded() {
    saving_ = false;
    pollTimer_.stop();
    Q_EMIT savingChanged();
    if (usageWanted_) {
        refreshUsage();
    }
    startWaiting();
}

void HistoryFlow::startWaiting() {
    if (!waiting_ || saving_ || forgetting_) {
        return;
    }
    const std::uint64_t revision = *waiting_;
    // waiting_ is cleared before the check below, so a waiting scan is discarded if the store has
    // gone.
    waiting_.reset();
    if (remembering_ && store_ != nullptr) {
        startSave(revision);
    }
}

// --- usage ---

void HistoryFlow::refreshUsage() {
    // Recorded even without a store, so a later setStore measures at once.
    usageWanted_ = true;
    if (store_ == nullptr) {
        return;
    }
    // A request during a measurement only sets measureAgain_, so any number of such requests cause
    // exactly one further measurement.
    if (measuring_) {
        measureAgain_ = true;
        return;
    }
    measuring_ = true;
    measureAgain_ = false;
    // Emitted at the start so usageText can show the measuring text while usage_ is still empty.
    Q_EMIT usageChanged();
    offThread(
        this, [store = store_] { return store->usage(); },
        [](HistoryFlow& flow, const CoreDecoded<CoreHistoryUsage>& usage) { flow.usageMeasured(usage); });
}

void HistoryFlow::usageMeasured(const CoreDecoded<CoreHistoryUsage>& usage) {
    measuring_ = false;
    usage_ = usage;
    Q_EMIT usageChanged();
    if (measureAgain_) {
        refreshUsage();
    }
}

QString HistoryFlow::usageText() const {
    // Before the first measurement ends, this shows the measuring text while one runs and the
    // empty-history text otherwise.
    if (!usage_) {
        return store_ != nullptr && measuring_ ? QStringLiteral("Measuring past scans…")
                                               : QStringLiteral("No past scans remembered");
    }
    return usageText(*usage_);
}

QString HistoryFlow::usageText(const CoreDecoded<CoreHistoryUsage>& usage) {
    if (!usage) {
        return QStringLiteral("Could not measure past scans: ") + usage.error().description();
    }
    // A refusal takes precedence over any counts.
    if (!usage->refused.isEmpty()) {
        return QStringLiteral("Past scans are not used: ") + usage->refused;
    }
    // For example, 3 records over 1 root read "Past scans use <size> · 3 scans of 1 folder".
    QString text =
        usage->records == 0
            ? QStringLiteral("No past scans remembered")
            : QStringLiteral("Past scans use ") + DisplayText::size(usage->bytes) + separator +
                  DisplayText::counted(usage->records, QStringLiteral("scan"), QStringLiteral("scans")) +
                  QStringLiteral(" of ") +
                  DisplayText::counted(usage->roots, QStringLiteral("folder"), QStringLiteral("folders"));
    if (!usage->issues.isEmpty()) {
        // What could not be read is left alone, and said.
        text += separator + usage->issues.first();
    }
    return text;
}

// --- forgetting ---

void HistoryFlow::forget() {
    if (!canForget()) {
        return;
    }
    // Set before the work starts, so scanSucceeded defers any save until forgetEnded.
    forgetting_ = true;
    Q_EMIT forgettingChanged();
    offThread(
        this, [store = store_] { return store->forget(); },
        [](HistoryFlow& flow, const CoreDecoded<CoreHistoryForgetting>& outcome) {
            flow.forgetEnded(outcome);
        });
}

void HistoryFlow::forgetEnded(const CoreDecoded<CoreHistoryForgetting>& outcome) {
    forgetting_ = false;
    Q_EMIT forgettingChanged();
    if (const auto failure = forgetFailure(outcome)) {
        Q_EMIT forgetFailed(*failure);
    }
    // Usage is measured again after every forget, failed or not, and a scan deferred by the forget
    // then gets its save.
    refreshUsage();
    startWaiting();
}

// Checked in order: a decoding failure, then a refusal, then per-record issues. No issues means
// success and no message.
std::optional<QString> HistoryFlow::forgetFailure(const CoreDecoded<CoreHistoryForgetting>& outcome) {
    if (!outcome) {
        return QStringLiteral("Past scans could not be forgotten: ") + outcome.error().description();
    }
    if (!outcome->refused.isEmpty()) {
        return QStringLiteral("Nothing was forgotten or touched: ") + outcome->refused + QLatin1Char('.');
    }
    if (outcome->issues.isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("Some past scans could not be forgotten:\n") +
           outcome->issues.join(QLatin1Char('\n'));
}
