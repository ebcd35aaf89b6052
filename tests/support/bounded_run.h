#pragma once
// Runs a transfer on the calling thread under a watchdog thread: past its bound the test
// fails and the watchdog makes the transfer end (a cancel, a stopped box), so that a hung
// transfer costs one failed case, never the whole suite.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vx20::test {

// Calls `work` and returns its result. If it has not returned within `bound`, adds a
// failure with `overrunText` and calls `onOverrun`, which must make `work` end.
template <typename Work>
auto runBounded(std::chrono::steady_clock::duration bound, const std::string& overrunText,
                const std::function<void()>& onOverrun, const Work& work) -> decltype(work()) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, bound, [&] { return done; })) {
            ADD_FAILURE() << overrunText;
            onOverrun();
        }
    });
    auto result = work();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    return result;
}

}  // namespace vx20::test
