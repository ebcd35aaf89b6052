#include "platform/terminal.h"

#include <io.h>
#include <windows.h>

namespace vx20::platform {

namespace {

HANDLE handleOf(std::FILE* stream) {
    const int fd = _fileno(stream);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The mode of the console that `handle` writes to, or none when it is a file, a pipe or
// the NUL device.
bool consoleMode(HANDLE handle, DWORD& mode) {
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

bool isTerminal(std::FILE* stream) {
    DWORD mode = 0;
    return consoleMode(handleOf(stream), mode);
}

// A console handle of its own ("CONOUT$"). A console write does not wait for a reader the
// way a stalled terminal does, so the progress line goes out whole; escape sequences are
// switched on where the console knows them, for the same drawing as on other systems.
NonBlockingTerminal::NonBlockingTerminal(std::FILE* stream) {
    if (!isTerminal(stream)) {
        return;
    }
    const HANDLE console =
        CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode)) {
        SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
    handle_ = reinterpret_cast<std::intptr_t>(console);
}

NonBlockingTerminal::~NonBlockingTerminal() {
    if (isOpen()) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = closedHandle;
    }
}

long NonBlockingTerminal::writeNow(const char* data, std::size_t size) {
    if (!isOpen()) {
        return -1;
    }
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), data, static_cast<DWORD>(size), &written,
                   nullptr)) {
        return -1;
    }
    return static_cast<long>(written);
}

}  // namespace vx20::platform
