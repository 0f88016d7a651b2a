// The core library's session behind the CoreSession calls: the only shell code that speaks the
// C interface. Every string the core returns is released by decodeCoreString.

#include "CoreSession/coresession.h"

#include <plotmere.h>

#include <QtGlobal>

#include "CoreSession/corestring.h"

// Implements CoreSession over the core library's C interface: one pm_session handle, made in the
// constructor and destroyed in the destructor, is passed to every pm_ call. Before a call, trails
// become JSON text through trailJson, and SizeMeasure becomes the core's apparent flag. Each
// returned string goes to decodeCoreString, which decodes it into the requested record with
// pm_string_free as its releaser. The static_asserts stop compilation if the shell's numbering of
// navigation requests, frame options or the listing cap differs from the core header, so navigate
// and frame can pass those values straight through.
static_assert(std::uint32_t(CoreNavigation::select) == PM_NAVIGATE_SELECT &&
              std::uint32_t(CoreNavigation::open) == PM_NAVIGATE_OPEN &&
              std::uint32_t(CoreNavigation::up) == PM_NAVIGATE_UP &&
              std::uint32_t(CoreNavigation::top) == PM_NAVIGATE_TOP &&
              std::uint32_t(CoreNavigation::next) == PM_NAVIGATE_NEXT &&
              std::uint32_t(CoreNavigation::previous) == PM_NAVIGATE_PREVIOUS &&
              std::uint32_t(CoreNavigation::openSelection) == PM_NAVIGATE_OPEN_SELECTION);
static_assert(FrameOption::items == PM_FRAME_ITEMS && FrameOption::kinds == PM_FRAME_KINDS &&
              FrameOption::search == PM_FRAME_SEARCH && FrameOption::legend == PM_FRAME_LEGEND &&
              FrameOption::revision == PM_FRAME_REVISION && FrameOption::bytes == PM_FRAME_BYTES &&
              FrameOption::change == PM_FRAME_CHANGE && FrameOption::links == PM_FRAME_LINKS);
// The core refuses a search limit above its own cap, so the shell's constant must equal it for
// callers to clamp to the right number.
static_assert(CoreSession::mostListed == PM_MOST_LISTED);

namespace {

// A trail as the core reads it: a compact JSON array of child indices, "[0,3,1]".
QByteArray trailJson(const QList<qint64>& trail) {
    QByteArray json("[");
    for (qsizetype i = 0; i < trail.size(); ++i) {
        // Every number but the first follows a comma: {0,3,1} gives "[0,3,1]", and an empty trail
        // gives "[]", an empty array rather than no trail.
        if (i > 0) {
            json += ',';
        }
        json += QByteArray::number(trail[i]);
    }
    json += ']';
    return json;
}

class CoreLibrarySession final : public CoreSession {
public:
    // No later call can use a null handle, so failure ends the process with qFatal instead of
    // leaving a session that cannot work.
    CoreLibrarySession() : session_(pm_create()) {
        if (session_ == nullptr) {
            qFatal("Could not create scanner session");
        }
    }
    ~CoreLibrarySession() override { pm_destroy(session_); }
    // Copying is deleted because each copy would pass the same handle to pm_destroy.
    CoreLibrarySession(const CoreLibrarySession&) = delete;
    CoreLibrarySession& operator=(const CoreLibrarySession&) = delete;

    // QByteArray's constData is NUL-terminated, so the path bytes reach the C call as a C string
    // without conversion.
    bool start(const QByteArray& root) override { return pm_start(session_, root.constData()); }

    void cancel() override { pm_cancel(session_); }

    CoreDecoded<CoreStatus> status() override {
        return decodeCoreString<CoreStatus>(pm_status_json(session_));
    }

    CoreDecoded<CoreFrame> frame(const FrameRequest& request) override {
        // Only whether the measure is apparent reaches the call, as a boolean; the size and header
        // height are narrowed to float because the C call takes floats.
        const pm_size_measure measure =
            request.measure == SizeMeasure::apparent ? PM_SIZE_APPARENT : PM_SIZE_ALLOCATED;
        return decodeCoreString<CoreFrame>(pm_frame_with_options_json(
            session_, measure == PM_SIZE_APPARENT, float(request.size.width()), float(request.size.height()),
            float(request.headerHeight), request.options));
    }

