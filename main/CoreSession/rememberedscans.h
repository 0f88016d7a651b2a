#pragma once
// The scans the history folder remembers for one root. Reading them reads the disk and needs no
// session: call it off the interface thread (any thread may). Callers take the reader as a
// value, so tests hand in a scripted one.

#include <QByteArray>
#include <functional>

#include "CoreSession/comparisonrecords.h"
#include "CoreSession/coredecoding.h"

// Reads the remembered scans of `root` (its path, bytes) in the history folder `dir`, newest
// first. Records that cannot be read are named in the issues, never a failure.
using RememberedScansReader =
    std::function<CoreDecoded<RememberedScans>(const QByteArray& dir, const QByteArray& root)>;

// The core library's reader.
CoreDecoded<RememberedScans> readRememberedScans(const QByteArray& dir, const QByteArray& root);
