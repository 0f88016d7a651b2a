// A client of the library may end its process at any moment, also while a scan runs: returning
// from main must never abort, whether the session was destroyed first or not.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "temp_tree.h"

extern char** environ;

namespace plotmere::testing {
namespace {

// One run of the client: started at once, finished (read back and waited for) later.
class ClientRun {
public:
    explicit ClientRun(const std::vector<std::string>& arguments) {
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // A session left undestroyed is a leak by design here, not a finding.
        std::vector<std::string> variables{"ASAN_OPTIONS=detect_leaks=0"};
        for (char** variable = environ; *variable; ++variable) {
            if (std::string(*variable).rfind("ASAN_OPTIONS=", 0) != 0)
                variables.emplace_back(*variable);
        }
        std::vector<char*> envp;
        for (std::string& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            child_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[1]);
        output_fd_ = pipe_fds[0];
    }
    ClientRun(const ClientRun&) = delete;
    ClientRun& operator=(const ClientRun&) = delete;
    ~ClientRun() { finish(); }

    // Waits for the client; its wait status (-1 when it could not run) and everything it wrote.
    int finish() {
        if (output_fd_ >= 0) {
            char buffer[4096];
            for (ssize_t n; (n = ::read(output_fd_, buffer, sizeof buffer)) > 0;) {
                output_.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(output_fd_);
            output_fd_ = -1;
        }
        if (child_ > 0) {
            ::waitpid(child_, &status_, 0);
            child_ = -1;
        }
        return status_;
    }
    const std::string& output() const { return output_; }

private:
    pid_t child_ = -1;
    int output_fd_ = -1;
    int status_ = -1;
    std::string output_;
};

TEST(CoreExit, ReturningFromMainDuringAScanNeverAborts) {
    TempTree tree;
    for (int d = 0; d < 40; ++d) {
        const std::string folder = "d" + std::to_string(d);
        tree.mkdir(folder);
        for (int f = 0; f < 50; ++f) tree.file(folder + "/" + std::to_string(f), 10);
    }
    // The riskiest moment is the very start, while the scan sets up its worker pool: most runs
    // return at once, the others after a pause into the walk, with and without pm_destroy.
    struct Run {
        const char* delay;  // microseconds
        bool destroy;
    };
    const Run round_of_runs[] = {{"0", false}, {"0", false},  {"0", false},   {"0", false},
                                 {"0", true},  {"50", false}, {"1000", true}, {"5000", false}};
    int mid_scan = 0;
    int runs = 0;
    for (int round = 0; round < 50; ++round) {
        // Two clients at a time: the machine's processors are shared anyway.
        for (std::size_t k = 0; k < std::size(round_of_runs); k += 2) {
            const auto arguments = [&](const Run& run) {
                std::vector<std::string> list{PLOTMERE_EXIT_CLIENT, tree.root(), run.delay};
                if (run.destroy)
                    list.emplace_back("destroy");
                return list;
            };
            ClientRun first(arguments(round_of_runs[k]));
            ClientRun second(arguments(round_of_runs[k + 1]));
            for (ClientRun* client : {&first, &second}) {
                const Run& run = round_of_runs[client == &first ? k : k + 1];
                const int status = client->finish();
                ++runs;
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << "run " << runs << ", " << run.delay << " µs, "
                    << (run.destroy ? "with pm_destroy" : "without pm_destroy") << ", wait status " << status
                    << ":\n"
                    << client->output();
                EXPECT_TRUE(client->output() == "running\n" || client->output() == "finished\n")
                    << client->output();
                mid_scan += client->output() == "running\n";
            }
        }
    }
    // The clients did end during their scans (not only after them).
    EXPECT_GT(mid_scan, runs / 2);
}

}  // namespace
}  // namespace plotmere::testing