    bool navigate(CoreNavigation request, const std::optional<QList<qint64>>& trail) override {
        // Without a trail, the JSON stays empty and a null pointer is passed, so requests other
        // than select and open carry no trail. The local keeps the JSON bytes valid through the
        // call.
        const QByteArray json = trail ? trailJson(*trail) : QByteArray();
        return pm_navigate(session_, std::int32_t(request), trail ? json.constData() : nullptr);
    }

    bool focus(const QByteArray& path) override { return pm_focus_path(session_, path.constData()); }

    CoreDecoded<std::optional<ActionTarget>> actionTarget(const QList<qint64>& trail) override {
        // Kept in a local so its bytes stay valid for the whole C call.
        const QByteArray json = trailJson(trail);
        return decodeCoreString<std::optional<ActionTarget>>(
            pm_action_target_json(session_, json.constData()));
    }

    CoreDecoded<CoreSearch> search(const QString& pattern, SizeMeasure measure,
                                   std::uint32_t limit) override {
        const QByteArray text = pattern.toUtf8();
        return decodeCoreString<CoreSearch>(
            pm_search_json(session_, text.constData(), measure == SizeMeasure::apparent, limit));
    }

    CoreDecoded<CoreLargestFiles> largestFiles(std::uint64_t revision, const QList<qint64>& trail,
                                               SizeMeasure measure, std::uint32_t limit) override {
        const QByteArray json = trailJson(trail);
        return decodeCoreString<CoreLargestFiles>(pm_largest_files_json(
            session_, revision, json.constData(), measure == SizeMeasure::apparent, limit));
    }

    bool showEntry(std::uint64_t revision, const QList<qint64>& trail) override {
        const QByteArray json = trailJson(trail);
        return pm_show_entry(session_, revision, json.constData());
    }

    bool showEntryNumbered(std::uint64_t revision, std::uint64_t id) override {
        return pm_show_entry_id(session_, revision, id);
    }

    bool openFile(const QByteArray& path) override { return pm_open_file(session_, path.constData()); }

    bool openStream(int fd, const QString& name) override {
        // The UTF-8 temporary lives until the end of the full expression, so its pointer stays
        // valid while pm_open_fd runs.
        return pm_open_fd(session_, fd, name.toUtf8().constData());
    }

    bool exportSnapshot(const QByteArray& path, bool zstd) override {
        // PM_EXPORT_ZSTD is a flag bit; with 0, the core still decides by the path, compressing
        // one that ends in ".zst".
        return pm_export_start(session_, path.constData(), zstd ? PM_EXPORT_ZSTD : 0u);
    }

    CoreDecoded<CoreJob> job() override { return decodeCoreString<CoreJob>(pm_job_json(session_)); }

    CoreDecoded<std::optional<SnapshotSource>> snapshotSource() override {
        return decodeCoreString<std::optional<SnapshotSource>>(pm_snapshot_source_json(session_));
    }

    bool startHistorySave(const QByteArray& folder, std::uint64_t revision, std::uint32_t keepPerRoot,
                          std::uint64_t maxBytes) override {
        return pm_history_save_start(session_, folder.constData(), revision, keepPerRoot, maxBytes);
    }

    CoreDecoded<std::optional<CoreHistorySave>> historySave() override {
        return decodeCoreString<std::optional<CoreHistorySave>>(pm_history_save_json(session_));
    }

    // --- comparison ---

    bool compareStart(const QByteArray& path) override {
        return pm_compare_start(session_, path.constData());
    }

    void compareStop() override { pm_compare_stop(session_); }

    CoreDecoded<std::optional<CoreComparison>> comparison() override {
        return decodeCoreString<std::optional<CoreComparison>>(pm_comparison_json(session_));
    }

    CoreDecoded<CoreChanges> changes(std::uint64_t revision, const QList<qint64>& trail, SizeMeasure measure,
                                     std::uint32_t limit) override {
        const QByteArray json = trailJson(trail);
        return decodeCoreString<CoreChanges>(
            pm_changes_json(session_, revision, json.constData(), measure == SizeMeasure::apparent, limit));
    }

private:
    pm_session* session_;
};

}  // namespace

// The concrete class stays in this file's anonymous namespace, so callers see only CoreSession and
// own it through the unique_ptr.
std::unique_ptr<CoreSession> makeCoreSession() {
    return std::make_unique<CoreLibrarySession>();
}
