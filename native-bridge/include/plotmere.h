/*
 * Plotmere core: scan a folder tree, keep the last successful scan as a snapshot, lay out its
 * storage map and answer every query as JSON. Compiles as C and as C++.
 *
 * Contract shared by every function:
 * - A null session pointer is accepted: the call does nothing and returns false or NULL.
 * - Paths are NUL-terminated byte strings taken as they are (normally UTF-8).
 * - Every returned string is NUL-terminated UTF-8, owned by the caller until it is passed to
 *   pm_string_free exactly once. NULL means the document could not be produced. After the NUL
 *   come PM_STRING_PADDING more bytes, readable and zero, so a reader that works in wide blocks
 *   may parse a document where it lies instead of copying it.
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

/* The readable bytes after the NUL of every returned string. */
#define PM_STRING_PADDING 64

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

/* Ends the running scan and keeps what it measured: false when no scan runs (an open, export or
 * comparison is no scan) or it was already cancelled or stopped. Otherwise the scan ends as soon
 * as a cancel would, and a new revision holds the partial snapshot: the entries measured so far,
 * totals counting only them, every folder whose measuring did not finish (and every folder
 * above it) marked "partial":true in frames. Its status message is "Stopped after N entries ·
 * partial map" (N grouped by thousands with commas). A stop that arrives as the scan finishes
 * keeps the whole map with its usual message. pm_cancel after pm_stop still discards the scan. */
PM_API bool pm_stop(pm_session* session);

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

/* Opens the export file at `path`. Only a regular file (or a link to one) is read: a FIFO,
 * device, socket or folder fails at once ("Cannot open '<path>': it is a named pipe (FIFO), not
 * a scan file · previous map retained"), and opening never waits on a FIFO's writer.
 *
 * Memory: a read (by this function, pm_open_fd or pm_compare_start) holds at most half of the
 * machine's physical memory, or half of what an address-space or data limit of the process
 * leaves when that is less (never below 16 MiB). A file or stream that would need more fails
 * with "…: the file needs more memory than the <size> allowed for reading one (<why>)"; an
 * allocation that fails anyway fails with "not enough memory". Either way the previous
 * snapshot stays. A cancellation ends any read within a tenth of a second, compressed files
 * included. */
PM_API bool pm_open_file(pm_session* session, const char* path);

/* Reads an export from the open descriptor `fd` (a pipe from another program, say) on the
 * worker until its end. The session owns `fd` from the call on, also when it returns false:
 * it is closed when the read ends. `name` names the stream in messages and in the snapshot's
 * source. A cancellation is seen within a tenth of a second even while the pipe is silent. */
PM_API bool pm_open_fd(pm_session* session, int fd, const char* name);

/* Writes the current snapshot to `path`. A regular file there, or one symbolic links there lead
 * to, is replaced only once the export is complete (through an unnamed temporary file in its
 * folder, keeping its permissions and owner where possible), so a failed or cancelled export
 * leaves no file of that name (and an existing one untouched). Anything else (a device, a
 * FIFO, a socket) is written through; a FIFO without a reader is waited for until pm_cancel.
 * Compressed with zstd when `flags` has PM_EXPORT_ZSTD or the
 * path ends in ".zst". False without a snapshot. The outcome:
 * "Exported <name> · N entries · S.SSs", "Cannot export to '<path>': <reason>" or
 * "Export cancelled"; the revision never changes. */
#define PM_EXPORT_ZSTD 1u
PM_API bool pm_export_start(pm_session* session, const char* path, uint32_t flags);

/* {"job":"scan"|"open"|"export"|"compare"|null,"running":bool,"outcome":"succeeded"|"failed"|
 * "cancelled"|null,"target":string}: the current or last job ("job" null before the first;
 * "compare" for pm_compare_start), its outcome (null while it runs) and the file it works on
 * ("" for a scan). */
PM_API char* pm_job_json(pm_session* session);

/* Where the snapshot the frames show came from:
 * {"kind":"scan"|"file"|"stream","name":string,"timestamp":u64|null,"program":string,
 *  "root_path":string}: for a file its path, for a stream the name given to pm_open_fd
 * ("" for a scan); the time the file says it was written, in seconds since 1970 (null when
 * it has none, and for a scan); the writer it names ("ncdu 1.18"; "" when none); and the
 * scanned root path. The text null before the first snapshot. Adopts a newly finished
 * snapshot first, like pm_frame_json. */
PM_API char* pm_snapshot_source_json(pm_session* session);

