/*
 * Plotmere core: scan a folder tree, keep the last successful scan as a snapshot, lay out its
 * storage map and answer every query as JSON. Compiles as C and as C++.
 *
 * Contract shared by every function:
 * - A null session pointer is accepted: the call does nothing and returns false or NULL.
 * - Paths are NUL-terminated byte strings taken as they are (normally UTF-8).
 * - Every returned string is NUL-terminated UTF-8, owned by the caller until it is passed to
 *   pm_string_free exactly once. NULL means the document could not be produced.
 * - No function throws; failures are false or NULL.
 * - A session is not thread-safe: do not call functions on one session from two threads at once.
 */
#ifndef PLOTMERE_H
#define PLOTMERE_H

#include <stdbool.h>
#include <stdint.h>

#if defined(PLOTMERE_CORE_BUILD)
#define PM_API __attribute__((visibility("default")))
#else
#define PM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pm_session pm_session;

/* The navigation requests of pm_navigate. The values are fixed: callers may store or send them
 * as plain numbers. */
typedef enum pm_navigation {
    PM_NAVIGATE_SELECT = 0,        /* select the entry at the trail; the viewed folder stays */
    PM_NAVIGATE_OPEN = 1,          /* view the folder at the trail and clear the selection */
    PM_NAVIGATE_UP = 2,            /* view the parent folder and select the folder left */
    PM_NAVIGATE_TOP = 3,           /* view the scan root and clear the selection */
    PM_NAVIGATE_NEXT = 4,          /* select the next entry of the viewed folder */
    PM_NAVIGATE_PREVIOUS = 5,      /* select the previous entry of the viewed folder */
    PM_NAVIGATE_OPEN_SELECTION = 6 /* as PM_NAVIGATE_OPEN with the selection's trail */
} pm_navigation;

/* The size measure of pm_frame_json, given as its `apparent` argument. */
typedef enum pm_size_measure {
    PM_SIZE_ALLOCATED = 0, /* allocated blocks × 512, a hard-linked file counted once */
    PM_SIZE_APPARENT = 1   /* byte lengths, every hard link counted */
} pm_size_measure;

/* A new idle session (never NULL unless memory is exhausted). */
PM_API pm_session* pm_create(void);

/* Cancels any running scan and releases the session. A running scan thread finishes on its own. */
PM_API void pm_destroy(pm_session* session);

/* Starts scanning `root` on the "plotmere-scan" thread. False when `root` is NULL, a scan is
 * already running (nothing changes), or the thread cannot be started (the status says why). */
PM_API bool pm_start(pm_session* session, const char* root);

/* Requests cancellation of the current scan; harmless when nothing runs. */
PM_API void pm_cancel(pm_session* session);

/* {"running":bool,"revision":u64,"entries":u64,"message":string} */
PM_API char* pm_status_json(pm_session* session);

/* Releases a string returned by this library; NULL is ignored. The library may keep the memory
 * of a large string for its next document rather than return it to the system. */
PM_API void pm_string_free(char* text);

/* The frame of the viewed folder laid out in (0, 0, width, height). `apparent` is the size
 * measure (PM_SIZE_APPARENT, true: byte lengths; PM_SIZE_ALLOCATED, false: allocated blocks)
 * and becomes the measure of later navigation and action targets. NULL when any size is not a
 * finite number in [0, 32768]; the session is then left untouched. Before the first successful
 * scan the frame is empty. */
PM_API char* pm_frame_json(pm_session* session, bool apparent, float width, float height,
                           float header_height);

/* Carries out a navigation request, `command` being a pm_navigation value. `trail_json` is a
 * JSON array of child indices (PM_NAVIGATE_SELECT and PM_NAVIGATE_OPEN) or NULL. True when the
 * request was carried out, also when nothing moved (PM_NAVIGATE_TOP at the root, PM_NAVIGATE_NEXT
 * on the last entry); false when it was refused (no snapshot yet, an unknown command, a trail that
 * is missing, does not parse or does not resolve, opening something that is not a folder, going
 * up from the root, stepping in a folder without entries), and a refusal changes nothing. */
PM_API bool pm_navigate(pm_session* session, int32_t command, const char* trail_json);

