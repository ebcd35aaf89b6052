#include "platform/terminal.h"

#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace vx20::platform {
namespace {

TEST(Terminal, AFileIsNoTerminal) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(isTerminal(file));
    NonBlockingTerminal terminal(file);
    EXPECT_FALSE(terminal.isOpen());
    EXPECT_LT(terminal.writeNow("x", 1), 0);
    // A file gets the UTF-8 bytes as they are.
    const std::string text =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC";
    ASSERT_TRUE(writeText(file, text));
    std::rewind(file);
    char back[32] = {};
    const std::size_t got = std::fread(back, 1, sizeof back, file);
    EXPECT_EQ(std::string(back, got), text);
    std::fclose(file);
}

// The characters a console holds from `from` on.
std::wstring consoleText(HANDLE console, COORD from, DWORD count) {
    std::wstring text(count, L'\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, text.data(), count, from, &read);
    text.resize(read);
    return text;
}

// A console shows every letter of a text, whatever its code page: the text reaches it
// through the console's wide call, from both ways the command line writes. Under wine a
// console needs a display: the test win32_console_text runs this one on a virtual one.
TEST(Terminal, AConsoleShowsEveryLetter) {
    // A console of the test's own, as a command prompt gives vx20.exe.
    FreeConsole();
    AllocConsole();
    const HANDLE handle =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    const int fd = handle == INVALID_HANDLE_VALUE
                       ? -1
                       : _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY);
    std::FILE* console = fd < 0 ? nullptr : _fdopen(fd, "w");
    if (console == nullptr || !isTerminal(console)) {
        GTEST_SKIP() << "no console to write to (under wine: no display)";
    }
    const std::string text =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC \xCE\xA9mega \xD0\xA1\xD0\xBF\xD1\x83\xD1\x82\xD0\xBD\xD0\xB8\xD0\xBA";
    const std::wstring shown =
        L"Gr\u00FC\u00DFe \u20AC \u03A9mega \u0421\u043F\u0443\u0442\u043D\u0438\u043A";

    CONSOLE_SCREEN_BUFFER_INFO before{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(handle, &before));
    ASSERT_TRUE(writeText(console, text));
    EXPECT_EQ(consoleText(handle, before.dwCursorPosition, static_cast<DWORD>(shown.size())),
              shown);

    NonBlockingTerminal terminal(console);
    ASSERT_TRUE(terminal.isOpen());
    CONSOLE_SCREEN_BUFFER_INFO again{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(handle, &again));
    EXPECT_EQ(terminal.writeNow(text.data(), text.size()), static_cast<long>(text.size()));
    EXPECT_EQ(consoleText(handle, again.dwCursorPosition, static_cast<DWORD>(shown.size())), shown);
    std::fclose(console);
}

}  // namespace
}  // namespace vx20::platform
