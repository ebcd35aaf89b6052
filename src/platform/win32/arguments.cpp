#include <windows.h>

#include <shellapi.h>

#include "platform/platform.h"
#include "platform/win32/wide_text.h"

namespace vx20::platform {

std::vector<std::string> commandLineArguments(int, char**) {
    // The C library's argv went through the ANSI code page, which turns a name outside
    // it into a look-alike ("Ωmega.urt" into "Omega.urt"): the wide command line is split
    // again instead, by the system's own rules.
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return arguments;
    }
    for (int i = 0; i < count; ++i) {
        arguments.push_back(win32::narrow(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

}  // namespace vx20::platform
