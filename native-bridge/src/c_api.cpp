// The C interface. Every body is wrapped so that no exception crosses it: any failure,
// allocation failure included, becomes false or NULL as the header promises.

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "document_pool.h"
#include "frame_extras.h"
#include "history_documents.h"
#include "plotmere.h"
#include "plotmere/scanfile/export_writer.h"
#include "session.h"
#include "trail_reader.h"

namespace {
// Casts the header's int constant to the bridge's unsigned type so the two sides compare without a
// signed/unsigned mismatch. It is constexpr so it can run inside the static_assert below.
constexpr bool same_option(int c_value, std::uint32_t value) {
    return static_cast<std::uint32_t>(c_value) == value;
}
}  // namespace
// Fails the build if any PM_FRAME_* bit in the C header differs from its bridge constant.
// pm_frame_with_options_json passes the caller's options word to Session::frame_json untranslated,
// so the two must match.
static_assert(same_option(PM_FRAME_ITEMS, plotmere::bridge::kFrameItems) &&
              same_option(PM_FRAME_KINDS, plotmere::bridge::kFrameKinds) &&
              same_option(PM_FRAME_SEARCH, plotmere::bridge::kFrameSearch) &&
              same_option(PM_FRAME_LEGEND, plotmere::bridge::kFrameLegend) &&
              same_option(PM_FRAME_REVISION, plotmere::bridge::kFrameRevision) &&
              same_option(PM_FRAME_BYTES, plotmere::bridge::kFrameBytes) &&
              same_option(PM_FRAME_CHANGE, plotmere::bridge::kFrameChange));
// The header's listing cap and the session's must be the same number, so the two names cannot
// drift apart.
static_assert(PM_MOST_LISTED == plotmere::bridge::Session::kMostListed);

// The opaque handle behind the header's pm_session type. C callers hold only a pointer to it, and
// pm_destroy's delete runs the Session destructor.
struct pm_session {
    plotmere::bridge::Session session;
};

namespace {

// The header promises callers PM_STRING_PADDING bytes of padding after each document; the build
// fails if OutputBuffer pads by a different amount.
static_assert(plotmere::bridge::OutputBuffer::kPadding == PM_STRING_PADDING);

// Hands a finished document to the caller, who releases it with pm_string_free. A document
// holding a NUL byte could not be read back whole, so it is refused rather than cut short.
char* to_c_string(plotmere::bridge::OutputBuffer document) {
    const std::string_view text = document.view();
    // The view covers the document's full length, so an embedded NUL is found here. A C reader
    // stops at the first NUL: a 10-byte document with a NUL at index 4 would read as only 4 bytes.
    if (text.find('\0') != std::string_view::npos) {
        return nullptr;
    }
    // From here the block belongs to the caller, and it comes back through pm_string_free, which
    // tries the document pool before free.
    return document.release();
}

// A document that may have been refused (nothing) as the caller receives it.
char* to_c_string(std::optional<plotmere::bridge::OutputBuffer> document) {
    // An empty optional and a refused document both reach the caller as NULL, so NULL alone cannot
    // tell them apart.
    return document ? to_c_string(std::move(*document)) : nullptr;
}

}  // namespace

