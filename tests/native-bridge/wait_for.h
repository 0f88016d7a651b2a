#pragma once
// Polling helpers for tests that watch a background scan: they wait for a condition with a
// generous deadline instead of sleeping a fixed time.

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace plotmere::testing {

inline bool wait_for(const std::function<bool()>& condition,
                     std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// How many threads this process has.
inline int thread_count() {
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return -1;
    }
    while (const dirent* task = ::readdir(tasks)) {
        count += task->d_name[0] != '.';
    }
    ::closedir(tasks);
    return count;
}

// How many threads of this process carry `name`.
inline int threads_named(const std::string& name) {
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return -1;
    }
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name) {
            ++count;
        }
    }
    ::closedir(tasks);
    return count;
}

}  // namespace plotmere::testing
