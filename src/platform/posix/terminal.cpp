#include "platform/terminal.h"

#include <fcntl.h>
#include <unistd.h>

namespace vx20::platform {

bool isTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) != 0;
}

bool writeText(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// A description of the terminal of its own: O_NONBLOCK on the stream's descriptor would
// reach the shell's too, which shares it.
NonBlockingTerminal::NonBlockingTerminal(std::FILE* stream) {
    if (const char* terminal = ttyname(fileno(stream))) {
        const int fd = ::open(terminal, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            handle_ = fd;
        }
    }
}

NonBlockingTerminal::~NonBlockingTerminal() {
    if (isOpen()) {
        ::close(static_cast<int>(handle_));
        handle_ = closedHandle;
    }
}

long NonBlockingTerminal::writeNow(const char* data, std::size_t size) {
    if (!isOpen()) {
        return -1;
    }
    return static_cast<long>(::write(static_cast<int>(handle_), data, size));
}

}  // namespace vx20::platform
