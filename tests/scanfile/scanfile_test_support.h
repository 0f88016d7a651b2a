#pragma once
// Helpers for the scan file tests: reading a text as an export, and the totals of a tree.

#include <cstdint>
#include <string>
#include <string_view>

#include "plotmere/scanfile/export_reader.h"

namespace plotmere::testing {

// Reads `text` as an export file's bytes (through a pipe, as a stream would arrive), with the
// machine's memory limit or the one given.
scanfile::LoadResult read_text(std::string_view text);
scanfile::LoadResult read_text(std::string_view text, const scanfile::ReadLimits& limits);

// The tree of a load that must have succeeded; fails the test otherwise.
const scan::ScanReport& loaded(const scanfile::LoadResult& result);

// The load's error text, or "<loaded>".
std::string error_of(const scanfile::LoadResult& result);

// gzip-compresses `text` (one gzip member).
std::string gzip(std::string_view text);

// zstd frames made by hand (the reader's decoder reads them like any other): `text` stored in
// raw blocks; then `blocks` run-length blocks of 128 KiB of `fill` each (4 bytes each in the
// file), so a few hundred KB unpack into gigabytes. No last block: the frame never ends.
std::string zstd_bomb(std::string_view text, char fill, std::size_t blocks);
// `text` as one whole zstd frame of raw blocks.
std::string zstd_stored(std::string_view text);
// A skippable frame (magic 0x184D2A50 + `variant`) holding `payload`, as parallel compressors
// put before their frames.
std::string zstd_skippable(std::string_view payload, unsigned variant = 0);

// Runs a shell command line; its standard output, and whether it exited with 0.
bool run_command(const std::string& command, std::string* output = nullptr);

}  // namespace plotmere::testing
