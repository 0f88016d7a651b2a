#pragma once
// A CoreSession for tests: every answer comes from a script, and every call is recorded.
//
// Nothing happens by itself. A scan "runs" exactly while the scripted status says so; a test
// moves it on by scripting the next status and calling the model's poll(), one step at a time.
// Each answer has a plain default (a start is accepted, the status is idle at revision 0, the
// frame is empty, navigation and focus are refused, no entry has an action target) and is
// replaced by setting its function, which may answer from any state the test keeps, or with a
// CoreDecodeError to play a document that cannot be read.

#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>
#include <vector>

#include "CoreSession/coresession.h"

class FakeCoreSession final : public CoreSession {
public:
    enum class CallKind {
        start,
        cancel,
        status,
        frame,
        navigate,
        focus,
        actionTarget,
        search,
        largestFiles,
        showEntry,
        showEntryNumbered,
        // scan files
        openFile,
        openStream,
        exportSnapshot,
        job,
        snapshotSource,
        // past scans
        startHistorySave,
        historySave,
        // comparison
        compareStart,
        compareStop,
        comparison,
        changes,
    };
    struct Call {
        CallKind kind = CallKind::status;
        QByteArray path;                     // start, focus, openFile, openStream (its name), exportSnapshot,
                                             // compareStart
        CoreNavigation navigation{};         // navigate
        std::optional<QList<qint64>> trail;  // navigate (when given), actionTarget
        std::optional<FrameRequest> frameAsked;  // frame
        QString pattern;                         // search
        std::uint64_t revision = 0;              // largestFiles, showEntry, changes
        std::optional<SizeMeasure> measure;      // search, largestFiles, changes
        bool zstd = false;                       // exportSnapshot
        // startHistorySave: the folder is in `path`, the snapshot in `revision`
        std::uint32_t keepPerRoot = 0;
        std::uint64_t maxBytes = 0;
        std::uint64_t entryId = 0;  // showEntryNumbered

        friend bool operator==(const Call&, const Call&) = default;
    };

    std::function<bool(const QByteArray& root)> onStart = [](const QByteArray&) { return true; };
    std::function<void()> onCancel = [] {};
    std::function<CoreDecoded<CoreStatus>()> onStatus = [] { return CoreDecoded<CoreStatus>(CoreStatus{}); };
    std::function<CoreDecoded<CoreFrame>(const FrameRequest&)> onFrame = [](const FrameRequest&) {
        return CoreDecoded<CoreFrame>(CoreFrame{});
    };
    std::function<bool(CoreNavigation, const std::optional<QList<qint64>>&)> onNavigate =
        [](CoreNavigation, const std::optional<QList<qint64>>&) { return false; };
    std::function<bool(const QByteArray& path)> onFocus = [](const QByteArray&) { return false; };
    std::function<CoreDecoded<std::optional<ActionTarget>>(const QList<qint64>&)> onActionTarget =
        [](const QList<qint64>&) { return CoreDecoded<std::optional<ActionTarget>>(std::nullopt); };

    // No search, no largest files (both fail as a refused request), show refused.
    std::function<CoreDecoded<CoreSearch>(const QString&, SizeMeasure, std::uint32_t)> onSearch =
        [](const QString&, SizeMeasure, std::uint32_t) {
            return CoreDecoded<CoreSearch>(
                unexpected(CoreDecodeError{CoreDecodeError::Kind::noDocument, {}}));
        };
    std::function<CoreDecoded<CoreLargestFiles>(std::uint64_t, const QList<qint64>&, SizeMeasure,
                                                std::uint32_t)>
        onLargestFiles = [](std::uint64_t, const QList<qint64>&, SizeMeasure, std::uint32_t) {
            return CoreDecoded<CoreLargestFiles>(
                unexpected(CoreDecodeError{CoreDecodeError::Kind::noDocument, {}}));
        };
    std::function<bool(std::uint64_t, const QList<qint64>&)> onShowEntry =
        [](std::uint64_t, const QList<qint64>&) { return false; };
    std::function<bool(std::uint64_t, std::uint64_t)> onShowEntryNumbered = [](std::uint64_t, std::uint64_t) {
        return false;
    };
    // Scan files. A stream's descriptor is closed by the fake once onOpenStream has answered.
    std::function<bool(const QByteArray& path)> onOpenFile = [](const QByteArray&) { return true; };
    std::function<bool(int fd, const QString& name)> onOpenStream = [](int, const QString&) { return true; };
    std::function<bool(const QByteArray& path, bool zstd)> onExport = [](const QByteArray&, bool) {
        return true;
    };
    std::function<CoreDecoded<CoreJob>()> onJob = [] { return CoreDecoded<CoreJob>(CoreJob{}); };
    std::function<CoreDecoded<std::optional<SnapshotSource>>()> onSnapshotSource = [] {
        return CoreDecoded<std::optional<SnapshotSource>>(std::nullopt);
    };

