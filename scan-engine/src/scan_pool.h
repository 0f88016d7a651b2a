#pragma once
// The scan's worker pool (oneTBB), always driven from a helper thread of the scan's own.
//
// A new thread takes the name of the thread that creates it, and oneTBB creates its workers
// from whichever thread first asks the pool for help. Driven from the caller's thread, the
// pool would hand the caller's name (the session's "plotmere-scan") to every worker; the
// helper carries the process's own name instead, as an unnamed thread would.
//
// oneTBB also tears itself down while the process exits, and a scan still inside it then can
// abort the whole process (a client of the library may return from main at any moment). So
// the scans in the pool are known: when the process exits they are cancelled, and the exit
// waits for their helpers to end before oneTBB's own clean-up runs.

#include <functional>
#include <optional>

#include "plotmere/scan/scan.h"

namespace plotmere::scan::detail {

// Runs `work` inside a task arena of `threads` workers (0: one per logical processor; never
// more than the machine offers) on a helper thread, and returns when it is done and the helper
// has ended. An exception from `work` is rethrown here. Returns the Workers error when the pool
// or the helper cannot be started, Cancelled (with `control` cancelled) when the process is
// already exiting. `control` is cancelled when the process exits while `work` runs.
std::optional<ScanError> run_in_pool(unsigned threads, const ScanControl& control,
                                     const std::function<void()>& work);

}  // namespace plotmere::scan::detail
