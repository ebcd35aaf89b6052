/*
 * Runs another program through posix_spawn. Its standard input is a pipe whose write end this side
 * keeps but never writes, its output and error can go to files, and SIGINT and SIGTERM keep their
 * default actions in it. State holds the pid, that write end, the start time and, once seen, the
 * ChildEnding. reap() is the one place that collects the exit with wait4 and closes the pipe.
 * waitFor polls reap without blocking, while wait and kill block in it; once an ending is
 * recorded, signal and kill do nothing.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace vx20::platform {

namespace {

using Clock = std::chrono::steady_clock;

// How often a bounded wait looks whether the child has ended.
constexpr auto waitStep = std::chrono::milliseconds(5);

// Folds a timeval into seconds: 2 s and 500000 µs give 2.5.
double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Marks the descriptor -1 after closing it, so a second call does nothing, such as the
// destructor's after kill has reaped.
void closeQuietly(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// posix_spawn's file actions and attributes, released however start() ends.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

struct ChildProcess::State {
    pid_t pid = -1;
    int inputWriteEnd = -1;  // held open, never written
    Clock::time_point started{};
    std::optional<ChildEnding> ending;

    // Reaps the child if it has ended (or, with `block`, once it ends); whether it has.
    bool reap(bool block) {
        // With no child, or with an ending already recorded, it answers from the record instead of
        // calling wait4 for a pid already collected.
        if (pid <= 0 || ending) {
            return ending.has_value();
        }
        int status = 0;
        rusage usage{};
        pid_t done = 0;
        // Retries when a signal interrupts the wait. With WNOHANG, a child still running gives 0,
        // which the check below turns into false.
        do {
            done = wait4(pid, &status, block ? 0 : WNOHANG, &usage);
        } while (done < 0 && errno == EINTR);
        if (done != pid) {
            return false;
        }
        ChildEnding ended;
        ended.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        ended.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        if (WIFEXITED(status)) {
            ended.exitStatus = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            ended.signal = WTERMSIG(status);
        }
        ending = ended;
        closeQuietly(inputWriteEnd);
        return true;
    }
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
    kill();
    closeQuietly(state_->inputWriteEnd);
}

bool ChildProcess::start(const ChildCommand& command, std::string& error) {
    if (command.argv.empty()) {
        error = "no program to start";
        return false;
    }
    // A child of an earlier start is killed and its record cleared, so State describes only the
    // new child.
    kill();
    closeQuietly(state_->inputWriteEnd);
    state_->pid = -1;
    state_->ending.reset();
    // Closed on exec in this side's copies, so that no other child started meanwhile holds
    // this child's input open.
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    SpawnSetup setup;
    // The child's standard input becomes the pipe's read end. Since the write end stays open here,
    // a read in the child waits instead of seeing end of file.
    posix_spawn_file_actions_adddup2(&setup.actions, input[0], STDIN_FILENO);
    constexpr int outputFlags = O_WRONLY | O_CREAT | O_TRUNC;
    if (!command.outPath.empty()) {
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, command.outPath.c_str(),
                                         outputFlags, 0644);
    }
    if (!command.errPath.empty() && command.errPath == command.outPath) {
        // One description for both: two opens would each write from the start of the file.
        posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);
    } else if (!command.errPath.empty()) {
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, command.errPath.c_str(),
                                         outputFlags, 0644);
    }
    if (!command.workDir.empty()) {
        // After the opens: the output paths are taken from this process's folder.
        posix_spawn_file_actions_addchdir_np(&setup.actions, command.workDir.c_str());
    }
    // The signals this class sends reach the program as a user's would, whatever this
    // process blocks or ignores.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& arg : command.argv) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    state_->started = Clock::now();
    pid_t pid = -1;
    // argv[0] is used as a path as it stands: posix_spawn, unlike posix_spawnp, does not search
    // PATH.
    const int failed =
        posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    ::close(input[0]);
    // posix_spawn returns its error number instead of setting errno, hence strerror(failed); with
    // no child started, the write end is closed as well.
    if (failed != 0) {
        ::close(input[1]);
        error = "cannot start " + command.argv[0] + ": " + std::strerror(failed);
        return false;
    }
    state_->pid = pid;
    state_->inputWriteEnd = input[1];
    state_->ending.reset();
    return true;
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds bound) {
    // Polls every 5 ms, or less when the deadline is nearer. With a bound of 12 ms it sleeps about
    // 5, 5, then 2, and returns nothing if the child is still running.
    const auto deadline = Clock::now() + bound;
    while (!state_->reap(false)) {
        const auto left = deadline - Clock::now();
        if (state_->pid <= 0 || left <= Clock::duration::zero()) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(left, waitStep));
    }
    return state_->ending->shellStatus();
}

ChildEnding ChildProcess::wait() {
    // Blocks until the child ends; with no child started, the default ChildEnding comes back, with
    // exit status -1.
    state_->reap(true);
    return state_->ending.value_or(ChildEnding{});
}

const std::optional<ChildEnding>& ChildProcess::ending() const {
    return state_->ending;
}

bool ChildProcess::signal(int number) const {
    return state_->pid > 0 && !state_->ending && ::kill(state_->pid, number) == 0;
}

void ChildProcess::kill() {
    if (state_->pid > 0 && !state_->ending) {
        ::kill(state_->pid, SIGKILL);
        state_->reap(true);
    }
}

}  // namespace vx20::platform