/* Views the folder at `path` inside the snapshot and clears the selection. True when that was
 * carried out, also when the folder was already viewed; false, with nothing changed, when there is
 * no snapshot yet or the path is outside the root, names no folder of the snapshot or goes
 * through "..". */
PM_API bool pm_focus_path(pm_session* session, const char* path);

/* The identity-carrying action target of the entry at `trail_json`:
 * {"revision":u64,"root_path":string,"entry":Entry,"chain":[ActionNode…]}, measured with the
 * size measure of the last frame. The text "null" when the trail does not parse, there is no
 * snapshot yet, the trail does not resolve, a path along it is not valid UTF-8 (such a path
 * could not be named exactly), or the entry's path is PATH_MAX bytes or longer (the system
 * could not take it). NULL for a NULL trail or on failure. */
PM_API char* pm_action_target_json(pm_session* session, const char* trail_json);

/* ---- Scan files --------------------------------------------------------------------------
 * Export files in the JSON format that terminal disk-usage tools exchange (major version 1,
 * minor 0 to 2): opened as the session's snapshot, or written from it. Both run on the
 * session's worker exactly like a scan: one job at a time (a call while any scan, open or
 * export runs is refused with false and changes nothing), pm_cancel cancels, and
 * pm_status_json reports progress: "running" true while the job runs, "entries" counts the
 * entries read or written so far, "message" reads "Opening <name>…" or "Exporting…" and then
 * the outcome. The status of a scan is unchanged by these functions. pm_job_json tells which
 * kind of job the status describes and how it ended.
 *
 * Open: on success the revision advances and the next frame shows the file's tree, as after a
 * scan ("Opened <name> · N entries · S.SSs"). On failure or cancellation the previous snapshot
 * stays: "Cannot open '<path>': line L, byte B: <reason> · previous map retained" (the line
 * and byte offset of the decompressed text where the fault was found; only the reason when the
 * file cannot be read at all), or "Cancelled · previous map retained". Plain, gzip and zstd
 * files are told apart by their first bytes. Action targets of an opened scan carry each
 * entry's identity where the file gives one (device and inode) and null where it does not, so
 * checks against the disk fail for another machine's scan. */

/* Opens the export file at `path`. */
PM_API bool pm_open_file(pm_session* session, const char* path);

/* Reads an export from the open descriptor `fd` (a pipe from another program, say) on the
 * worker until its end. The session owns `fd` from the call on, also when it returns false:
 * it is closed when the read ends. `name` names the stream in messages and in the snapshot's
 * source. A cancellation is seen within a tenth of a second even while the pipe is silent. */
PM_API bool pm_open_fd(pm_session* session, int fd, const char* name);

/* Writes the current snapshot to `path` through a temporary file beside it that is renamed
 * into place once complete, so a failed or cancelled export leaves no file of that name (and
 * an existing one untouched). Compressed with zstd when `flags` has PM_EXPORT_ZSTD or the
 * path ends in ".zst". False without a snapshot. The outcome:
 * "Exported <name> · N entries · S.SSs", "Cannot export to '<path>': <reason>" or
 * "Export cancelled"; the revision never changes. */
#define PM_EXPORT_ZSTD 1u
PM_API bool pm_export_start(pm_session* session, const char* path, uint32_t flags);

/* {"job":"scan"|"open"|"export"|null,"running":bool,"outcome":"succeeded"|"failed"|
 * "cancelled"|null,"target":string}: the current or last job ("job" null before the first),
 * its outcome (null while it runs) and the file it works on ("" for a scan). */
PM_API char* pm_job_json(pm_session* session);

/* Where the snapshot the frames show came from:
 * {"kind":"scan"|"file"|"stream","name":string,"timestamp":u64|null,"program":string,
 *  "root_path":string}: for a file its path, for a stream the name given to pm_open_fd
 * ("" for a scan); the time the file says it was written, in seconds since 1970 (null when
 * it has none, and for a scan); the writer it names ("ncdu 1.18"; "" when none); and the
 * scanned root path. The text null before the first snapshot. Adopts a newly finished
 * snapshot first, like pm_frame_json. */
PM_API char* pm_snapshot_source_json(pm_session* session);

#ifdef __cplusplus
}
#endif

#endif /* PLOTMERE_H */
