#include "box_session.h"

#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>

#include <chrono>

namespace vx20::bench {

namespace {
constexpr int peerPollUs = 200;     // how often the slave's open state is looked at
constexpr int peerLimitMs = 20000;  // longest wait for the PC program to open the port
constexpr int finishPollMs = 10;    // how often finish() looks whether the box is done
constexpr int boxPriority = 20;     // real-time, above the PC's own raised priority
}  // namespace

BoxSession::~BoxSession() {
    finish(0);
}

bool BoxSession::create(std::string& error) {
    if (!pty_.open(platform::PseudoTerminal::PortHold::Released, error)) {
        return false;
    }
    link_ = pty_.takeBoxSide();
    return link_ != nullptr;
}

// The box stands for hardware: its pacing should be as exact as the system allows and the
// rest of the machine should not hold it up. Best effort; a refusal leaves it as it is.
void BoxSession::sharpenTiming() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // wake from a sleep on time, not 50 us late
    sched_param param{};
    param.sched_priority = boxPriority;
    sched_setscheduler(0, SCHED_FIFO, &param);
}

// The master reports a hang-up for as long as no program has the slave open. Polled often,
// so the box's start adds next to nothing to the PC's elapsed time.
bool BoxSession::waitForPeer() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(peerLimitMs);
    while (!stop_.load() && std::chrono::steady_clock::now() < limit) {
        pollfd entry{static_cast<int>(pty_.boxSideHandle()), 0, 0};
        poll(&entry, 1, 0);
        if ((entry.revents & POLLHUP) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(peerPollUs));
    }
    return false;
}

void BoxSession::serveDownload(const box::BoxImage& image, const box::SenderConfig& config) {
    thread_ = std::thread([this, &image, config] {
        sharpenTiming();
        if (waitForPeer()) {
            sent = box::BoxSender(image, config).run(*link_, &stop_);
        }
        done_ = true;
    });
}

void BoxSession::takeUpload(const box::ReceiverConfig& config) {
    thread_ = std::thread([this, config] {
        sharpenTiming();
        if (waitForPeer()) {
            received = box::BoxReceiver(config).run(*link_, &stop_);
        }
        done_ = true;
    });
}

void BoxSession::finish(int limitMs) {
    if (!thread_.joinable()) {
        return;
    }
    for (int waited = 0; !done_.load() && waited < limitMs; waited += finishPollMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(finishPollMs));
    }
    stop_ = true;
    thread_.join();
}

}  // namespace vx20::bench
