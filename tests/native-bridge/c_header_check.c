/* Drives the core through its public header from C: every function, one small scan. */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "plotmere.h"

/* The vocabulary of the header keeps its numbers: callers store and send them as plain values. */
_Static_assert(PM_NAVIGATE_SELECT == 0 && PM_NAVIGATE_OPEN == 1 && PM_NAVIGATE_UP == 2 &&
                   PM_NAVIGATE_TOP == 3 && PM_NAVIGATE_NEXT == 4 && PM_NAVIGATE_PREVIOUS == 5 &&
                   PM_NAVIGATE_OPEN_SELECTION == 6,
               "navigation codes");
/* Frame calls pass this measure as a true or false value, so allocated must stay 0 and apparent 1. */
_Static_assert(PM_SIZE_ALLOCATED == 0 && PM_SIZE_APPARENT == 1, "size measures");

/* Count of failed checks; main returns failure when it is not zero. */
static int failures = 0;

/* A failed check is printed and counted rather than stopping the run, so a single run lists every
   failure. */
static void check(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

/* Whether a thread of the core's worker ("plotmere-scan", "-load" or "-export") still exists. */
static int scan_thread_alive(void) {
    /* Walks every thread of this process through /proc/self/task and reads each one's name. */
    int alive = 0;
    DIR* tasks = opendir("/proc/self/task");
    /* Without /proc no worker can be seen, so the answer is "none alive" and the final wait ends
       at once. */
    if (tasks == NULL) {
        return 0;
    }
    struct dirent* task;
    while ((task = readdir(tasks)) != NULL) {
        char path[300];
        char name[32] = {0};
        snprintf(path, sizeof path, "/proc/self/task/%s/comm", task->d_name);
        FILE* comm = fopen(path, "r");
        if (comm != NULL) {
            /* A comm file holds the thread name followed by a newline, which is why each compared
               name ends in "\n". */
            if (fgets(name, sizeof name, comm) != NULL &&
                (strcmp(name, "plotmere-scan\n") == 0 || strcmp(name, "plotmere-load\n") == 0 ||
                 strcmp(name, "plotmere-export\n") == 0)) {
                alive = 1;
            }
            fclose(comm);
        }
    }
    closedir(tasks);
    return alive;
}

static int contains(const char* text, const char* part) {
    /* Tolerates a null document, so a null answer from the core fails the check instead of
       crashing strstr. */
    return text != NULL && strstr(text, part) != NULL;
}

/* The status once the running job has ended (the caller frees it). */
static char* wait_for_status(pm_session* session) {
    char* status = NULL;
    /* Polls up to 30000 times with 1 ms pauses, about 30 seconds; if the job never stops, the last
       status is returned still running and the caller's check fails on it. */
    for (int i = 0; i < 30000; ++i) {
        /* Frees the previous poll's string first; on the first pass it is NULL, which
           pm_string_free accepts. */
        pm_string_free(status);
        status = pm_status_json(session);
        if (contains(status, "\"running\":false")) {
            break;
        }
        /* Zero seconds plus 1000000 nanoseconds, one millisecond. */
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, NULL);
    }
    return status;
}

