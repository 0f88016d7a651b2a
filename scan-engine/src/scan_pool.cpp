#include "scan_pool.h"

#include <fcntl.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/task_arena.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "plotmere/scan/exit_guard.h"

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

// A cancelled scan leaves the pool within one entry's work per thread. Only a system call that
// never returns (a dead network mount) could keep it longer, and that must not keep the
// process from ending: the exit waits this long at most.
constexpr std::chrono::seconds kLongestExitWait{5};

// The scans whose helpers are running. Never destroyed: a helper may still leave it while the
// process's exit handlers run.
class ScansInPool {
public:
    using Ticket = std::list<ScanControl>::iterator;

    // Nothing once the process is exiting.
    std::optional<Ticket> enter(const ScanControl& control) {
        const std::lock_guard lock(mutex_);
        if (closed_) {
            return std::nullopt;
        }
        return scans_.insert(scans_.end(), control);
    }

    void leave(Ticket ticket) {
        const std::lock_guard lock(mutex_);
        scans_.erase(ticket);
        if (scans_.empty()) {
            emptied_.notify_all();
        }
    }

    // Refuses new scans, cancels the running ones and waits for their helpers to end.
    void close() {
        std::unique_lock lock(mutex_);
        closed_ = true;
        for (const ScanControl& control : scans_) {
            control.cancel();
        }
        emptied_.wait_for(lock, kLongestExitWait, [&] { return scans_.empty(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable emptied_;
    std::list<ScanControl> scans_;
    bool closed_ = false;
};

ScansInPool& scans_in_pool() {
    static ScansInPool* const scans = new ScansInPool;
    return *scans;
}

// Exit handlers run in the reverse order of their registration. This object's destructor is
// registered when this code is loaded, after oneTBB (which it needs) is loaded and has set
// itself up, so it runs before oneTBB's clean-up.
struct CloseAtExit {
    ~CloseAtExit() { scans_in_pool().close(); }
} close_at_exit;

}  // namespace

std::optional<ScanError> run_in_pool(unsigned threads, const ScanControl& control,
                                     const std::function<void()>& work) {
    ScansInPool& scans = scans_in_pool();
    const std::optional<ScansInPool::Ticket> ticket = scans.enter(control);
    if (!ticket) {
        control.cancel();
        return ScanError{ScanError::Case::Cancelled, {}, {}};
    }
    struct Leave {
        ScansInPool& scans;
        ScansInPool::Ticket ticket;
        ~Leave() { scans.leave(ticket); }
    } leave{scans, *ticket};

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

namespace plotmere::scan {

bool run_unless_exiting(const std::function<void()>& work) {
    detail::ScansInPool& scans = detail::scans_in_pool();
    // Nothing cancels this work; its control only stands for it among the scans the exit waits for.
    const ScanControl control;
    const std::optional<detail::ScansInPool::Ticket> ticket = scans.enter(control);
    if (!ticket) {
        return false;
    }
    struct Leave {
        detail::ScansInPool& scans;
        detail::ScansInPool::Ticket ticket;
        ~Leave() { scans.leave(ticket); }
    } leave{scans, *ticket};
    work();
    return true;
}

}  // namespace plotmere::scan
