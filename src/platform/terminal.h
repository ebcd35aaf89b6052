#pragma once
// What the command line needs of the terminal it prints to.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace vx20::platform {

// Whether `stream` goes to a terminal (not a file or a pipe).
bool isTerminal(std::FILE* stream);

// Writes `text` (UTF-8) to `stream` as the reader will see it: on POSIX the bytes; on
// Windows a console gets the characters through the console's wide call (its code page
// would turn "ü" into another letter), a file or pipe the UTF-8 bytes. False when the
// write failed.
bool writeText(std::FILE* stream, std::string_view text);

// A second, non-blocking way to the terminal that `stream` writes to, for output that
// must never hold up the caller (a progress line redrawn in place). The stream itself
// stays as it is. Not open when `stream` is no terminal.
class NonBlockingTerminal {
  public:
    explicit NonBlockingTerminal(std::FILE* stream);
    ~NonBlockingTerminal();
    NonBlockingTerminal(const NonBlockingTerminal&) = delete;
    NonBlockingTerminal& operator=(const NonBlockingTerminal&) = delete;

    bool isOpen() const { return handle_ != closedHandle; }

    // Writes what the terminal takes now, without waiting: the count taken, which is less
    // than `size` (or negative) when it takes less (Ctrl-S, a stalled remote session).
    long writeNow(const char* data, std::size_t size);

  private:
    static constexpr std::intptr_t closedHandle = -1;
    std::intptr_t handle_ = closedHandle;  // the system's handle of the terminal
};

}  // namespace vx20::platform
