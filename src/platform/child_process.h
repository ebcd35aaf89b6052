#pragma once
// Another program run as a child process, for the tools that drive our programs from outside
// (the benchmark, the soak campaign, the end-to-end tests): its standard output and error go
// to files, its standard input is a pipe that is never written (a program that reads it
// waits, as it would for a user who types nothing), and every wait is bounded or explicit.
// A child still running when its ChildProcess goes is killed.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vx20::platform {

struct ChildCommand {
    std::vector<std::string> argv;  // argv[0]: the program's path
    std::string workDir;            // where it runs; empty: this process's folder
    // Files for its standard output and error, made or emptied first; empty: this process's
    // own. The same path for both gives one file with both in the order written.
    std::string outPath;
    std::string errPath;
};

struct ChildEnding {
    int exitStatus = -1;    // its exit status when it exited, else -1
    int signal = 0;         // the number of the signal that ended it, else 0
    double seconds = 0;     // from its start until its end was seen
    double cpuSeconds = 0;  // processor time it used, user and system

    // As a shell reports it: the exit status, or 128 + the signal's number.
    int shellStatus() const { return signal != 0 ? 128 + signal : exitStatus; }
};

class ChildProcess {
  public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program (a child of an earlier start still running is killed first); false
    // with `error` when it cannot (no such program, a file or folder of `command` that cannot
    // be had).
    bool start(const ChildCommand& command, std::string& error);

    // Waits up to `bound` for the child to end: its status as a shell reports it; nothing
    // while it still runs (or when none was started).
    std::optional<int> waitFor(std::chrono::milliseconds bound);
    // Waits as long as it runs.
    ChildEnding wait();
    // How it ended, once a wait has seen it end.
    const std::optional<ChildEnding>& ending() const;

    // Sends it a signal (SIGINT for the user's Ctrl-C, SIGTERM); false when it has ended.
    bool signal(int number) const;
    // Ends it at once and waits for it.
    void kill();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vx20::platform
