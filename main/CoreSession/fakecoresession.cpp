/*
 * Each CoreSession call first appends a Call record of its kind and the arguments a test may
 * check, then returns whatever the matching on* function answers. Because the record is pushed
 * before the script runs, a call stays recorded even if its script throws. setStatus and setFrame
 * swap in scripts that give one fixed answer, and callsOf filters the record by kind. openStream
 * alone also acts, closing the descriptor once its script has answered.
 */
#include "CoreSession/fakecoresession.h"

#include <unistd.h>

void FakeCoreSession::setStatus(CoreDecoded<CoreStatus> status) {
    // The moved status is captured by value and copied out on every read, so each poll sees the
    // same answer, a decode error included, until the test scripts another.
    onStatus = [status = std::move(status)] { return status; };
}

void FakeCoreSession::setFrame(CoreDecoded<CoreFrame> frame) {
    // The request is ignored, so every request gets the same frame; frame() still records each
    // request in frameAsked.
    onFrame = [frame = std::move(frame)](const FrameRequest&) { return frame; };
}

// Copies the matching records in their recorded order, so the result is oldest first, empty when
// no call of that kind was made, and unaffected by later calls.
std::vector<FakeCoreSession::Call> FakeCoreSession::callsOf(CallKind kind) const {
    std::vector<Call> found;
    for (const Call& call : calls_) {
        if (call.kind == kind) {
            found.push_back(call);
        }
    }
    return found;
}

bool FakeCoreSession::start(const QByteArray& root) {
    // The braces fill Call in member order (kind, path, navigation, trail, frameAsked, pattern,
    // revision, measure) and leave later members at their defaults, so the root lands in `path`.
    calls_.push_back({CallKind::start, root, {}, {}, {}, {}, {}, {}});
    return onStart(root);
}

void FakeCoreSession::cancel() {
    calls_.push_back({CallKind::cancel, {}, {}, {}, {}, {}, {}, {}});
    onCancel();
}

CoreDecoded<CoreStatus> FakeCoreSession::status() {
    calls_.push_back({CallKind::status, {}, {}, {}, {}, {}, {}, {}});
    return onStatus();
}

CoreDecoded<CoreFrame> FakeCoreSession::frame(const FrameRequest& request) {
    // Only a frame call sets frameAsked, so a test can check the request that was made.
    calls_.push_back({CallKind::frame, {}, {}, {}, request, {}, {}, {}});
    return onFrame(request);
}

bool FakeCoreSession::navigate(CoreNavigation request, const std::optional<QList<qint64>>& trail) {
    // The trail is recorded as given, nullopt included; the request goes into `navigation`.
    calls_.push_back({CallKind::navigate, {}, request, trail, {}, {}, {}, {}});
    return onNavigate(request, trail);
}

bool FakeCoreSession::focus(const QByteArray& path) {
    calls_.push_back({CallKind::focus, path, {}, {}, {}, {}, {}, {}});
    return onFocus(path);
}

CoreDecoded<std::optional<ActionTarget>> FakeCoreSession::actionTarget(const QList<qint64>& trail) {
    // The trail is wrapped into the optional; a recorded actionTarget call always has one.
    calls_.push_back({CallKind::actionTarget, {}, {}, trail, {}, {}, {}, {}});
    return onActionTarget(trail);
}

CoreDecoded<CoreSearch> FakeCoreSession::search(const QString& pattern, SizeMeasure measure,
                                                std::uint32_t limit) {
    // The limit is not recorded here, nor for largestFiles or changes; only the script sees it.
    calls_.push_back({CallKind::search, {}, {}, {}, {}, pattern, {}, measure});
    return onSearch(pattern, measure, limit);
}

CoreDecoded<CoreLargestFiles> FakeCoreSession::largestFiles(std::uint64_t revision,
                                                            const QList<qint64>& trail, SizeMeasure measure,
                                                            std::uint32_t limit) {
    calls_.push_back({CallKind::largestFiles, {}, {}, trail, {}, {}, revision, measure});
    return onLargestFiles(revision, trail, measure, limit);
}

