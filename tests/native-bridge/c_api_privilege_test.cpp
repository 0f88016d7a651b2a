// Outcomes that need an unprivileged process: the tests run as root, so each case forks, drops
// to the unprivileged user 65534 and reports through its exit code. Kept in a binary of its
// own so the fork happens before this process has started any scan threads.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "core_session.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process as the unprivileged user; its return value is the exit code.
int as_unprivileged(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 100;
        if (::setresgid(kNobody, kNobody, kNobody) == 0 && ::setresuid(kNobody, kNobody, kNobody) == 0) {
            code = body();
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(CorePrivileges, AnUnreadableFolderMakesAPartialScan) {
    TempTree tree;
    ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
    tree.file("open", 10);
    tree.mkdir("locked");
    tree.file("locked/hidden", 10);
    tree.chmod("locked", 0700);  // owned by root: the unprivileged child cannot list it

    const int code = as_unprivileged([&]() -> int {
        const SessionPtr session = make_session();
        if (!pm_start(session.get(), tree.root().c_str())) {
            return 1;
        }
        if (!wait_for([&] { return !running(session.get()); })) {
            return 2;
        }
        const std::string text = status(session.get());
        const std::string suffix = " \u00b7 Partial scan: 1 issues\"}";
        if (text.size() < suffix.size() ||
            text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
            std::fprintf(stderr, "%s\n", text.c_str());
            return 3;
        }
        return text.find("\"revision\":1,") != std::string::npos ? 0 : 4;
    });
    EXPECT_EQ(code, 0);
}

TEST(CorePrivileges, AThreadThatCannotStartIsReported) {
    TempTree tree;
    ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
    const int code = as_unprivileged([&]() -> int {
        const SessionPtr session = make_session();
        // No new process or thread for this user from now on.
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) {
            return 10;
        }
        if (pm_start(session.get(), tree.root().c_str())) {
            return 11;
        }
        const std::string text = status(session.get());
        const std::string expected =
            "{\"running\":false,\"revision\":0,\"entries\":0,\"message\":\"Could not start "
            "scan: Resource temporarily unavailable (os error 11)\"}";
        if (text != expected) {
            std::fprintf(stderr, "%s\n", text.c_str());
            return 12;
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace plotmere::testing
