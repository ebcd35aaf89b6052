#include "box/tool_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace vx20::box {

namespace {
constexpr int kPeerPollMs = 100;  // how often the slave's open state is looked at
}

PtyEndpoint::~PtyEndpoint() {
    close();
}

bool PtyEndpoint::create(const std::string& linkPath, std::string& error) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        close();
        return false;
    }
    const char* name = ptsname(master_);
    slavePath_ = name != nullptr ? name : "";
    // Set the slave raw once: the settings outlive this open, so bytes written before the PC
    // program opens it are neither echoed nor edited.
    const int slave = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    if (slave < 0 || tcgetattr(slave, &tio) != 0) {
        error = "cannot set up " + slavePath_ + ": " + std::strerror(errno);
        if (slave >= 0) {
            ::close(slave);
        }
        close();
        return false;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tcsetattr(slave, TCSANOW, &tio);
    ::close(slave);
    if (!linkPath.empty()) {
        ::unlink(linkPath.c_str());
        if (::symlink(slavePath_.c_str(), linkPath.c_str()) != 0) {
            error = "cannot create the link " + linkPath + ": " + std::strerror(errno);
            close();
            return false;
        }
        linkPath_ = linkPath;
    }
    return true;
}

int PtyEndpoint::releaseMaster() {
    const int fd = master_;
    master_ = -1;
    return fd;
}

bool PtyEndpoint::waitForPeer(int masterFd, bool open, const std::atomic<bool>& stop) const {
    while (!stop.load()) {
        // The master reports a hang-up for as long as no program has the slave open.
        pollfd pfd{masterFd, 0, 0};
        poll(&pfd, 1, 0);
        const bool peerOpen = (pfd.revents & POLLHUP) == 0;
        if (peerOpen == open) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPeerPollMs));
    }
    return false;
}

void PtyEndpoint::close() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    if (!linkPath_.empty()) {
        ::unlink(linkPath_.c_str());
        linkPath_.clear();
    }
}

}  // namespace vx20::box
