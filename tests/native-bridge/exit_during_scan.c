/* A client that ends while its scan runs: starts a scan of argv[1], waits argv[2] microseconds,
 * destroys the session when argv[3] is "destroy", and returns from main. Prints "running" when
 * the scan was still running at that point, "finished" otherwise. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "plotmere.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        fputs("usage: plotmere_exit_during_scan ROOT MICROSECONDS [destroy]\n", stderr);
        return 2;
    }
    pm_session* session = pm_create();
    if (session == NULL || !pm_start(session, argv[1])) {
        fputs("could not start a scan\n", stderr);
        return 3;
    }
    const long micros = atol(argv[2]);
    if (micros > 0) {
        struct timespec pause = {micros / 1000000, (micros % 1000000) * 1000};
        nanosleep(&pause, NULL);
    }
    char* status = pm_status_json(session);
    const int running = status != NULL && strstr(status, "\"running\":true") != NULL;
    pm_string_free(status);
    if (argc > 3 && strcmp(argv[3], "destroy") == 0) {
        pm_destroy(session);
    }
    puts(running ? "running" : "finished");
    return 0;
}
