#pragma once
// Finding entries of a decoded frame by name, for the checks.

#include <optional>

#include "CoreSession/corerecords.h"
#include "SelfTest/checkfailure.h"

inline std::optional<CoreEntry> findEntry(const CoreFrame& frame, const QString& name) {
    for (const CoreEntry& entry : frame.entries) {
        if (entry.name == name) {
            return entry;
        }
    }
    return std::nullopt;
}

// The entry of the frame with that name; CheckFailure "missing expected value" when absent.
inline CoreEntry entryNamed(const CoreFrame& frame, const QString& name) {
    return expectValue(findEntry(frame, name));
}

inline CoreEntry entryNamed(const CoreFrame& frame, const char* name) {
    return entryNamed(frame, QString::fromUtf8(name));
}