extern "C" {

// NULL here is the only sign that creation failed. Every other entry point treats a NULL session
// as a failed call that touches nothing.
pm_session* pm_create(void) {
    try {
        return new pm_session{};
    } catch (...) {
        return nullptr;
    }
}

// delete on a null pointer does nothing, so pm_destroy(NULL) is accepted.
void pm_destroy(pm_session* session) {
    // Destruction cancels the current scan and cannot throw.
    delete session;
}

bool pm_start(pm_session* session, const char* root) {
    // A NULL session or root fails before the session is touched.
    if (session == nullptr || root == nullptr) {
        return false;
    }
    try {
        return session->session.start(root);
    } catch (...) {
        return false;
    }
}

void pm_cancel(pm_session* session) {
    // An atomic store: nothing to catch.
    if (session != nullptr) {
        session->session.cancel();
    }
}

bool pm_stop(pm_session* session) {
    // Takes the session's lock only: nothing to catch but a failing lock, which is no stop.
    if (session == nullptr) {
        return false;
    }
    try {
        return session->session.stop();
    } catch (...) {
        return false;
    }
}

char* pm_status_json(pm_session* session) {
    if (session == nullptr) {
        return nullptr;
    }
    try {
        return to_c_string(session->session.status_json());
    } catch (...) {
        return nullptr;
    }
}

// Every document is handed out by OutputBuffer::release: a malloc block, which the document
// pool keeps for the next large document when it lent it.
void pm_string_free(char* text) {
    // give_back returns false for a block the pool has no record of lending, so only such
    // documents reach free. A NULL text is ignored, like free(NULL).
    if (text != nullptr && !plotmere::bridge::document_pool::give_back(text)) {
        std::free(text);
    }
}

char* pm_frame_json(pm_session* session, bool apparent, float width, float height, float header_height) {
    if (session == nullptr) {
        return nullptr;
    }
    try {
        std::optional<plotmere::bridge::OutputBuffer> frame =
            session->session.frame_json(apparent, width, height, header_height);
        // This overload of frame_json yields an optional; an empty one becomes NULL, the same as a
        // document refused for holding a NUL.
        return frame ? to_c_string(std::move(*frame)) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

bool pm_navigate(pm_session* session, int32_t command, const char* trail_json) {
    if (session == nullptr) {
        return false;
    }
    try {
        std::optional<plotmere::map::Trail> trail;
        // A NULL trail_json is not an error: navigate runs with an empty trail and the command
        // alone. read_trail runs inside the try, so any exception it raises returns false before
        // navigate is reached.
        if (trail_json != nullptr) {
            trail = plotmere::bridge::read_trail(trail_json);
        }
        return session->session.navigate(command, trail);
    } catch (...) {
        return false;
    }
}

bool pm_focus_path(pm_session* session, const char* path) {
    if (session == nullptr || path == nullptr) {
        return false;
    }
    try {
        return session->session.focus_path(path);
    } catch (...) {
        return false;
    }
}

char* pm_action_target_json(pm_session* session, const char* trail_json) {
    if (session == nullptr || trail_json == nullptr) {
        return nullptr;
    }
    try {
        return to_c_string(session->session.action_target_json(trail_json));
    } catch (...) {
        return nullptr;
    }
}

bool pm_open_file(pm_session* session, const char* path) {
    if (session == nullptr || path == nullptr) {
        return false;
    }
    try {
        return session->session.open_file(path);
    } catch (...) {
        return false;
    }
}

bool pm_open_fd(pm_session* session, int fd, const char* name) {
    // This function owns fd in every case. On a NULL session or name a valid descriptor is closed
    // here, so the caller never closes it: fd 7 with name NULL is closed and false returned. A
    // negative fd is never closed.
    if (session == nullptr || fd < 0 || name == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    try {
        return session->session.open_stream(fd, name);
    } catch (...) {
        return false;  // the session closed the descriptor before it failed
    }
}

bool pm_export_start(pm_session* session, const char* path, uint32_t flags) {
    if (session == nullptr || path == nullptr) {
        return false;
    }
    try {
        // Copying the path first lets the suffix test and export_snapshot see the same string, and
        // a failed allocation of the copy lands in the catch.
        const std::string target(path);
        // Compression is on when the PM_EXPORT_ZSTD flag is set or the path has a zstd suffix. A
        // zstd suffix compresses even without the flag, and the flag can never turn compression
        // off.
        return session->session.export_snapshot(
            target, (flags & PM_EXPORT_ZSTD) != 0 || plotmere::scanfile::has_zstd_suffix(target));
    } catch (...) {
        return false;
    }
}

char* pm_job_json(pm_session* session) {
    if (session == nullptr) {
        return nullptr;
    }
    try {
        return to_c_string(session->session.job_json());
    } catch (...) {
        return nullptr;
    }
}

char* pm_snapshot_source_json(pm_session* session) {
    if (session == nullptr) {
        return nullptr;
    }
    try {
        return to_c_string(session->session.source_json());
    } catch (...) {
        return nullptr;
    }
}

char* pm_frame_with_options_json(pm_session* session, bool apparent, float width, float height,
                                 float header_height, uint32_t options) {
    if (session == nullptr) {
        return nullptr;
    }
    try {
        // options is passed on unchanged, which is why the PM_FRAME_* values are checked against
        // the bridge's constants at build time.
        return to_c_string(session->session.frame_json(apparent, width, height, header_height, options));
    } catch (...) {
        return nullptr;
    }
}

char* pm_largest_files_json(pm_session* session, uint64_t revision, const char* trail_json, bool apparent,
                            uint32_t limit) {
    // Unlike pm_navigate, a NULL trail_json fails here instead of meaning "no trail".
    if (session == nullptr || trail_json == nullptr) {
        return nullptr;
    }
    try {
        return to_c_string(session->session.largest_files_json(revision, trail_json, apparent, limit));
    } catch (...) {
        return nullptr;
    }
}

char* pm_search_json(pm_session* session, const char* pattern, bool apparent, uint32_t limit) {
    if (session == nullptr || pattern == nullptr) {
        return nullptr;
    }
    try {
        return to_c_string(session->session.search_json(pattern, apparent, limit));
    } catch (...) {
        return nullptr;
    }
}

bool pm_show_entry(pm_session* session, uint64_t revision, const char* trail_json) {
    if (session == nullptr || trail_json == nullptr) {
        return false;
    }
    try {
        // The trail is required and read_trail's result is passed directly, not wrapped in an
        // optional as in pm_navigate.
        return session->session.show_entry(revision, plotmere::bridge::read_trail(trail_json));
    } catch (...) {
        return false;
    }
}

bool pm_show_entry_id(pm_session* session, uint64_t revision, uint64_t id) {
    if (session == nullptr) {
        return false;
    }
    try {
        return session->session.show_entry_id(revision, id);
    } catch (...) {
        return false;
    }
}

bool pm_history_save_start(pm_session* session, const char* dir, uint64_t revision, uint32_t keep_per_root,
                           uint64_t max_bytes) {
    if (session == nullptr || dir == nullptr) {
        return false;
    }
    try {
        // keep_per_root and max_bytes are passed on unchanged; this wrapper applies no limits of
        // its own.
        return session->session.history_save_start(dir, revision, keep_per_root, max_bytes);
    } catch (...) {
        return false;
    }
}

char* pm_history_save_json(pm_session* session) {
    if (session == nullptr) {
        return nullptr;
    }
    try {
        return to_c_string(session->session.history_save_json());
    } catch (...) {
        return nullptr;
    }
}

// This and the two history functions below take no session handle, so they can be called without
// one.
char* pm_history_list_json(const char* dir, const char* root) {
    if (dir == nullptr || root == nullptr) {
        return nullptr;
    }
    try {
        return to_c_string(plotmere::bridge::history_list_json(dir, root));
    } catch (...) {
        return nullptr;
    }
}

char* pm_history_usage_json(const char* dir) {
    if (dir == nullptr) {
        return nullptr;
    }
    try {
        return to_c_string(plotmere::bridge::history_usage_json(dir));
    } catch (...) {
        return nullptr;
    }
}

char* pm_history_forget_json(const char* dir) {
    if (dir == nullptr) {
        return nullptr;
    }
    try {
        return to_c_string(plotmere::bridge::history_forget_json(dir));
    } catch (...) {
        return nullptr;
    }
}

bool pm_compare_start(pm_session* session, const char* path) {
    if (session == nullptr || path == nullptr) {
        return false;
    }
    try {
        return session->session.compare_start(path);
    } catch (...) {
        return false;
    }
}

// Returns nothing, so a NULL session or a failure inside compare_stop is silent to the caller.
void pm_compare_stop(pm_session* session) {
    if (session == nullptr) {
        return;
    }
    try {
        session->session.compare_stop();
    } catch (...) {
        // Only adopting a finished snapshot can allocate; the comparison stays as it was.
    }
}

char* pm_comparison_json(pm_session* session) {
    if (session == nullptr) {
        return nullptr;
    }
    try {
        return to_c_string(session->session.comparison_json());
    } catch (...) {
        return nullptr;
    }
}

char* pm_changes_json(pm_session* session, uint64_t revision, const char* trail_json, bool apparent,
                      uint32_t limit) {
    // As in pm_largest_files_json, both the session and the trail are required.
    if (session == nullptr || trail_json == nullptr) {
        return nullptr;
    }
    try {
        return to_c_string(session->session.changes_json(revision, trail_json, apparent, limit));
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"
