#include "platform/posix/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/posix/line_settings.h"

namespace vx20 {
namespace {

std::string systemText(int error) {
    return platform::systemErrorText({static_cast<unsigned long>(error)});
}

// "9600 baud", or what to say of a speed that is no standard rate.
std::string speedText(speed_t speed) {
    const std::optional<int> rate = baudRateForSpeed(speed);
    return rate ? std::to_string(*rate) + " baud" : std::string("a speed of its own");
}

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Milliseconds left until `deadline`, rounded up so that a wait never ends early.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
        return 0;
    }
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

PosixSerialLink::~PosixSerialLink() {
    close();
}

std::unique_ptr<PosixSerialLink> PosixSerialLink::adoptDescriptor(int fd) {
    if (fd < 0) {
        return nullptr;
    }
    auto link = std::make_unique<PosixSerialLink>();
    link->fd_ = fd;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) {
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    // A pseudo-terminal master takes raw settings too; other descriptors refuse, which
    // does not matter.
    termios settings{};
    if (tcgetattr(fd, &settings) == 0) {
        makeRawEightNOne(settings);
        tcsetattr(fd, TCSANOW, &settings);
    }
    return link;
}

OpenStatus PosixSerialLink::failOpen(OpenStatus status, std::string reason) {
    close();
    lastError_ = std::move(reason);
    return status;
}

OpenStatus PosixSerialLink::open(const std::string& portName, int baudRate) {
    // The open port belongs to the transfer that opened it: a second open is refused and
    // leaves it as it is, never closes it under that transfer.
    if (isOpen()) {
        lastError_ = "the port is open already, for a transfer that is still running";
        return OpenStatus::CannotOpen;
    }
    lastError_.clear();
    ownSpeed_.reset();
    const std::optional<std::string> device = platform::devicePathForPort(portName);
    if (!device) {
        return failOpen(OpenStatus::CannotOpen,
                        "\"" + portName +
                            "\" is not a known port (COM1 to COM12, or a device path such as "
                            "/dev/ttyUSB0)");
    }
    fd_ = ::open(device->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        return failOpen(OpenStatus::CannotOpen, systemText(errno));
    }
    // flock turns away every other locker, root included. It comes first: an opener that
    // is turned away must not touch the exclusive flag of the program holding the port.
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        locked_ = true;
    } else if (wouldBlock(errno)) {
        return failOpen(OpenStatus::CannotOpen, systemText(EBUSY));
    }
    // TIOCEXCL turns away later opens by ordinary users; it fails on a non-terminal,
    // which tcgetattr reports below.
    exclusive_ = ioctl(fd_, TIOCEXCL) == 0;

    termios before{};
    if (tcgetattr(fd_, &before) != 0) {
        return failOpen(OpenStatus::CannotGetState, systemText(errno));
    }
    const std::optional<speed_t> speed = speedForBaudRate(baudRate);
    if (!speed) {
        return failOpen(OpenStatus::CannotSetState, "the system cannot set a line speed of " +
                                                        std::to_string(baudRate) + " baud");
    }
    termios asked = before;
    makeRawEightNOne(asked);
    if (cfsetispeed(&asked, *speed) != 0 || cfsetospeed(&asked, *speed) != 0 ||
        tcsetattr(fd_, TCSANOW, &asked) != 0) {
        return failOpen(OpenStatus::CannotSetState, systemText(errno));
    }
    // tcsetattr succeeds when any part of the change was made: judge what the port took.
    termios taken{};
    if (tcgetattr(fd_, &taken) != 0) {
        return failOpen(OpenStatus::CannotSetState, systemText(errno));
    }
    const std::string keptSpeed = speedText(cfgetospeed(&taken));
    switch (checkTakenLine(before, asked, taken)) {
        case LineCheck::Taken:
            break;
        case LineCheck::OwnSpeed:
            ownSpeed_ = baudRateForSpeed(cfgetospeed(&taken)).value_or(0);
            break;
        case LineCheck::FormatRefused:
            return failOpen(OpenStatus::CannotSetState,
                            "the port did not take 8 data bits, no parity, 1 stop bit in raw mode");
        case LineCheck::SpeedRefused:
            return failOpen(OpenStatus::CannotSetState, "the port did not take " +
                                                            std::to_string(baudRate) +
                                                            " baud; it runs at " + keptSpeed);
    }
    // RTS and DTR off; a pseudo-terminal has no modem lines and refuses, which is fine.
    const int modemLines = TIOCM_RTS | TIOCM_DTR;
    ioctl(fd_, TIOCMBIC, &modemLines);
    return OpenStatus::Ok;
}

