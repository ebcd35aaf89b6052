/*
 * Implements a SerialLink on a POSIX file descriptor, kept non-blocking and driven by poll(). The
 * constructor adopts an open descriptor, or open() opens a device by path and sets it raw. Reads
 * and writes then loop until the full count, the total time-out in readTimeoutMs_ or
 * writeTimeoutMs_, or a failure; a time-out of zero means no limit. Failures are kept as text in
 * error_ for lastErrorText().
 */
#include "box/tool_fd_link.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace vx20::box {

namespace {

using Clock = std::chrono::steady_clock;

struct SpeedEntry {
    int baud;
    speed_t speed;
};
// The line speeds a device can be set to.
constexpr SpeedEntry kSpeeds[] = {{1200, B1200},   {2400, B2400},     {4800, B4800},
                                  {9600, B9600},   {19200, B19200},   {38400, B38400},
                                  {57600, B57600}, {115200, B115200}, {230400, B230400}};

// Milliseconds left until `deadline`, or -1 (poll: forever) when there is no deadline.
int msLeft(bool bounded, Clock::time_point deadline) {
    // For example, 250 ms still to go gives 250. A passed deadline is clamped to 0, so poll
    // returns at once instead of receiving a negative, endless time-out.
    if (!bounded) {
        return -1;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

FdSerialLink::FdSerialLink(int fd) : fd_(fd) {
    const int flags = fcntl(fd_, F_GETFL);
    // The descriptor is made non-blocking so read and write give EAGAIN instead of hanging; all
    // waiting happens in poll against the deadline.
    fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
}

FdSerialLink::~FdSerialLink() {
    close();
}

OpenStatus FdSerialLink::open(const std::string& portName, int baudRate) {
    close();
    const int fd = ::open(portName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return OpenStatus::CannotOpen;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        error_ = std::strerror(errno);
        ::close(fd);
        return OpenStatus::CannotGetState;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // cfmakeraw has already set 8-bit characters; clearing hardware flow control, two stop bits
    // and parity completes 8N1 with no flow control.
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB | PARENB);
    const SpeedEntry* entry = nullptr;
    // The whole table is scanned and a match is kept. A rate not in the table, such as 14400,
    // leaves entry null and gives "unsupported speed".
    for (const auto& candidate : kSpeeds) {
        entry = candidate.baud == baudRate ? &candidate : entry;
    }
    if (entry == nullptr || cfsetspeed(&tio, entry->speed) != 0 ||
        tcsetattr(fd, TCSANOW, &tio) != 0) {
        error_ = entry == nullptr ? "unsupported speed" : std::strerror(errno);
        ::close(fd);
        return OpenStatus::CannotSetState;
    }
    // Discards anything already queued in either direction before the link is used.
    tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    return OpenStatus::Ok;
}

void FdSerialLink::setTimeouts(int readTotalMs, int writeTotalMs) {
    readTimeoutMs_ = readTotalMs;
    writeTimeoutMs_ = writeTotalMs;
}

ReadResult FdSerialLink::readByte(std::uint8_t& byte) {
    return readBlock(&byte, 1);
}

ReadResult FdSerialLink::readBlock(std::uint8_t* buffer, std::size_t size) {
    ReadResult result;
    if (fd_ < 0) {
        result.failed = true;
        return result;
    }
    const bool bounded = readTimeoutMs_ > 0;
    // The deadline is taken once for the whole block, so the time-out bounds the total read, not
    // each byte.
    const auto deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs_);
    while (result.count < size) {
        pollfd pfd{fd_, POLLIN, 0};
        const int ready = poll(&pfd, 1, msLeft(bounded, deadline));
        // A signal that interrupts poll is retried with the time that is left, unless the deadline
        // has already passed.
        if (ready < 0 && errno == EINTR) {
            if (msLeft(bounded, deadline) == 0) {
                break;
            }
            continue;
        }
        // A time-out is not a failure: the result keeps failed false, with count below size.
        if (ready == 0) {
            break;  // the time-out ran out
        }
        const ssize_t got =
            ready > 0 ? ::read(fd_, buffer + result.count, size - result.count) : -1;
        if (got > 0) {
            result.count += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        // End of file, hang-up or an error: the other end is gone.
        error_ = got == 0 ? "the other end closed the line" : std::strerror(errno);
        result.failed = true;
        break;
    }
    return result;
}

std::size_t FdSerialLink::writeByte(std::uint8_t byte) {
    return writeBlock(&byte, 1);
}

std::size_t FdSerialLink::writeBlock(const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0) {
        return 0;
    }
    const bool bounded = writeTimeoutMs_ > 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(writeTimeoutMs_);
    std::size_t done = 0;
    while (done < size) {
        // Writes first and polls only when the descriptor would block. The count returned falls
        // short of size on a time-out or an error.
        const ssize_t put = ::write(fd_, data + done, size - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR) {
            error_ = std::strerror(errno);
            break;
        }
        pollfd pfd{fd_, POLLOUT, 0};
        // poll gives 0 only when the deadline has passed; a wait with no time-out never takes this
        // branch.
        if (poll(&pfd, 1, msLeft(bounded, deadline)) == 0) {
            error_ = "write time-out";
            break;
        }
    }
    return done;
}

void FdSerialLink::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace vx20::box
