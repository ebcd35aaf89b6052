#pragma once
// A bound on some work: unless it is gone within `bound`, it calls `onOverrun` from a thread
// of its own, which must make the work end (a cancel, a stopped box). So a hung transfer
// costs its run a failure, never the whole campaign or test suite.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vx20::box {

class Watchdog {
  public:
    Watchdog(std::chrono::steady_clock::duration bound, std::function<void()> onOverrun);
    // Dismisses it (an overrun already under way is waited for).
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool fired() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable dismissed_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

}  // namespace vx20::box
