#pragma once
// Everything the command line prints goes through here: a file name may hold any letter,
// and on a Windows console only the console's own wide call shows every one of them
// (platform::writeText).

#include <cstdio>
#include <string_view>

// The C library's own printf rules: on mingw-w64 those of its C99 printf.
#if defined(__MINGW32__)
#define VX20_PRINTF_RULES gnu_printf
#else
#define VX20_PRINTF_RULES printf
#endif

namespace vx20::cli {

// Writes `text` (UTF-8) to `stream`.
void put(std::FILE* stream, std::string_view text);

// Writes the printf-formatted text to `stream`.
void print(std::FILE* stream, const char* format, ...)
    __attribute__((format(VX20_PRINTF_RULES, 2, 3)));

}  // namespace vx20::cli
