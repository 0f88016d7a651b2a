/*
 * FrameTimingSession owns the wrapped session and hands each call to it unchanged, returning its
 * result. frame is the one override that adds work: it records a duration only while firstFrameMs_
 * is still empty. A caller keeps a reference to this object before moving its unique_ptr into the
 * model, then reads firstFrameMs after the model has fetched frames.
 */
#pragma once
// A CoreSession that passes every call to another one and times its frame fetches, so the
// benchmark can tell how long the model's first frame after a scan took without reaching into
// the model.

#include <QElapsedTimer>
#include <memory>
#include <optional>

#include "CoreSession/coresession.h"

class FrameTimingSession final : public CoreSession {
public:
    // Takes ownership of the inner session; every method dereferences inner_, so it must not be
    // null.
    explicit FrameTimingSession(std::unique_ptr<CoreSession> inner) : inner_(std::move(inner)) {}

    // The time of the first frame fetched through this session (layout, document and decoding),
    // in milliseconds; none before one was fetched.
    std::optional<double> firstFrameMs() const { return firstFrameMs_; }

    // Each override below forwards its arguments as given and adds nothing, so the wrapper behaves
    // like the inner session apart from the timing.
    bool start(const QByteArray& root) override { return inner_->start(root); }
    void cancel() override { inner_->cancel(); }
    CoreDecoded<CoreStatus> status() override { return inner_->status(); }
    // Defined in the source file, where the inner fetch is timed.
    CoreDecoded<CoreFrame> frame(const FrameRequest& request) override;
    bool navigate(CoreNavigation request, const std::optional<QList<qint64>>& trail) override {
        return inner_->navigate(request, trail);
    }
    bool focus(const QByteArray& path) override { return inner_->focus(path); }
    CoreDecoded<std::optional<ActionTarget>> actionTarget(const QList<qint64>& trail) override {
        return inner_->actionTarget(trail);
    }
    CoreDecoded<CoreSearch> search(const QString& pattern, SizeMeasure measure,
                                   std::uint32_t limit) override {
        return inner_->search(pattern, measure, limit);
    }
    CoreDecoded<CoreLargestFiles> largestFiles(std::uint64_t revision, const QList<qint64>& trail,
                                               SizeMeasure measure, std::uint32_t limit) override {
        return inner_->largestFiles(revision, trail, measure, limit);
    }
    bool showEntry(std::uint64_t revision, const QList<qint64>& trail) override {
        return inner_->showEntry(revision, trail);
    }
    bool showEntryNumbered(std::uint64_t revision, std::uint64_t id) override {
        return inner_->showEntryNumbered(revision, id);
    }
    bool openFile(const QByteArray& path) override { return inner_->openFile(path); }
    bool openStream(int fd, const QString& name) override { return inner_->openStream(fd, name); }
    bool exportSnapshot(const QByteArray& path, bool zstd) override {
        return inner_->exportSnapshot(path, zstd);
    }
    CoreDecoded<CoreJob> job() override { return inner_->job(); }
    CoreDecoded<std::optional<SnapshotSource>> snapshotSource() override { return inner_->snapshotSource(); }
    bool startHistorySave(const QByteArray& folder, std::uint64_t revision, std::uint32_t keepPerRoot,
                          std::uint64_t maxBytes) override {
        return inner_->startHistorySave(folder, revision, keepPerRoot, maxBytes);
    }
    CoreDecoded<std::optional<CoreHistorySave>> historySave() override { return inner_->historySave(); }
    bool compareStart(const QByteArray& path) override { return inner_->compareStart(path); }
    void compareStop() override { inner_->compareStop(); }
    CoreDecoded<std::optional<CoreComparison>> comparison() override { return inner_->comparison(); }
    CoreDecoded<CoreChanges> changes(std::uint64_t revision, const QList<qint64>& trail, SizeMeasure measure,
                                     std::uint32_t limit) override {
        return inner_->changes(revision, trail, measure, limit);
    }

private:
    // Owned here and destroyed with the wrapper.
    std::unique_ptr<CoreSession> inner_;
    // Empty until the first frame call returns; later calls leave it unchanged, so it keeps the
    // first fetch's time.
    std::optional<double> firstFrameMs_;
};
