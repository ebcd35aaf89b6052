#include "platform/terminal.h"

#include <io.h>
#include <windows.h>

#include <algorithm>

#include "platform/win32/wide_text.h"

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

// Writes UTF-8 text to a console through its wide call, converted piece by piece on the
// stack (progress is drawn while the port is open, when nothing is allocated): the count
// of bytes taken, or -1 when none were.
long writeConsoleText(HANDLE console, std::string_view text) {
    constexpr std::size_t piece = 512;  // bytes; they never make more UTF-16 units
    wchar_t wide[piece];
    std::size_t done = 0;
    while (done < text.size()) {
        std::size_t take = std::min(piece, text.size() - done);
        // A piece ends before a character's first byte, so that none is cut in two.
        std::size_t cut = take;
        while (done + take < text.size() && cut > 0 &&
               (static_cast<unsigned char>(text[done + cut]) & 0xC0) == 0x80) {
            --cut;
        }
        if (cut > 0) {
            take = cut;
        }
        const int units = MultiByteToWideChar(CP_UTF8, 0, text.data() + done,
                                              static_cast<int>(take), wide, piece);
        DWORD written = 0;
        if (units <= 0 ||
            !WriteConsoleW(console, wide, static_cast<DWORD>(units), &written, nullptr) ||
            written == 0) {
            break;
        }
        if (written < static_cast<DWORD>(units)) {
            done += win32::utf8BytesOfUnits(text.substr(done, take), written);
            break;
        }
        done += take;
    }
    return done == 0 && !text.empty() ? -1 : static_cast<long>(done);
}

}  // namespace

bool writeText(std::FILE* stream, std::string_view text) {
    DWORD mode = 0;
    const HANDLE handle = handleOf(stream);
    if (!consoleMode(handle, mode)) {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    }
    // What the stream holds goes out first, so that the order stays as written.
    std::fflush(stream);
    return writeConsoleText(handle, text) == static_cast<long>(text.size());
}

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
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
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
    // The console's own call: the line may carry a name in any letters.
    return writeConsoleText(reinterpret_cast<HANDLE>(handle_), std::string_view(data, size));
}

}  // namespace vx20::platform
