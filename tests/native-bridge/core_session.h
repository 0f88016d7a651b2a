#pragma once
// Test helpers for driving the core through its C interface only.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "plotmere.h"
#include "wait_for.h"

namespace plotmere::testing {

struct SessionDeleter {
    void operator()(pm_session* session) const { pm_destroy(session); }
};
using SessionPtr = std::unique_ptr<pm_session, SessionDeleter>;

inline SessionPtr make_session() {
    return SessionPtr(pm_create());
}

// Takes ownership of a core string; nothing for a null pointer.
inline std::optional<std::string> take(char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string copy(text);
    pm_string_free(text);
    return copy;
}

inline std::string status(pm_session* session) {
    return take(pm_status_json(session)).value_or("<null>");
}

inline bool running(pm_session* session) {
    return status(session).find("\"running\":true") != std::string::npos;
}

// Waits until the scan has ended and its detached thread has exited too, so no test ends
// while a worker still tears down its thread-local state.
inline void wait_until_idle(pm_session* session) {
    EXPECT_TRUE(wait_for([&] { return !running(session); })) << "scan did not end";
    EXPECT_TRUE(wait_for([] { return threads_named("plotmere-scan") == 0; })) << "scan thread did not exit";
}

// The status text once the scan started on `root` has ended.
inline std::string scan_and_wait(pm_session* session, const std::string& root) {
    EXPECT_TRUE(pm_start(session, root.c_str())) << root;
    wait_until_idle(session);
    return status(session);
}

inline std::string frame(pm_session* session, bool apparent = true, float width = 100, float height = 50,
                         float header = 16) {
    return take(pm_frame_json(session, apparent, width, height, header)).value_or("<null>");
}

// The "selection" value of a frame: an Entry object or null, as raw JSON.
inline std::string selection_of(const std::string& frame_text) {
    const auto start = frame_text.find("\"selection\":");
    const auto end = frame_text.find(",\"entries\":");
    if (start == std::string::npos || end == std::string::npos) {
        return "<none>";
    }
    return frame_text.substr(start + 12, end - start - 12);
}

// The "path" of a frame.
inline std::string path_of(const std::string& frame_text) {
    const auto start = frame_text.find(",\"path\":\"");
    const auto end = frame_text.find("\",\"size\":");
    if (start == std::string::npos || end == std::string::npos) {
        return "<none>";
    }
    return frame_text.substr(start + 9, end - start - 9);
}

}  // namespace plotmere::testing
