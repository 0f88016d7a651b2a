#pragma once
// Helpers shared by the scan tests: running a scan that must succeed, finding nodes by
// relative path, a canonical text dump of a report (to compare trees, or to hand a result
// out of a forked child) and running code with an unprivileged identity.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plotmere/scan/scan.h"

namespace plotmere::scan::test {

// Runs scan_tree and fails the test (returning an empty report) on a ScanError.
ScanReport scan_ok(const std::string& root, ScanOptions options = {});

// The node at `relative` ("a/b") below `root`, or nothing.
std::optional<Node> find(Node root, std::string_view relative);

// Every field of every node, one line per node in walk order (depth and name), then one line
// per issue and the entry count.
std::string dump(const ScanReport& report);

// Runs `body` on a thread of its own whose user and group are 65534 (root ignores permission
// bits) and returns its result. Scans in `body` must use one thread (threads = 1): pool workers
// would keep the process's identity.
std::string run_unprivileged(const std::function<std::string()>& body);

}  // namespace plotmere::scan::test
