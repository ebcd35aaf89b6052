// vx20-gui.exe [FILE]: the Windows desktop program. With FILE it uploads that file at once
// and ends when the upload's dialog closes. --check-layout compares every dialog with its
// table and ends (the tests run it).
#include <windows.h>

#include <commctrl.h>

#include <cwchar>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/win32/wide_text.h"
#include "port/interruptible_link.h"
#include "winui/layout_check.h"
#include "winui/shell.h"

namespace {

constexpr int idlePumpSliceMs = 20;  // the dialogs stay alive during long reads
vx20::InterruptibleLink* theLink = nullptr;

void attachIdlePump(vx20::MessagePump* pump) {
    theLink->setIdlePump(pump, idlePumpSliceMs);
}

// The command line after the program name and the blanks that follow it, unchanged, in
// UTF-8: taken from the wide command line, so that a name in any letters stays itself.
std::string commandLineText() {
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        line = std::wcschr(line + 1, L'"');
        line = line == nullptr ? L"" : line + 1;
    } else {
        while (*line != L'\0' && *line != L' ' && *line != L'\t') {
            ++line;
        }
    }
    while (*line == L' ' || *line == L'\t') {
        ++line;
    }
    return vx20::win32::narrow(line);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // The settings file is read and written through the wide calls, in any folder.
    vx20::settings_files::useCalls(vx20::platform::settingsFileCalls());
    const std::string argument = commandLineText();
    if (argument == "--check-layout") {
        return vx20::winui::checkDialogLayouts() == 0 ? 0 : 1;
    }

    const std::unique_ptr<vx20::SerialLink> port = vx20::platform::makeSerialLink();
    // Reads end early once Cancel is asked for, and the dialogs are pumped while a read
    // waits; what is read and written is the same.
    vx20::InterruptibleLink link(*port);
    theLink = &link;
    const std::unique_ptr<vx20::Priorities> priorities = vx20::platform::makePriorities();
    vx20::Settings settings;
    settings.wholeFileReader = vx20::platform::readWholeFile;
    vx20::TransferState state;
    link.watch(state.cancelRequested);
    vx20::winui::TransferServices services{link, *priorities, settings, state, attachIdlePump};
    vx20::winui::Shell shell(services, argument);
    return shell.run();
}
