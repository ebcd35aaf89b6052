/*
 * Forks and execs a program with its output and errors in a fresh log file, then reaps it with
 * wait4 to measure wall time from fork to exit and the child's user and system processor time.
 */
#include "child_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace vx20::bench {

namespace {
double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}
}  // namespace

ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const std::string& directory, const std::string& logPath) {
    ChildResult result;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // O_CLOEXEC keeps the original descriptor out of the program; the dup2 copies do not carry the
    // flag and stay open.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Exit code 127 marks a failed chdir, log open or exec.
        if (chdir(directory.c_str()) != 0 || log < 0) {
            _exit(127);
        }
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (log >= 0) {
        ::close(log);
    }
    if (pid < 0) {
        return result;
    }
    int status = 0;
    rusage usage{};
    // Retried when a signal interrupts it; any other error leaves exitStatus at -1.
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            return result;
        }
    }
    result.elapsedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace vx20::bench
