#pragma once
// A seam for tests: scan_tree with a callback run on the worker at every visited entry, after
// it is counted and before its metadata is read. Lets a test hold a scan at a known entry
// (to cancel it, or to change the disk under it) without sleeping.

#include <functional>
#include <string>

#include "plotmere/scan/scan.h"

namespace plotmere::scan::detail {

using EntryObserver = std::function<void(const std::string& path)>;

ScanResult scan_tree_observed(const std::string& root, const ScanOptions& options, const ScanControl& control,
                              const EntryObserver& observer);

}  // namespace plotmere::scan::detail
