/*
 * Creates a pseudo-terminal pair whose master, the box side, is driven by this program, while a PC
 * program opens the slave, the port side, by its name or by an added link. After open, the box
 * side is either handed to a PosixSerialLink through takeBoxSide or driven directly by
 * writeBoxSide and readBoxSide, which do nothing once it is handed over. waitForPeer watches the
 * master for the slave being opened or closed, and close undoes everything open and addName set
 * up.
 */
#include "platform/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/posix/serial_port.h"

namespace vx20::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The wait is rounded up, so 0.3 ms left gives 1 and poll never ends before the deadline; a passed
// deadline gives 0, a check without waiting.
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
        // A time-out, an error, or revents without the asked event (a hang-up alone, say) all give
        // false.
        return ready > 0 && (entry.revents & events) != 0;
    }
}

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

void closeQuietly(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Non-blocking, closed on exec, and raw, so that bytes pass unchanged and unechoed. The
// settings of the port side outlive this descriptor: they hold for the PC program's open.
void prepare(int fd) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    // O_NONBLOCK lets the box-side loops wait through poll against their own deadline instead of
    // blocking in read or write.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    termios settings{};
    if (tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        settings.c_cflag |= CLOCAL | CREAD;
        tcsetattr(fd, TCSANOW, &settings);
    }
}

}  // namespace

// The master stays owned here until boxTaken is set; from then on the adopting link closes it.
struct PseudoTerminal::Handles {
    int box = -1;  // the master
    bool boxTaken = false;
    int port = -1;  // the pseudo-terminal's own descriptor of the slave, when held
    std::string portName;
    std::string addedName;
};

PseudoTerminal::PseudoTerminal() : handles_(std::make_unique<Handles>()) {}

PseudoTerminal::~PseudoTerminal() {
    close();
}

bool PseudoTerminal::open(PortHold hold, std::string& error) {
    close();
    Handles& h = *handles_;
    char name[256] = {};
    // openpty writes the slave's device name into name.
    if (openpty(&h.box, &h.port, name, nullptr, nullptr) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        h.box = h.port = -1;
        return false;
    }
    h.portName = name;
    h.boxTaken = false;
    prepare(h.box);
    prepare(h.port);
    // With the slave still held here, the master would not report a hang-up, so releasing it lets
    // waitForPeer see a PC program's open and close.
    if (hold == PortHold::Released) {
        closeQuietly(h.port);
    }
    return true;
}

bool PseudoTerminal::addName(const std::string& linkPath, std::string& error) {
    Handles& h = *handles_;
    ::unlink(linkPath.c_str());
    if (::symlink(h.portName.c_str(), linkPath.c_str()) != 0) {
        error = "cannot create the link " + linkPath + ": " + std::strerror(errno);
        return false;
    }
    // The link is kept so that close can remove it.
    h.addedName = linkPath;
    return true;
}

const std::string& PseudoTerminal::portName() const {
    return handles_->portName;
}

std::unique_ptr<SerialLink> PseudoTerminal::takeBoxSide() {
    Handles& h = *handles_;
    // Before open, or on a second call, the result is null.
    if (h.box < 0 || h.boxTaken) {
        return nullptr;
    }
    h.boxTaken = true;
    return PosixSerialLink::adoptDescriptor(h.box);
}

bool PseudoTerminal::waitForPeer(bool open, const std::atomic<bool>& stop,
                                 std::chrono::microseconds poll,
                                 std::chrono::milliseconds limit) const {
    const auto deadline = Clock::now() + limit;
    while (!stop.load()) {
        // The master reports a hang-up for as long as no program has the slave open.
        pollfd entry{handles_->box, 0, 0};
        ::poll(&entry, 1, 0);
        // POLLHUP is reported even with no events asked for.
        const bool peerOpen = (entry.revents & POLLHUP) == 0;
        if (peerOpen == open) {
            return true;
        }
        // A zero limit waits until the state matches or stop is set.
        if (limit != std::chrono::milliseconds::zero() && Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
    return false;
}

void PseudoTerminal::closeBoxSide() {
    Handles& h = *handles_;
    if (!h.boxTaken) {
        closeQuietly(h.box);
    }
    // After a handover the descriptor is only forgotten, since the link owns it.
    h.box = -1;
}

void PseudoTerminal::releasePort() {
    closeQuietly(handles_->port);
}

std::size_t PseudoTerminal::writeBoxSide(const std::vector<std::uint8_t>& bytes, int timeoutMs) {
    // Once the box side is handed over, this returns 0 without touching the descriptor.
    const int box = handles_->boxTaken ? -1 : handles_->box;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t sent = 0;
    while (box >= 0 && sent < bytes.size()) {
        const ssize_t n = ::write(box, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR &&
                   !(wouldBlock(errno) && waitFor(box, POLLOUT, deadline))) {
            break;
        }
    }
    return sent;
}

std::vector<std::uint8_t> PseudoTerminal::readBoxSide(std::size_t count, int timeoutMs) {
    const int box = handles_->boxTaken ? -1 : handles_->box;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::uint8_t> got(count);
    std::size_t have = 0;
    while (box >= 0 && have < count) {
        const ssize_t n = ::read(box, got.data() + have, count - have);
        if (n > 0) {
            have += static_cast<std::size_t>(n);
        } else if (n == 0 ||
                   (errno != EINTR && !(wouldBlock(errno) && waitFor(box, POLLIN, deadline)))) {
            break;
        }
    }
    // For example, asking for 8 bytes when 3 arrive before the deadline returns 3.
    got.resize(have);
    return got;
}

std::intptr_t PseudoTerminal::boxSideHandle() const {
    return handles_->box;
}

std::intptr_t PseudoTerminal::portHandle() const {
    return handles_->port;
}

void PseudoTerminal::close() {
    Handles& h = *handles_;
    closeBoxSide();
    // The flag is cleared so a later open starts with its own box side.
    h.boxTaken = false;
    releasePort();
    if (!h.addedName.empty()) {
        ::unlink(h.addedName.c_str());
        h.addedName.clear();
    }
}

}  // namespace vx20::platform
