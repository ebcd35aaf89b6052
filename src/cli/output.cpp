#include "cli/output.h"

#include <array>
#include <cstdarg>
#include <string>

#include "platform/terminal.h"

namespace vx20::cli {

namespace {
// Lines up to this long are formatted on the stack: progress and status lines are printed
// while the port is open, when nothing is allocated.
constexpr std::size_t lineRoom = 1024;
}  // namespace

void put(std::FILE* stream, std::string_view text) {
    platform::writeText(stream, text);
}

void print(std::FILE* stream, const char* format, ...) {
    std::array<char, lineRoom> line{};
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(line.data(), line.size(), format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<std::size_t>(length) < line.size()) {
        va_end(again);
        put(stream, std::string_view(line.data(), static_cast<std::size_t>(length)));
        return;
    }
    std::string longer(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(longer.data(), longer.size(), format, again);
    va_end(again);
    longer.pop_back();
    put(stream, longer);
}

}  // namespace vx20::cli