    // Past scans: a save is refused, and none has run.
    std::function<bool(const QByteArray& folder, std::uint64_t revision, std::uint32_t keepPerRoot,
                       std::uint64_t maxBytes)>
        onStartHistorySave =
            [](const QByteArray&, std::uint64_t, std::uint32_t, std::uint64_t) { return false; };
    std::function<CoreDecoded<std::optional<CoreHistorySave>>()> onHistorySave = [] {
        return CoreDecoded<std::optional<CoreHistorySave>>(std::nullopt);
    };

    // Comparison: a start is accepted; no comparison is in force, so changes fail as refused.
    std::function<bool(const QByteArray& path)> onCompareStart = [](const QByteArray&) { return true; };
    std::function<void()> onCompareStop = [] {};
    std::function<CoreDecoded<std::optional<CoreComparison>>()> onComparison = [] {
        return CoreDecoded<std::optional<CoreComparison>>(std::nullopt);
    };
    std::function<CoreDecoded<CoreChanges>(std::uint64_t, const QList<qint64>&, SizeMeasure, std::uint32_t)>
        onChanges = [](std::uint64_t, const QList<qint64>&, SizeMeasure, std::uint32_t) {
            return CoreDecoded<CoreChanges>(
                unexpected(CoreDecodeError{CoreDecodeError::Kind::noDocument, {}}));
        };

    // Answers every status read with `status`, and every frame request with `frame`.
    void setStatus(CoreDecoded<CoreStatus> status);
    void setFrame(CoreDecoded<CoreFrame> frame);

    // Every call so far, oldest first.
    const std::vector<Call>& calls() const { return calls_; }
    // The calls of one kind, oldest first.
    std::vector<Call> callsOf(CallKind kind) const;
    void forgetCalls() { calls_.clear(); }

    bool start(const QByteArray& root) override;
    void cancel() override;
    CoreDecoded<CoreStatus> status() override;
    CoreDecoded<CoreFrame> frame(const FrameRequest& request) override;
    bool navigate(CoreNavigation request, const std::optional<QList<qint64>>& trail) override;
    bool focus(const QByteArray& path) override;
    CoreDecoded<std::optional<ActionTarget>> actionTarget(const QList<qint64>& trail) override;
    CoreDecoded<CoreSearch> search(const QString& pattern, SizeMeasure measure, std::uint32_t limit) override;
    CoreDecoded<CoreLargestFiles> largestFiles(std::uint64_t revision, const QList<qint64>& trail,
                                               SizeMeasure measure, std::uint32_t limit) override;
    bool showEntry(std::uint64_t revision, const QList<qint64>& trail) override;
    bool showEntryNumbered(std::uint64_t revision, std::uint64_t id) override;
    bool openFile(const QByteArray& path) override;
    bool openStream(int fd, const QString& name) override;
    bool exportSnapshot(const QByteArray& path, bool zstd) override;
    CoreDecoded<CoreJob> job() override;
    CoreDecoded<std::optional<SnapshotSource>> snapshotSource() override;
    bool startHistorySave(const QByteArray& folder, std::uint64_t revision, std::uint32_t keepPerRoot,
                          std::uint64_t maxBytes) override;
    CoreDecoded<std::optional<CoreHistorySave>> historySave() override;
    bool compareStart(const QByteArray& path) override;
    void compareStop() override;
    CoreDecoded<std::optional<CoreComparison>> comparison() override;
    CoreDecoded<CoreChanges> changes(std::uint64_t revision, const QList<qint64>& trail, SizeMeasure measure,
                                     std::uint32_t limit) override;

private:
    std::vector<Call> calls_;
};