bool FakeCoreSession::showEntry(std::uint64_t revision, const QList<qint64>& trail) {
    calls_.push_back({CallKind::showEntry, {}, {}, trail, {}, {}, revision, {}});
    return onShowEntry(revision, trail);
}

bool FakeCoreSession::showEntryNumbered(std::uint64_t revision, std::uint64_t id) {
    // entryId lies past the members the brace lists reach, so it is set by name; every other field
    // keeps its default, so operator== still matches an expected Call built the same way.
    Call call;
    call.kind = CallKind::showEntryNumbered;
    call.revision = revision;
    call.entryId = id;
    calls_.push_back(call);
    return onShowEntryNumbered(revision, id);
}

// --- scan files ---

bool FakeCoreSession::openFile(const QByteArray& path) {
    calls_.push_back({CallKind::openFile, path, {}, {}, {}, {}, {}, {}});
    return onOpenFile(path);
}

bool FakeCoreSession::openStream(int fd, const QString& name) {
    // The name is stored as UTF-8 bytes in `path`; the descriptor number itself is not recorded.
    calls_.push_back({CallKind::openStream, name.toUtf8(), {}, {}, {}, {}, {}, {}});
    // The script answers while the descriptor is still open. It is closed just after, whatever the
    // answer, so a script that keeps the number sees a closed descriptor.
    const bool accepted = onOpenStream(fd, name);
    // The session owns the descriptor, as the core does.
    if (fd >= 0) {
        ::close(fd);
    }
    return accepted;
}

bool FakeCoreSession::exportSnapshot(const QByteArray& path, bool zstd) {
    // The revision is spelled out as 0 only to reach the ninth member, zstd.
    calls_.push_back({CallKind::exportSnapshot, path, {}, {}, {}, {}, 0, {}, zstd});
    return onExport(path, zstd);
}

CoreDecoded<CoreJob> FakeCoreSession::job() {
    calls_.push_back({CallKind::job, {}, {}, {}, {}, {}, {}, {}});
    return onJob();
}

CoreDecoded<std::optional<SnapshotSource>> FakeCoreSession::snapshotSource() {
    calls_.push_back({CallKind::snapshotSource, {}, {}, {}, {}, {}, {}, {}});
    return onSnapshotSource();
}

// --- past scans ---

bool FakeCoreSession::startHistorySave(const QByteArray& folder, std::uint64_t revision,
                                       std::uint32_t keepPerRoot, std::uint64_t maxBytes) {
    // The folder goes into `path` and the snapshot into `revision`; the two limits are set
    // afterwards because the brace list stops at `measure`.
    Call call{CallKind::startHistorySave, folder, {}, {}, {}, {}, revision, {}};
    call.keepPerRoot = keepPerRoot;
    call.maxBytes = maxBytes;
    calls_.push_back(call);
    return onStartHistorySave(folder, revision, keepPerRoot, maxBytes);
}

CoreDecoded<std::optional<CoreHistorySave>> FakeCoreSession::historySave() {
    calls_.push_back({CallKind::historySave, {}, {}, {}, {}, {}, {}, {}});
    return onHistorySave();
}

// --- comparison ---

bool FakeCoreSession::compareStart(const QByteArray& path) {
    calls_.push_back({CallKind::compareStart, path, {}, {}, {}, {}, {}, {}});
    return onCompareStart(path);
}

void FakeCoreSession::compareStop() {
    calls_.push_back({CallKind::compareStop, {}, {}, {}, {}, {}, {}, {}});
    onCompareStop();
}

CoreDecoded<std::optional<CoreComparison>> FakeCoreSession::comparison() {
    calls_.push_back({CallKind::comparison, {}, {}, {}, {}, {}, {}, {}});
    return onComparison();
}

CoreDecoded<CoreChanges> FakeCoreSession::changes(std::uint64_t revision, const QList<qint64>& trail,
                                                  SizeMeasure measure, std::uint32_t limit) {
    // Recorded in the same shape as largestFiles: trail, revision and measure, but not the limit.
    calls_.push_back({CallKind::changes, {}, {}, trail, {}, {}, revision, measure});
    return onChanges(revision, trail, measure, limit);
}
