#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace vx20::test {
namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Waits for `events` on `fd` until `deadline`; false on a time-out or an error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready > 0 && (entry.revents & events) != 0;
    }
}

void closeQuietly(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

PtyPair::PtyPair() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "openpty");
    }
    slavePath_ = name;
    for (int fd : {master_, slave_}) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        termios settings{};
        if (tcgetattr(fd, &settings) == 0) {
            cfmakeraw(&settings);
            tcsetattr(fd, TCSANOW, &settings);
        }
    }
}

PtyPair::~PtyPair() {
    closeQuietly(master_);
    closeQuietly(slave_);
}

void PtyPair::closeMaster() {
    closeQuietly(master_);
}

int PtyPair::takeMaster() {
    const int fd = master_;
    master_ = -1;
    return fd;
}

void PtyPair::releaseSlave() {
    closeQuietly(slave_);
}

std::size_t PtyPair::writeMaster(const std::vector<std::uint8_t>& bytes, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t sent = 0;
    while (master_ >= 0 && sent < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR &&
                   !((errno == EAGAIN || errno == EWOULDBLOCK) &&
                     waitFor(master_, POLLOUT, deadline))) {
            break;
        }
    }
    return sent;
}

std::vector<std::uint8_t> PtyPair::readMaster(std::size_t count, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::uint8_t> got(count);
    std::size_t have = 0;
    while (master_ >= 0 && have < count) {
        const ssize_t n = ::read(master_, got.data() + have, count - have);
        if (n > 0) {
            have += static_cast<std::size_t>(n);
        } else if (n == 0 || (errno != EINTR && !((errno == EAGAIN || errno == EWOULDBLOCK) &&
                                                  waitFor(master_, POLLIN, deadline)))) {
            break;
        }
    }
    got.resize(have);
    return got;
}

}  // namespace vx20::test
