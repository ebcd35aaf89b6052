/*
 * Runs the emulated box on a thread of its own, against the box side of a pseudo-terminal. open()
 * creates the terminal and takes its box side. start(), serveDownload() and takeUpload() each
 * first stop any earlier play, then launch a thread that may wait for the PC to open the port
 * before playing. The thread sets done_ under mutex_ and signals ended_, and finish() waits on
 * that. stop_ is the one flag the play polls, and finish(), requestStop() or a watchdog overrun
 * set it.
 */
#include "box/box_session.h"

namespace vx20::box {

BoxSession::~BoxSession() {
    stop();
    if (boxSide_) {
        boxSide_->close();
    }
    pty_.close();
}

bool BoxSession::open(PortHold hold, std::string& error) {
    stop();
    if (boxSide_) {
        boxSide_->close();
    }
    if (!pty_.open(hold, error)) {
        return false;
    }
    boxSide_ = pty_.takeBoxSide();
    if (!boxSide_) {
        error = "the pseudo-terminal has no box side";
        return false;
    }
    return true;
}

void BoxSession::start(Play play, BoxStart how) {
    stop();
    stop_.store(false);
    // began_ starts true when no peer is awaited, so finish() waits for such a play instead of
    // treating it as still waiting for its PC.
    began_.store(!how.awaitPeer);
    done_ = false;
    thread_ = std::thread([this, play = std::move(play), how = std::move(how)] {
        if (how.onThread) {
            how.onThread();
        }
        if (!how.awaitPeer || pty_.waitForPeer(true, stop_, how.peerPoll, how.peerLimit)) {
            began_.store(true);
            play(how.line != nullptr ? *how.line : *boxSide_, &stop_);
        }
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
    });
}

void BoxSession::serveDownload(const BoxImage& image, SenderConfig config, BoxStart how) {
    sent.reset();
    start([this, &image, config = std::move(config)](
              SerialLink& line,
              const std::atomic<bool>* stop) { sent = BoxSender(image, config).run(line, stop); },
          std::move(how));
}

void BoxSession::takeUpload(ReceiverConfig config, BoxStart how) {
    received.reset();
    start(
        [this, config = std::move(config)](SerialLink& line, const std::atomic<bool>* stop) {
            received = BoxReceiver(config).run(line, stop);
        },
        std::move(how));
}

bool BoxSession::done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

bool BoxSession::finish(std::chrono::milliseconds limit) {
    if (!thread_.joinable()) {
        return done();
    }
    bool endedByItself = false;
    {
        std::unique_lock lock(mutex_);
        // The wait also ends at once while began_ is false, so a box still waiting for its PC is
        // not waited for. The result is true only when done_ was reached. With a zero limit, as
        // stop() uses, the predicate is checked only once.
        endedByItself =
            ended_.wait_for(lock, limit, [this] { return done_ || !began_.load(); }) && done_;
    }
    stop_.store(true);
    thread_.join();
    return endedByItself;
}

Watchdog BoxSession::watch(std::chrono::steady_clock::duration bound,
                           std::function<void()> onOverrun) {
    return Watchdog(bound, [this, onOverrun = std::move(onOverrun)] {
        onOverrun();
        requestStop();
    });
}

}  // namespace vx20::box