/* ---- Finding what takes the space: largest files, search, kinds and item counts ----
 *
 * Trails name entries by position, so they hold only for the snapshot they were made under.
 * Every reply below carries that snapshot's "revision", and the functions that take a trail
 * also take the revision the caller got it under: a trail from an earlier snapshot is refused
 * (NULL or false), never applied to whatever now sits at its positions. The revision is the
 * one in the status, in the frames (PM_FRAME_REVISION) and in these replies.
 *
 * Kinds of files are told by extension; their ids, in legend order: "images", "video",
 * "audio", "archives" (archives and disk images), "documents", "code", "binaries" (binaries and
 * libraries), "packages", "system" (system files and caches), "other". Folders have no kind.
 *
 * An Entry of a frame ends with "partial":true when it is a folder a stopped scan (pm_stop) did
 * not finish measuring, or one above such a folder; the key is absent otherwise.
 *
 * A Listed entry is an Entry ({"trail","name","path","size","folder","complete"}) followed by
 * "bytes" (its exact size in the measure asked for), "kind" (an id, or null for a folder),
 * "links" (u64: how many names the entry's file has, its hard link count as the scan recorded
 * it; 1 for folders and for files without a recorded identity. The apparent measure counts
 * every name of a file, so a file with three names may be listed three times; the allocated
 * measure counts its blocks once), "id" (u64: the entry's number in the snapshot of the
 * reply's revision, for pm_show_entry_id) and "shortened" (bool). A listed entry costs memory in
 * proportion to what it shows, not to its depth: when its path would be PATH_MAX bytes or
 * longer (no system call could take it), "shortened" is true, "path" is "…" followed by as
 * many of its last components as fit below PATH_MAX bytes (each after a "/"), "name" the last
 * of them, and "trail" null; such an entry is shown with pm_show_entry_id.
 */

/* The most entries one reply lists. */
#define PM_MOST_LISTED 10000u

/* Options of pm_frame_with_options_json. Each adds keys at a fixed place, in this order:
 * - PM_FRAME_ITEMS: "items" on every Entry after "complete": how many entries lie below a
 *   folder at any depth, null for anything else;
 * - PM_FRAME_KINDS: then "kind": the kind id, null for folders;
 * - PM_FRAME_SEARCH: then "match" (the name matches the active search) and "contains_match"
 *   (an entry below matches), both false without a search; and "search" on the frame after
 *   "tiles": the active pattern, or null;
 * - PM_FRAME_BYTES: then "bytes": the entry's exact size in the frame's measure (what its
 *   "size" labels), null for aggregate tiles;
 * - PM_FRAME_REVISION: "revision" on the frame after "tiles", before "search";
 * - PM_FRAME_LEGEND: last on the frame, "legend": what the viewed folder holds by kind in the
 *   frame's measure, {"bytes":u64,"size":string,"folder_bytes":u64,"kinds":[{"kind":id,
 *   "bytes":u64,"size":string}…]} with every kind in legend order; "folder_bytes" is what the
 *   folders themselves take, and it and the kinds' bytes add up to "bytes". Null before the
 *   first scan.
 * - PM_FRAME_CHANGE: then "change" on every Entry: how the entry changed since the
 *   baseline of the comparison in force (see pm_compare_start), a Change, or null without a
 *   comparison; and "change" last on the frame: the viewed folder's Change, or null.
 * - PM_FRAME_LINKS: then "links" on every Entry, last: how many names the entry's file has, as
 *   a Listed entry's "links" (1 for folders).
 * Entries of aggregate tiles stand for several entries: "items", "kind", "bytes", "change" and
 * "links" null, "match" and "contains_match" false. */
enum {
    PM_FRAME_ITEMS = 1u << 0,
    PM_FRAME_KINDS = 1u << 1,
    PM_FRAME_SEARCH = 1u << 2,
    PM_FRAME_LEGEND = 1u << 3,
    PM_FRAME_REVISION = 1u << 4,
    PM_FRAME_BYTES = 1u << 5,
    PM_FRAME_CHANGE = 1u << 6,
    PM_FRAME_LINKS = 1u << 7
};

/* pm_frame_json with the keys `options` (PM_FRAME_ bits) add; with 0 the very same text.
 * NULL as for pm_frame_json, and also when `options` holds an unknown bit. */
PM_API char* pm_frame_with_options_json(pm_session* session, bool apparent, float width, float height,
                                        float header_height, uint32_t options);

/* The `limit` largest files (regular files and symbolic links, empty ones left out) at any
 * depth below the entry at `trail_json`, made under `revision`, in the measure `apparent`
 * chooses (the allocated measure counts a hard-linked file once, at the link the scan counted):
 * {"revision":u64,"folder":Entry,"file_count":u64,"results":[Listed…]}, largest first, equal
 * sizes shallower first. "file_count" counts every file below, empty ones included. NULL when
 * the revision is not the snapshot's (or there is none yet), the trail does not parse or
 * resolve, or `limit` exceeds PM_MOST_LISTED. */
