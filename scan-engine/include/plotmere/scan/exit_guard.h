#pragma once
// Parallel work outside a scan that must not be caught by the process's exit.
//
// oneTBB tears itself down while the process exits; a worker thread of the library still in a
// parallel algorithm then can abort the whole process, and a client may return from main at
// any moment. The scan's own pool is guarded (the exit cancels it and waits); other parallel
// work on the library's threads (indexing a finished scan, comparing two scans) goes through
// here.

#include <functional>

namespace plotmere::scan {

// Runs `work` on the calling thread unless the process is exiting; an exit that begins
// meanwhile waits for it to end (a few seconds at most). False, without running it, once the
// process is exiting. An exception from `work` passes through.
bool run_unless_exiting(const std::function<void()>& work);

}  // namespace plotmere::scan
