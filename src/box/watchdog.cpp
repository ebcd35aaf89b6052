/*
 * Runs one waiting thread per watchdog. It waits on the condition variable until the destructor
 * sets done_ or the bound passes, and only on timeout does it set fired_ and call the handler.
 */
#include "box/watchdog.h"

namespace vx20::box {

Watchdog::Watchdog(std::chrono::steady_clock::duration bound, std::function<void()> onOverrun)
    : thread_([this, bound, onOverrun = std::move(onOverrun)] {
          std::unique_lock lock(mutex_);
          if (dismissed_.wait_for(lock, bound, [this] { return done_; })) {
              return;
          }
          fired_ = true;
          // The lock is released first, so the destructor can take the mutex while onOverrun runs;
          // its join then waits for the handler to return.
          lock.unlock();
          onOverrun();
      }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    dismissed_.notify_all();
    thread_.join();
}

bool Watchdog::fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
}

}  // namespace vx20::box
