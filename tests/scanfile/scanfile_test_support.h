#pragma once
// Helpers for the scan file tests: reading a text as an export, and the totals of a tree.

#include <cstdint>
#include <string>
#include <string_view>

#include "plotmere/scanfile/export_reader.h"

namespace plotmere::testing {

// Reads `text` as an export file's bytes (through a pipe, as a stream would arrive).
scanfile::LoadResult read_text(std::string_view text);

// The tree of a load that must have succeeded; fails the test otherwise.
const scan::ScanReport& loaded(const scanfile::LoadResult& result);

// The load's error text, or "<loaded>".
std::string error_of(const scanfile::LoadResult& result);

// gzip-compresses `text` (one gzip member).
std::string gzip(std::string_view text);

// Runs a shell command line; its standard output, and whether it exited with 0.
bool run_command(const std::string& command, std::string* output = nullptr);

}  // namespace plotmere::testing