PM_API char* pm_largest_files_json(pm_session* session, uint64_t revision, const char* trail_json,
                                   bool apparent, uint32_t limit);

/* Searches every entry below the root by name and keeps the search for frames
 * (PM_FRAME_SEARCH) until a search with an empty pattern ends it; a new snapshot ends it too.
 * The pattern is a substring, or a glob matched against the whole name when it holds "*", "?"
 * or "[" (* any run, ? one character, [a-z] [!a-z] sets, \ takes the next character as it is).
 * Case is ignored unless the pattern holds a capital A to Z; only ASCII letters fold, other
 * characters match exactly as written. Names are compared as bytes.
 * {"revision":u64,"pattern":string,"glob":bool,"case_sensitive":bool,"matches":u64,
 *  "bytes":u64,"size":string,"results":[Listed…]}: "matches" counts every match, "results" lists
 * the `limit` largest (largest first, equal sizes shallower first), and "bytes" is the space the
 * matches take together in the measure `apparent` chooses: a match inside a matching folder
 * counts once, and in the allocated measure so does a file with several hard links among them.
 * An empty pattern answers no matches. NULL for a NULL pattern, a non-empty pattern before the
 * first scan, or a `limit` above PM_MOST_LISTED; the earlier search then stays in force. */
PM_API char* pm_search_json(pm_session* session, const char* pattern, bool apparent, uint32_t limit);

/* Views the folder that holds the entry at `trail_json`, made under `revision`, and selects
 * the entry (for the empty trail: views the root, selects nothing), as choosing a largest file
 * or a search result does. False, with nothing changed, when the revision is not the
 * snapshot's or the trail does not parse or resolve. */
PM_API bool pm_show_entry(pm_session* session, uint64_t revision, const char* trail_json);

/* As pm_show_entry, for the entry numbered `id` (a Listed entry's "id") in the snapshot made
 * under `revision`. False, with nothing changed, when the revision is not the snapshot's or no
 * entry has that number. */
PM_API bool pm_show_entry_id(pm_session* session, uint64_t revision, uint64_t id);

/* ---- What changed since an earlier scan: history and comparison --------------------------
 *
 * History: a folder (the shell passes $XDG_DATA_HOME/plotmere/history) that keeps compressed
 * records of past scans, one subfolder per scanned root. A record is an export file (zstd), so
 * both measures are kept and it opens like any scan file. Records, subfolders or a whole
 * history folder that cannot be read, are damaged or come from a newer version are left alone
 * and named in "issues"; they never make a call fail. Each subfolder keeps its root's exact
 * path in a file that every read checks, so roots whose names hash alike never mix; the folder
 * is made private (0700) and records are private files (0600). A history folder whose format
 * marker names a newer version is neither read nor written.
 *
 * The history folder is used only when it is a real folder, not a symbolic link, owned by the
 * user and writable by neither group nor others; otherwise nothing in it is read, written,
 * listed or removed, and the documents below carry "refused": "the history folder '<dir>' is
 * a symbolic link" (or "… is not a folder", "… belongs to another user", "… can be written by
 * others"), null when the folder was used; a save fails with the same words. Everything inside
 * it is reached without following links, so a subfolder swapped for a link is left alone. */

/* Saves the snapshot, when it is a scan of the disk made under `revision`, as a record in the
 * history folder `dir` (made, mode 0700, when missing), on a thread of its own: this is not a
 * job, so scans, opens and exports go on meanwhile. Then drops the oldest records of that root
 * beyond `keep_per_root`, and the oldest records of any root while the whole folder takes more
 * than `max_bytes`. A record is written through a temporary file renamed into place, so a save
 * that fails leaves nothing behind. The record just written is never dropped, even when it
 * alone exceeds `max_bytes` (0: no cap). Records dated after the save's time (a clock once set
 * ahead) are dropped first, as if oldest. The record's time is when the save starts. False, with
 * nothing started, when the snapshot is not `revision` or not a scan of the disk, or a save is
 * still running. */
PM_API bool pm_history_save_start(pm_session* session, const char* dir, uint64_t revision,
                                  uint32_t keep_per_root, uint64_t max_bytes);

/* The last save: {"running":bool,"outcome":"saved"|"failed"|null,"message":string,
 * "path":string}: "outcome" null while it runs; "message" "" when saved, else
 * "Could not remember this scan: <reason>"; "path" the record written ("" when none). The text
 * null before the first save. */
PM_API char* pm_history_save_json(pm_session* session);

/* The functions below read or change the disk and need no session: call them off the
 * interface thread. They may be called from any thread. NULL only for a NULL argument. */

