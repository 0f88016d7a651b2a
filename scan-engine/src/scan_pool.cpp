#include "scan_pool.h"

#include <fcntl.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/task_arena.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

namespace plotmere::scan::detail {
namespace {

// Gives the calling thread the process's name (the main thread's, which /proc/self/comm
// holds): the name any thread has that nobody named.
void take_process_name() {
    char name[16] = {};
    const int fd = ::open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const ssize_t length = ::read(fd, name, sizeof name - 1);
    ::close(fd);
    if (length <= 0) {
        return;
    }
    name[std::strcspn(name, "\n")] = '\0';
    pthread_setname_np(pthread_self(), name);
}

}  // namespace

std::optional<ScanError> run_in_pool(unsigned threads, const std::function<void()>& work) {
    std::optional<ScanError> error;
    std::exception_ptr failure;
    try {
        std::thread helper([&] {
            take_process_name();
            try {
                // More workers than the machine offers would only be refused by the pool.
                const int available = tbb::info::default_concurrency();
                tbb::task_arena arena(threads == 0 ? tbb::task_arena::automatic
                                                   : static_cast<int>(std::min<unsigned>(
                                                         threads, static_cast<unsigned>(available))));
                try {
                    arena.initialize();
                } catch (const std::exception& e) {
                    error = ScanError{ScanError::Case::Workers, {}, e.what()};
                    return;
                }
                arena.execute(work);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        helper.join();
    } catch (const std::system_error& e) {
        return ScanError{ScanError::Case::Workers, {}, e.code().message()};
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return error;
}

}  // namespace plotmere::scan::detail
