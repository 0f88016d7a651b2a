#pragma once
// Frames as the core writes them, read in one forward pass.
//
// The general decoder first parses a document into a tree of values (a tape and a copy of every
// string) and then reads the records from it; for the frame of a large folder that is megabytes
// of fresh memory before the first record. The core writes every frame the same way: its
// members in one order under their snake-case names, whole numbers where whole numbers are due.
// This reader follows exactly that layout with simdjson's On-Demand parser, straight into the
// records, and reads a string where it lies when it holds no escape. Anything else (another order
// or spelling, a number written as a fraction, a change object, malformed text, anything after
// the frame) makes it give up, and the general decoder reads the document: it takes every
// layout and names the failure. So whatever the document, the result is the general decoder's.
//
// Only coredecoding.cpp uses it.

#include <cstddef>
#include <string_view>

#include "CoreSession/corerecords.h"

class DecodeWorkspace;

// Reads the frame `json` (with `readablePast` readable bytes after it) into `out`, using the
// workspace's On-Demand parser. False, with `out` in no particular state, when the document is
// not laid out as the core writes frames.
bool readFrameInOnePass(DecodeWorkspace& workspace, std::string_view json, std::size_t readablePast,
                        CoreFrame& out);