/* The remembered scans of the root at `root` (its path, bytes), newest first:
 * {"records":[{"path":string,"timestamp":i64,"root_path":string,"bytes":u64}…],
 *  "issues":[string…],"refused":string|null}: "timestamp" when the scan finished, in seconds
 * since 1970; "bytes" the record's size on disk. Records that are damaged (not a zstd stream)
 * or cannot be read are left out and named in "issues" ("Left '<path>' alone: damaged",
 * "Left '<path>' alone: it cannot be read (<reason>)"). */
PM_API char* pm_history_list_json(const char* dir, const char* root);

/* What the history folder holds: {"bytes":u64,"records":u64,"roots":u64,"issues":[string…],
 * "refused":string|null};
 * all 0 when the folder does not exist. "bytes" counts every file the history made (records,
 * root files, the marker), the figure the cap of pm_history_save_start is held to. */
PM_API char* pm_history_usage_json(const char* dir);

/* Removes every record and every subfolder the history made from `dir`, and nothing else:
 * {"removed":u64,"issues":[string…],"refused":string|null,"removed_files":[string…]},
 * "removed" counting records, "removed_files" every file and folder removed, "issues" every
 * file or folder left and why. A file is removed only when both its name and its content are
 * the history's: a record "scan-<time>-<n>.zst" that starts as a zstd stream, a temporary
 * ".scan-XXXXXX" that is empty or starts so, a root file holding a path; anything else, or
 * anything that cannot be read, stays. A subfolder that also holds such files keeps them, its
 * root file and itself; the format marker stays while any subfolder does; `dir` itself stays.
 * With "refused" not null nothing was touched. */
PM_API char* pm_history_forget_json(const char* dir);

/* Comparison. Entries of the snapshot and of the baseline (an export file: a remembered scan or
 * any other) are matched by their path from the root, names compared byte for byte; both
 * measures are compared, and every call below answers in the measure it is given. An entry
 * whose type changed between file and folder (the root included) is a new entry now and a gone
 * one then. A Change is
 * {"status":"grown"|"shrunk"|"same"|"new","then":u64|null,"now":u64,"change":i64,
 *  "text":string}: "then" null for a new entry; "change" now − then (now for a new entry);
 * "text" "+3.2 GiB", "−512.0 MiB" (with U+2212), "new" or "no change". */

/* Reads the export file at `path` on the worker as a job ("compare" in pm_job_json) and, once
 * read, compares the snapshot with it (the file opened and its memory bounded as for
 * pm_open_file). While it runs the status message reads
 * "Reading <name>…"; afterwards "Comparing with <name>", "Cannot compare with '<path>':
 * <reason>" (as for pm_open_file) or "Cancelled". The snapshot and its revision never change; a
 * comparison that fails or is cancelled leaves the one in force before. A new snapshot ends
 * the comparison. False when a job runs or there is no snapshot. <name> is the file's base
 * name. */
PM_API bool pm_compare_start(pm_session* session, const char* path);

/* Ends the comparison in force; harmless without one. */
PM_API void pm_compare_stop(pm_session* session);

/* The comparison in force, or the text null:
 * {"revision":u64,"baseline":{"name":string,"root_path":string,"timestamp":i64|null,
 *  "program":string},"allocated":Summary,"apparent":Summary} with Summary
 * {"then":u64,"now":u64,"change":i64,"text":string,"changed":u64,"new":u64,"gone":u64}:
 * the roots' sizes then and now, the change and its text; "changed" counts every entry that
 * grew, shrank, is new or is gone in that measure, "new" and "gone" those that are new or
 * gone. "revision" is the snapshot compared; "name" the baseline file's path. */
PM_API char* pm_comparison_json(pm_session* session);

/* The `limit` largest changes at any depth below the entry at `trail_json` (not the entry
 * itself), made under `revision`, in the measure `apparent` chooses, largest absolute change
 * first (equal changes: shallower first, then by path):
 * {"revision":u64,"folder":Entry,"changed":u64,"results":[ChangedEntry…]}, "changed" counting
 * every change below. A ChangedEntry is
 * {"status":"grown"|"shrunk"|"new"|"gone","trail":[…]|null,"name":string,"path":string,
 *  "folder":bool,"then":u64|null,"now":u64|null,"change":i64,"text":string,
 *  "then_size":string|null,"now_size":string|null}: "trail" null for a gone entry, whose
 * "path" is where it would be under today's root. For a gone entry "change" is −then and
 * "text" reads like "−512.0 MiB"; for a new one "change" is now and "text" "new". A folder
 * that is gone or new is listed with every entry below it. Entries that did not change are not
 * listed.
 * NULL without a comparison, when the revision is not the snapshot's, the trail does not parse
 * or resolve, or `limit` exceeds PM_MOST_LISTED. */
PM_API char* pm_changes_json(pm_session* session, uint64_t revision, const char* trail_json, bool apparent,
                             uint32_t limit);

#ifdef __cplusplus
}
#endif

#endif /* PLOTMERE_H */