int main(void) {
    /* A null session is accepted everywhere. */
    pm_destroy(NULL);
    pm_cancel(NULL);
    pm_string_free(NULL);
    check(!pm_start(NULL, "/"), "start without session");
    check(pm_status_json(NULL) == NULL, "status without session");
    check(pm_frame_json(NULL, true, 10.0f, 10.0f, 0.0f) == NULL, "frame without session");
    check(!pm_navigate(NULL, PM_NAVIGATE_TOP, NULL), "navigate without session");
    check(!pm_focus_path(NULL, "/"), "focus without session");
    check(pm_action_target_json(NULL, "[]") == NULL, "target without session");
    check(!pm_open_file(NULL, "x.json"), "open without session");
    check(!pm_open_fd(NULL, -1, "x"), "open stream without session");
    check(!pm_export_start(NULL, "x.json", PM_EXPORT_ZSTD), "export without session");
    check(pm_job_json(NULL) == NULL, "job without session");
    check(pm_snapshot_source_json(NULL) == NULL, "source without session");
    check(pm_frame_with_options_json(NULL, true, 10.0f, 10.0f, 0.0f, PM_FRAME_ITEMS) == NULL,
          "frame with options without session");
    check(pm_largest_files_json(NULL, 1, "[]", true, 100) == NULL, "largest files without session");
    check(pm_search_json(NULL, "c", true, 100) == NULL, "search without session");
    check(!pm_show_entry(NULL, 1, "[]"), "show entry without session");
    check(!pm_show_entry_id(NULL, 1, 0), "show entry by number without session");
    check(!pm_history_save_start(NULL, "/tmp", 1, 10, 0), "history save without session");
    check(pm_history_save_json(NULL) == NULL, "history save status without session");
    /* Listing history needs both a folder and a root, so null in either position gives null. */
    check(pm_history_list_json(NULL, "/") == NULL && pm_history_list_json("/tmp", NULL) == NULL,
          "history list without folder or root");
    check(pm_history_usage_json(NULL) == NULL, "history usage without folder");
    check(pm_history_forget_json(NULL) == NULL, "history forget without folder");
    check(!pm_compare_start(NULL, "x.json"), "compare without session");
    pm_compare_stop(NULL);
    check(pm_comparison_json(NULL) == NULL, "comparison without session");
    check(pm_changes_json(NULL, 1, "[]", false, 10) == NULL, "changes without session");

    pm_session* session = pm_create();
    check(session != NULL, "create");
    check(!pm_start(session, NULL), "start without path");

    /* PLOTMERE_C_CHECK_ROOT chooses the folder to scan; otherwise the working directory is
       scanned. */
    const char* root = getenv("PLOTMERE_C_CHECK_ROOT");
    check(pm_start(session, root != NULL ? root : "."), "start");
    char* status = wait_for_status(session);
    check(contains(status, "\"running\":false,\"revision\":1,"), "scan finished");
    pm_string_free(status);

    char* frame = pm_frame_json(session, PM_SIZE_ALLOCATED, 800.0f, 600.0f, 18.0f);
    check(contains(frame, "{\"root_path\":"), "frame");
    pm_string_free(frame);
    check(pm_navigate(session, PM_NAVIGATE_TOP, NULL), "top");
    /* True means the command was carried out, even when the view was already at the top and did
       not move. */
    check(pm_navigate(session, PM_NAVIGATE_TOP, NULL), "top again: carried out, although nothing moved");
    check(!pm_navigate(session, PM_NAVIGATE_UP, NULL), "up from the root is refused");
    /* "[x]" is not a list of numbers, so it is no trail and the command is refused. */
    check(!pm_navigate(session, PM_NAVIGATE_SELECT, "[x]"), "bad trail");
    /* The same path given to pm_start is the viewed root, so focusing on it succeeds. */
    check(pm_focus_path(session, root != NULL ? root : "."), "focus on the viewed root");
    check(!pm_focus_path(session, "/nowhere/else"), "focus outside");
    char* target = pm_action_target_json(session, "[]");
    check(contains(target, "{\"revision\":1,"), "target");
    pm_string_free(target);

    const uint32_t options =
        PM_FRAME_ITEMS | PM_FRAME_KINDS | PM_FRAME_SEARCH | PM_FRAME_LEGEND | PM_FRAME_REVISION;
    /* The pattern is reported back with glob true; false here makes matching case insensitive. */
    char* found = pm_search_json(session, "*.c", false, 10);
    check(contains(found,
                   "{\"revision\":1,\"pattern\":\"*.c\",\"glob\":true,\"case_sensitive\":false,\"matches\":"),
          "search");
    pm_string_free(found);
    char* rich = pm_frame_with_options_json(session, false, 800.0f, 600.0f, 18.0f, options);
    /* Passes only if some entry in the viewed folder is a code file matching "*.c". */
    check(contains(rich, "\"kind\":\"code\",\"match\":true,\"contains_match\":false}"),
          "frame entry options");
    check(contains(rich, "],\"revision\":1,\"search\":\"*.c\",\"legend\":{\"bytes\":"), "frame options");
    pm_string_free(rich);
    char* sized = pm_frame_with_options_json(session, false, 800.0f, 600.0f, 18.0f, PM_FRAME_BYTES);
    check(contains(sized, "\"complete\":true,\"bytes\":"), "frame entry sizes");
    pm_string_free(sized);
    /* Bit 8 is not a known option, so the whole frame is refused even with valid flags beside it. */
    check(pm_frame_with_options_json(
              session, false, 800.0f, 600.0f, 18.0f,
              options | PM_FRAME_BYTES | PM_FRAME_CHANGE | PM_FRAME_LINKS | (1u << 8)) == NULL,
          "unknown option");
    /* PM_MOST_LISTED itself is an accepted limit; one more is refused further down. */
    char* largest = pm_largest_files_json(session, 1, "[]", false, PM_MOST_LISTED);
    check(contains(largest, "{\"revision\":1,\"folder\":{\"trail\":[],"), "largest files");
    pm_string_free(largest);
    /* Calls that name a revision must name the current one, 1 here; 2 does not exist yet. */
    check(pm_largest_files_json(session, 2, "[]", false, 100) == NULL, "largest files of a stale revision");
    check(pm_show_entry(session, 1, "[0]"), "show entry");
    check(!pm_show_entry(session, 0, "[0]"), "show entry of a stale revision");
    check(pm_show_entry_id(session, 1, 1), "show entry by number");
    check(!pm_show_entry_id(session, 0, 1), "show entry by number of a stale revision");
    /* UINT64_MAX is a number no entry of this small scan carries, so nothing is shown. */
    check(!pm_show_entry_id(session, 1, UINT64_MAX), "show entry by a number no entry has");

    /* Export the snapshot compressed, open it again: a second revision from a file. */
    char file[] = "/tmp/plotmere-c-check-XXXXXX";
    /* mkdtemp replaces the XXXXXX in place, so file then holds the new folder's path. */
    check(mkdtemp(file) != NULL, "temporary folder");
    /* Sixteen spare bytes hold "/scan.json" and its closing NUL. */
    char path[sizeof file + 16];
    snprintf(path, sizeof path, "%s/scan.json", file);
    check(pm_export_start(session, path, PM_EXPORT_ZSTD), "export");
    status = wait_for_status(session);
    check(contains(status, "\"message\":\"Exported scan.json"), "export finished");
    pm_string_free(status);
    /* Opening the exported file replaces the snapshot and raises the revision to 2. */
    check(pm_open_file(session, path), "open");
    status = wait_for_status(session);
    check(contains(status, "\"running\":false,\"revision\":2,"), "open finished");
    pm_string_free(status);
    char* job = pm_job_json(session);
    check(contains(job, "{\"job\":\"open\",\"running\":false,\"outcome\":\"succeeded\""), "job");
    pm_string_free(job);
    char* source = pm_snapshot_source_json(session);
    check(contains(source, "{\"kind\":\"file\",\"name\":"), "source");
    pm_string_free(source);

    /* Compare the opened file with itself: a comparison in which nothing changed. */
    check(pm_changes_json(session, 2, "[]", false, 10) == NULL, "changes without a comparison");
    check(!pm_compare_start(session, NULL), "compare without path");
    /* Comparing the opened file with the same file it came from is expected to find no changes. */
    check(pm_compare_start(session, path), "compare");
    status = wait_for_status(session);
    check(contains(status, "\"message\":\"Comparing with scan.json\""), "compare finished");
    pm_string_free(status);
    char* compared = pm_comparison_json(session);
    check(contains(compared, "{\"revision\":2,\"baseline\":{\"name\":") &&
              contains(compared, "\"text\":\"no change\",\"changed\":0,\"new\":0,\"gone\":0}"),
          "comparison");
    pm_string_free(compared);
    char* changed_frame = pm_frame_with_options_json(session, false, 800.0f, 600.0f, 18.0f, PM_FRAME_CHANGE);
    check(contains(changed_frame, "\"complete\":true,\"change\":{\"status\":\"same\",\"then\":"),
          "frame change");
    pm_string_free(changed_frame);
    char* changes = pm_changes_json(session, 2, "[]", false, 10);
    check(contains(changes, "\"changed\":0,\"results\":[]}"), "changes");
    pm_string_free(changes);
    /* One above PM_MOST_LISTED is refused outright, not cut down. */
    check(pm_changes_json(session, 2, "[]", false, PM_MOST_LISTED + 1) == NULL, "changes beyond the limit");
    pm_compare_stop(session);
    compared = pm_comparison_json(session);
    /* After the stop the comparison is the JSON text "null", not a null pointer. */
    check(compared != NULL && strcmp(compared, "null") == 0, "comparison stopped");
    pm_string_free(compared);
    /* The snapshot came from a file, not a scan, so saving it to history is refused. */
    check(!pm_history_save_start(session, file, 2, 10, 0), "an opened file is not remembered");
    char* usage = pm_history_usage_json("/nonexistent/plotmere-history");
    /* A history folder that does not exist reads as empty: zero bytes, records and roots, no
       issues. */
    check(contains(usage, "{\"bytes\":0,\"records\":0,\"roots\":0,\"issues\":[],\"refused\":null}"),
          "history usage");
    pm_string_free(usage);
    /* The file goes first, so the folder is empty when it is removed. */
    remove(path);
    remove(file);

    pm_cancel(session);
    pm_destroy(session);
    /* Let the detached worker finish exiting before the process does. */
    for (int i = 0; i < 30000 && scan_thread_alive(); ++i) {
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, NULL);
    }
    if (failures == 0) {
        puts("C interface check passed");
    }
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
