#pragma once
// The box roles' story: progress lines for whoever watches, and the error that ended a
// transfer, told the same way by the sender and the receiver.

#include <functional>
#include <string>

namespace vx20::box {

// Takes one progress line; an empty one takes none.
using BoxLog = std::function<void(const std::string&)>;

// Hands `text` to `log` when there is one.
inline void sayTo(const BoxLog& log, const std::string& text) {
    if (log) {
        log(text);
    }
}

// Keeps `why` as the transfer's error and tells it; returns false, for `return fail(...)`.
inline bool failWith(std::string& error, const BoxLog& log, const std::string& why) {
    error = why;
    sayTo(log, "box: " + why);
    return false;
}

}  // namespace vx20::box