void PosixSerialLink::setTimeouts(int readTotalMs, int writeTotalMs) {
    readTimeoutMs_ = readTotalMs;
    writeTimeoutMs_ = writeTotalMs;
}

PosixSerialLink::Deadline PosixSerialLink::deadlineAfter(int totalMs) {
    if (totalMs <= 0) {
        return std::nullopt;
    }
    return Clock::now() + std::chrono::milliseconds(totalMs);
}

PosixSerialLink::WaitResult PosixSerialLink::waitFor(short events, Deadline deadline) {
    for (;;) {
        int waitMs = -1;  // poll's "no limit"
        if (deadline) {
            waitMs = millisecondsUntil(*deadline);
            if (waitMs == 0) {
                return WaitResult::TimedOut;
            }
        }
        pollfd entry{fd_, events, 0};
        const int ready = poll(&entry, 1, waitMs);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            lastError_ = systemText(errno);
            return WaitResult::Failed;
        }
        if (ready == 0) {
            continue;
        }
        // Readable or writable (even with a hang-up) means: try; the read or write then
        // tells data from end of file.
        if ((entry.revents & events) != 0) {
            return WaitResult::Ready;
        }
        lastError_ = (entry.revents & POLLNVAL) != 0  ? systemText(EBADF)
                     : (entry.revents & POLLHUP) != 0 ? "the line hung up"
                                                      : systemText(EIO);
        return WaitResult::Failed;
    }
}

ReadResult PosixSerialLink::failRead(std::size_t count, std::string reason) {
    lastError_ = std::move(reason);
    return {count, true};
}

ReadResult PosixSerialLink::readByte(std::uint8_t& byte) {
    return readBlock(&byte, 1);
}

ReadResult PosixSerialLink::readBlock(std::uint8_t* buffer, std::size_t size) {
    if (fd_ < 0) {
        return failRead(0, "the port is not open");
    }
    const Deadline deadline = deadlineAfter(readTimeoutMs_);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd_, buffer + got, size - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            if (got == size) {
                break;
            }
        } else if (n == 0) {
            // A terminal reads end of file once it has hung up: a USB port pulled out, or
            // the other side of a pseudo-terminal gone.
            return failRead(got, "end of file: the line hung up (device gone or closed)");
        } else if (errno == EINTR) {
            continue;
        } else if (!wouldBlock(errno)) {
            return failRead(got, systemText(errno));
        }
        switch (waitFor(POLLIN, deadline)) {
            case WaitResult::Ready:
                break;
            case WaitResult::TimedOut:
                return {got, false};
            case WaitResult::Failed:
                return {got, true};
        }
    }
    return {got, false};
}

std::size_t PosixSerialLink::writeByte(std::uint8_t byte) {
    return writeBlock(&byte, 1);
}

std::size_t PosixSerialLink::writeBlock(const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0) {
        lastError_ = "the port is not open";
        return 0;
    }
    const Deadline deadline = deadlineAfter(writeTimeoutMs_);
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::write(fd_, data + sent, size - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && !wouldBlock(errno)) {
            lastError_ = systemText(errno);
            return 0;
        }
        switch (waitFor(POLLOUT, deadline)) {
            case WaitResult::Ready:
                break;
            case WaitResult::TimedOut:
                return sent;
            case WaitResult::Failed:
                return 0;
        }
    }
    return sent;
}

void PosixSerialLink::close() {
    if (fd_ < 0) {
        return;
    }
    // A pseudo-terminal slave keeps its exclusive flag while the other side is open, so
    // take it off for the next opener.
    if (exclusive_) {
        ioctl(fd_, TIOCNXCL);
    }
    if (locked_) {
        flock(fd_, LOCK_UN);
    }
    ::close(fd_);
    fd_ = -1;
    locked_ = false;
    exclusive_ = false;
    ownSpeed_.reset();
}

}  // namespace vx20
