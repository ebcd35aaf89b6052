// vx20-gui-drive.exe: drives vx20-gui.exe through its dialogs as a user would, with
// messages sent to its windows from this separate process (button clicks as WM_COMMAND,
// typed text as WM_SETTEXT, keys as WM_KEYDOWN), and reads back what the program shows:
// the final message's caption and text, the title, every bar's range, position, colour
// and visibility, and the bars' pixels on the screen.
//
//   vx20-gui-drive GUI.exe WORK_DIR download FILE.dat COUNTS   a download into FILE.dat
//   vx20-gui-drive GUI.exe WORK_DIR upload FILE COUNTS         an upload of FILE (.dat or .urt)
//   vx20-gui-drive GUI.exe WORK_DIR setup PORT                 Setup ignores Escape, refuses
//                                                              bad fields, then stores PORT
//                                                              and 1024
//   vx20-gui-drive GUI.exe WORK_DIR opens FILE                 started with FILE: its upload
//                                                              dialog at once, as FILE's
//                                                              own name calls for
//   vx20-gui-drive GUI.exe WORK_DIR nolastdir                  a config.ini without LastDir:
//                                                              the error naming it, and no
//                                                              main dialog before it
//   vx20-gui-drive GUI.exe WORK_DIR first-start                the first start of a new user:
//                                                              %APPDATA%\vx20 emptied, WORK_DIR
//                                                              empty
// COUNTS: the packets of the five partitions, as "3,0,2,1,4" (ignored for a .urt file).
// Names may hold any letters: they are typed, and files looked at, through the wide calls.
// While a status dialog is up, the main dialog's commands must be refused: each transfer
// checks it before Transfer is pressed and again under its final message. WORK_DIR holds
// the config.ini the program starts with (none for first-start). Prints one line per
// check and ends with "gui drive: passed" or "gui drive: N failure(s)"; the exit status
// says the same. The box on the other side of the port is the caller's business.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/dialog_tables.h"
#include "dialogs/setup_rules.h"
#include "format/partition.h"
#include "platform/platform.h"
#include "platform/win32/wide_text.h"
#include "settings/settings.h"
#include "transfer/messages.h"
#include "transfer/transfer_window.h"
#include "winui/resource_ids.h"

namespace {

using namespace vx20;

constexpr DWORD windowWaitMs = 20000;    // a window the program opens at once
constexpr DWORD transferWaitMs = 90000;  // a whole transfer of the test image
constexpr DWORD pollMs = 50;
constexpr Rgb urtBarColour{20, 20, 180};  // the single bar of a .urt upload
constexpr const char* mainTitle = "VX20 Box Image Uploader/Downloader";
// The file name field of the file dialogs: the Explorer-style combo box, or the edit
// field of the older layout.
constexpr int fileNameCombo = 0x47c;
constexpr int fileNameEdit = 0x480;

int failures = 0;

void check(bool good, const std::string& what) {
    std::printf("%s: %s\n", good ? "   ok" : " FAIL", what.c_str());
    std::fflush(stdout);
    if (!good) {
        ++failures;
    }
}

using win32::narrow;
using win32::widen;

std::string textOf(HWND window) {
    wchar_t text[1024] = {};
    SendMessageW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
    return narrow(text);
}

std::string classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return narrow(name);
}

// The program under test, started in the work directory.
class Program {
  public:
    Program(const std::string& exe, const std::string& workDir, const std::string& argument) {
        std::string line = "\"" + exe + "\"";
        if (!argument.empty()) {
            line += " " + argument;
        }
        std::wstring wideLine = widen(line);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(widen(exe).c_str(), wideLine.data(), nullptr, nullptr, FALSE, 0,
                                  nullptr, widen(workDir).c_str(), &startup, &process_) != 0;
        check(started_, "started " + line);
    }
    ~Program() {
        if (started_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.hProcess, 99);
        }
        if (started_) {
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
    }
    bool started() const { return started_; }

    // A top-level window of the program with this title (its start when `wholeTitle` is
    // false), or null; a hidden one too when `hiddenToo`.
    HWND window(const std::string& title, bool wholeTitle = true, HWND owner = nullptr,
                bool hiddenToo = false) const {
        struct Search {
            DWORD pid;
            const std::string* title;
            bool whole;
            HWND owner;
            bool hiddenToo;
            HWND found;
        } search{process_.dwProcessId, &title, wholeTitle, owner, hiddenToo, nullptr};
        EnumWindows(
            [](HWND candidate, LPARAM parameter) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(parameter);
                DWORD pid = 0;
                GetWindowThreadProcessId(candidate, &pid);
                if (pid != s.pid || (!s.hiddenToo && !IsWindowVisible(candidate))) {
                    return TRUE;
                }
                if (s.owner != nullptr && GetWindow(candidate, GW_OWNER) != s.owner) {
                    return TRUE;
                }
                const std::string text = textOf(candidate);
                if (s.whole ? text == *s.title : text.rfind(*s.title, 0) == 0) {
                    s.found = candidate;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // A message box owned by `owner`: a dialog-class window other than `except`.
    HWND messageBox(HWND owner, HWND except = nullptr) const {
        struct Search {
            DWORD pid;
            HWND owner, except, found;
        } search{process_.dwProcessId, owner, except, nullptr};
        EnumWindows(
            [](HWND candidate, LPARAM parameter) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(parameter);
                DWORD pid = 0;
                GetWindowThreadProcessId(candidate, &pid);
                if (pid == s.pid && candidate != s.except && IsWindowVisible(candidate) &&
                    GetWindow(candidate, GW_OWNER) == s.owner && classOf(candidate) == "#32770") {
                    s.found = candidate;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // Waits for the program to end by itself; its exit code, or -1 past the wait.
    long exitCode(DWORD waitMs) const {
        if (!started_ || WaitForSingleObject(process_.hProcess, waitMs) != WAIT_OBJECT_0) {
            return -1;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<long>(code);
    }

  private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

HWND waitFor(const std::function<HWND()>& find, DWORD waitMs) {
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    do {
        if (const HWND found = find()) {
            return found;
        }
        Sleep(pollMs);
    } while (GetTickCount64() < deadline);
    return nullptr;
}

bool waitGone(HWND window, DWORD waitMs) {
    return waitFor([&] { return IsWindow(window) && IsWindowVisible(window) ? nullptr : window; },
                   waitMs) != nullptr;
}

void click(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The text of a message box: its one static control that is not the icon.
std::string messageBoxText(HWND box) {
    std::string found;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM parameter) -> BOOL {
            const LONG style = GetWindowLongW(child, GWL_STYLE);
            if (classOf(child) == "Static" && (style & SS_TYPEMASK) != SS_ICON) {
                std::string text = textOf(child);
                if (!text.empty()) {
                    *reinterpret_cast<std::string*>(parameter) = std::move(text);
                    return FALSE;
                }
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Answers the message box owned by `owner` with `answer` after checking what it says.
void expectMessage(const Program& program, HWND owner, const std::string& caption,
                   const std::string& text, int answer, DWORD waitMs = windowWaitMs) {
    const HWND box = waitFor([&] { return program.messageBox(owner); }, waitMs);
    check(box != nullptr, "a message box \"" + caption + "\" appears");
    if (box == nullptr) {
        return;
    }
    const std::string shownCaption = textOf(box);
    const std::string shownText = messageBoxText(box);
    check(shownCaption == caption, "its caption is \"" + shownCaption + "\"");
    check(shownText == text, "its text is \"" + shownText + "\"");
    click(box, answer);
    check(waitGone(box, windowWaitMs), "the message box closes");
}

bool sameColour(COLORREF shown, Rgb want) {
    return shown == RGB(want.red, want.green, want.blue);
}

std::string colourText(COLORREF colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%u,%u,%u", GetRValue(colour), GetGValue(colour),
                  GetBValue(colour));
    return text;
}

struct BarReading {
    bool visible;
    LRESULT low, high, position;
    COLORREF colour;
};

BarReading readBar(HWND dialog, int id) {
    const HWND bar = GetDlgItem(dialog, id);
    return {bar != nullptr && IsWindowVisible(bar) != 0, SendMessageW(bar, PBM_GETRANGE, TRUE, 0),
            SendMessageW(bar, PBM_GETRANGE, FALSE, 0), SendMessageW(bar, PBM_GETPOS, 0, 0),
            static_cast<COLORREF>(SendMessageW(bar, PBM_GETBARCOLOR, 0, 0))};
}

// Each partition's bar: full and in its colour where packets came, empty where none did.
void checkPartitionBars(HWND dialog, const std::array<int, partitionCount>& counts) {
    for (std::size_t i = 0; i < partitionTable.size(); ++i) {
        const PartitionInfo& info = partitionTable[i];
        const BarReading bar = readBar(dialog, info.barId);
        const std::string name = std::string(info.labelText) + " bar";
        check(bar.visible, name + " is shown");
        if (counts[i] == 0) {
            check(bar.position == bar.low, name + " stays empty: no packets");
            continue;
        }
        check(bar.high == counts[i] && bar.position == bar.high,
              name + " is full: " + std::to_string(bar.position) + " of " +
                  std::to_string(bar.high) + ", " + std::to_string(counts[i]) + " packets");
        check(sameColour(bar.colour, info.barColour), name + " colour " + colourText(bar.colour));
    }
}

// What the screen shows inside each bar that holds packets: the points inside its border,
// away from `cover` (the message box over the dialog), must all be the partition's
// colour. With visual styles on, a themed bar is drawn in the system's colour whatever
// it was told: this reads what is drawn, not what was stored.
void checkBarPixels(HWND dialog, HWND cover, const std::vector<std::pair<int, Rgb>>& bars) {
    // The message box is moved off the dialog and the dialog drawn again, so that every
    // bar is in view.
    SetWindowPos(cover, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Sleep(500);
    RECT covered{};
    GetWindowRect(cover, &covered);
    const HDC screen = GetDC(nullptr);
    for (const auto& [id, colour] : bars) {
        const HWND bar = GetDlgItem(dialog, id);
        RECT inside{};
        GetWindowRect(bar, &inside);
        InflateRect(&inside, -3, -3);  // the border and the edge of the fill
        int seen = 0;
        int right = 0;
        COLORREF other = CLR_INVALID;
        for (LONG y = inside.top; y < inside.bottom; y += 2) {
            for (LONG x = inside.left; x < inside.right; x += 3) {
                const POINT point{x, y};
                if (PtInRect(&covered, point)) {
                    continue;
                }
                const COLORREF shown = GetPixel(screen, x, y);
                ++seen;
                if (sameColour(shown, colour)) {
                    ++right;
                } else if (other == CLR_INVALID) {
                    other = shown;
                }
            }
        }
        check(seen > 0 && right == seen,
              "bar " + std::to_string(id) + " shows " +
                  colourText(RGB(colour.red, colour.green, colour.blue)) +
                  " on screen: " + std::to_string(right) + " of " + std::to_string(seen) +
                  " points" + (other == CLR_INVALID ? "" : ", else " + colourText(other)));
    }
    ReleaseDC(nullptr, screen);
}

// The bars of an image set's partitions that received packets, with their colours.
std::vector<std::pair<int, Rgb>> filledBars(const std::array<int, partitionCount>& counts) {
    std::vector<std::pair<int, Rgb>> bars;
    for (std::size_t i = 0; i < partitionTable.size(); ++i) {
        if (counts[i] > 0) {
            bars.emplace_back(partitionTable[i].barId, partitionTable[i].barColour);
        }
    }
    return bars;
}

// While a status dialog is up, the main dialog's commands are disabled, and one that comes
// all the same (an accelerator, a message) opens nothing: a second transfer would take
// the port from the first.
void checkCommandsRefused(const Program& program, HWND mainDialog, const std::string& when) {
    const bool disabled = !IsWindowEnabled(GetDlgItem(mainDialog, ui::dialogId::uploadButton)) &&
                          !IsWindowEnabled(GetDlgItem(mainDialog, ui::dialogId::downloadButton));
    check(disabled, "PC to box and Box to PC are disabled " + when);
    check(IsWindowEnabled(GetDlgItem(mainDialog, ui::dialogId::exitButton)) != 0,
          "Exit stays enabled " + when);
    for (const int command : {VX20_CMD_DOWNLOAD, VX20_CMD_UPLOAD, VX20_CMD_SETUP}) {
        PostMessageW(mainDialog, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    }
    click(mainDialog, ui::dialogId::downloadButton);
    click(mainDialog, ui::dialogId::uploadButton);
    Sleep(1500);
    bool opened = false;
    for (const char* title :
         {"Please Specify A Filename", "Please Select A Filename", "Setup", "Upload Warning"}) {
        if (const HWND window = program.window(title)) {
            opened = true;
            check(false, std::string("a second command opened \"") + title + "\" " + when);
            PostMessageW(window, WM_CLOSE, 0, 0);
        }
    }
    if (!opened) {
        check(true, "a second command opens nothing " + when);
    }
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Types `path` into the file dialog titled `title` and presses its OK button.
void chooseFile(const Program& program, const char* title, const std::string& path) {
    const HWND dialog = waitFor([&] { return program.window(title); }, windowWaitMs);
    check(dialog != nullptr, std::string("the file dialog \"") + title + "\" opens");
    if (dialog == nullptr) {
        return;
    }
    HWND field = GetDlgItem(dialog, fileNameCombo);
    if (field == nullptr) {
        field = GetDlgItem(dialog, fileNameEdit);
    }
    check(field != nullptr, "it has a file name field");
    const std::wstring typed = widen(path);
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    click(dialog, IDOK);
    check(waitGone(dialog, windowWaitMs), "the file dialog closes on OK");
}

// Presses Transfer in the status dialog and answers the message that ends the transfer.
// Checks the dialog as it stands under that message (`checkDialog` gets the dialog and the
// message box); returns the status dialog. A download hides the main dialog while it runs;
// an upload leaves it in view. Either way the main dialog's commands are refused.
HWND runTransfer(const Program& program, const HWND mainDialog, const char* statusTitle,
                 const MessageText& ending, const std::function<void(HWND, HWND)>& checkDialog) {
    const bool download = std::strcmp(statusTitle, "Receiving Status") == 0;
    const HWND status = waitFor([&] { return program.window(statusTitle); }, windowWaitMs);
    check(status != nullptr, std::string("the dialog \"") + statusTitle + "\" opens");
    if (status == nullptr) {
        return nullptr;
    }
    check((IsWindowVisible(mainDialog) == 0) == download,
          download ? "the main dialog is hidden meanwhile" : "the main dialog stays in view");
    checkCommandsRefused(program, mainDialog, "before Transfer");
    check(program.window(statusTitle) == status, "the status dialog is still the one open");
    click(status, ui::dialogId::transferButton);
    const HWND box = waitFor([&] { return program.messageBox(status); }, transferWaitMs);
    check(box != nullptr, "the transfer ends with a message");
    if (box == nullptr) {
        return status;
    }
    const std::string title = textOf(status);
    check(endsWith(title, "Packets lost: 0") || title == statusTitle, "title \"" + title + "\"");
    checkDialog(status, box);
    // The final message is still part of the transfer.
    checkCommandsRefused(program, mainDialog, "under the final message");
    const std::string caption = textOf(box);
    const std::string text = messageBoxText(box);
    check(caption == ending.caption, "the message's caption is \"" + caption + "\"");
    check(text == ending.text, "the message says \"" + text + "\"");
    click(box, IDOK);
    check(waitGone(status, windowWaitMs), "the status dialog closes after the message");
    check(waitFor([&] { return IsWindowVisible(mainDialog) ? mainDialog : nullptr; },
                  windowWaitMs) != nullptr,
          "the main dialog is back");
    // The main dialog shows as the status dialog ends; its commands come back once the
    // status dialog's loop has returned, a moment later on a loaded machine.
    const auto commandsEnabled = [&] {
        return IsWindowEnabled(GetDlgItem(mainDialog, ui::dialogId::uploadButton)) &&
                       IsWindowEnabled(GetDlgItem(mainDialog, ui::dialogId::downloadButton))
                   ? mainDialog
                   : nullptr;
    };
    check(waitFor(commandsEnabled, windowWaitMs) != nullptr, "its commands are enabled again");
    return status;
}

std::array<int, partitionCount> parseCounts(const std::string& text) {
    std::array<int, partitionCount> counts{};
    std::size_t at = 0;
    for (int& count : counts) {
        count = std::atoi(text.c_str() + at);
        at = text.find(',', at);
        if (at == std::string::npos) {
            break;
        }
        ++at;
    }
    return counts;
}

bool isUrt(const std::string& path) {
    return path.size() > 4 && _stricmp(path.c_str() + path.size() - 4, ".urt") == 0;
}

HWND openMain(const Program& program) {
    const HWND main = waitFor([&] { return program.window(mainTitle); }, windowWaitMs);
    check(main != nullptr, std::string("the main dialog \"") + mainTitle + "\" opens");
    return main;
}

void exitProgram(const Program& program, HWND mainDialog) {
    click(mainDialog, ui::dialogId::exitButton);
    const long code = program.exitCode(windowWaitMs);
    check(code == 0, "Exit ends the program with status " + std::to_string(code));
}

void driveDownload(const Program& program, const std::string& path,
                   const std::array<int, partitionCount>& counts) {
    const HWND main = openMain(program);
    if (main == nullptr) {
        return;
    }
    click(main, ui::dialogId::downloadButton);
    chooseFile(program, "Please Specify A Filename", path);
    runTransfer(program, main, "Receiving Status", messageText(MessageId::DownloadComplete),
                [&](HWND status, HWND box) {
                    checkPartitionBars(status, counts);
                    checkBarPixels(status, box, filledBars(counts));
                });
    exitProgram(program, main);
}

void driveUpload(const Program& program, const std::string& path,
                 const std::array<int, partitionCount>& counts) {
    const HWND main = openMain(program);
    if (main == nullptr) {
        return;
    }
    click(main, ui::dialogId::uploadButton);
    expectMessage(program, main, "Upload Warning",
                  "Warning !!\nThis will overwrite the data in the Receiver.\n\nProceed?", IDYES);
    chooseFile(program, "Please Select A Filename", path);
    const bool urt = isUrt(path);
    runTransfer(program, main, urt ? "Sending status" : "Sending Status",
                messageText(MessageId::UploadCompleteBoot), [&](HWND status, HWND box) {
                    if (!urt) {
                        checkPartitionBars(status, counts);
                        checkBarPixels(status, box, filledBars(counts));
                        return;
                    }
                    const BarReading bar = readBar(status, ControlId::UrtBar);
                    check(bar.visible && bar.high > 0 && bar.position == bar.high,
                          "the upload bar is full: " + std::to_string(bar.position) + " of " +
                              std::to_string(bar.high));
                    check(sameColour(bar.colour, urtBarColour),
                          "the upload bar colour " + colourText(bar.colour));
                    checkBarPixels(status, box, {{ControlId::UrtBar, urtBarColour}});
                });
    exitProgram(program, main);
}

// Answers the message box owned by `owner` with `answer`; true when its caption is `caption`
// and its text begins with `start` (the rest is the system's own words).
void expectMessageStart(const Program& program, HWND owner, const std::string& caption,
                        const std::string& start, int answer) {
    const HWND box = waitFor([&] { return program.messageBox(owner); }, windowWaitMs);
    check(box != nullptr, "a message box \"" + caption + "\" appears");
    if (box == nullptr) {
        return;
    }
    const std::string shownText = messageBoxText(box);
    check(textOf(box) == caption, "its caption is \"" + textOf(box) + "\"");
    check(shownText.rfind(start, 0) == 0 && shownText.size() > start.size(),
          "its text is \"" + shownText + "\"");
    click(box, answer);
    check(waitGone(box, windowWaitMs), "the message box closes");
}

std::string fileText(const std::string& path) {
    std::string text;
    if (std::FILE* file = platform::openFile(path.c_str(), "rb")) {
        char buffer[512];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            text.append(buffer, got);
        }
        std::fclose(file);
    }
    return text;
}

bool folderIsEmpty(const std::string& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(widen(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return true;
    }
    bool empty = true;
    do {
        empty = empty && (std::wcscmp(found.cFileName, L".") == 0 ||
                          std::wcscmp(found.cFileName, L"..") == 0);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return empty;
}

std::string withoutLineBreaks(std::string text) {
    std::erase(text, '\r');
    std::erase(text, '\n');
    return text;
}

// Opens Setup, types PORT and LENGTH and presses OK; the Setup window, still open or not.
HWND fillSetup(const Program& program, HWND main, const char* port, const char* length) {
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(VX20_CMD_SETUP, 0), 0);
    const HWND setup = waitFor([&] { return program.window("Setup"); }, windowWaitMs);
    check(setup != nullptr, "Setup opens");
    if (setup == nullptr) {
        return nullptr;
    }
    SendMessageW(GetDlgItem(setup, ui::dialogId::portCombo), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(widen(port).c_str()));
    SendMessageW(GetDlgItem(setup, ui::dialogId::packetLengthEdit), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(widen(length).c_str()));
    click(setup, ui::dialogId::setupOk);
    return setup;
}

// A new user's first start: no settings of vx20 in the profile, an empty working folder.
// The main dialog opens without a message and the settings file is made in the profile
// (%APPDATA%\vx20\config.ini), which About names and Setup writes; a read-only settings
// file is named by Setup, which stays open.
void driveFirstStart(const std::string& exe, const std::string& workDir) {
    const wchar_t* appData = _wgetenv(L"APPDATA");
    check(appData != nullptr, "APPDATA names the profile's application data folder");
    if (appData == nullptr) {
        return;
    }
    const std::string folder = narrow(appData) + "\\vx20";
    const std::string file = folder + "\\config.ini";
    const std::wstring wideFolder = widen(folder);
    const std::wstring wideFile = widen(file);
    SetFileAttributesW(wideFile.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wideFile.c_str());
    RemoveDirectoryW(wideFolder.c_str());
    check(GetFileAttributesW(wideFolder.c_str()) == INVALID_FILE_ATTRIBUTES,
          "the profile holds no settings of vx20: " + folder);
    check(folderIsEmpty(workDir), "the working folder is empty");
    wchar_t wideDocuments[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, wideDocuments);
    const std::string documents = narrow(wideDocuments);

    const Program program(exe, workDir, "");
    const HWND main = openMain(program);
    if (main == nullptr) {
        return;
    }
    check(program.messageBox(main) == nullptr && program.window("Error") == nullptr,
          "no message at the first start");
    const std::string made = fileText(file);
    check(made == "[OPTIONS]\nLastDir=" + documents + "\\\nPort=COM1\nPacketLength=2048\n",
          "made " + file + " holding: " + made);
    check(folderIsEmpty(workDir), "nothing made in the working folder");

    PostMessageW(main, WM_COMMAND, MAKEWPARAM(VX20_CMD_ABOUT, 0), 0);
    const HWND about = waitFor([&] { return program.window("About"); }, windowWaitMs);
    check(about != nullptr, "About opens");
    if (about != nullptr) {
        const std::string shown = textOf(GetDlgItem(about, ui::dialogId::aboutText));
        check(withoutLineBreaks(shown).find(file) != std::string::npos,
              "About names the settings file: " + withoutLineBreaks(shown));
        click(about, ui::dialogId::aboutOk);
        check(waitGone(about, windowWaitMs), "About closes on OK");
    }

    HWND setup = fillSetup(program, main, "COM3", "1024");
    check(setup != nullptr && waitGone(setup, windowWaitMs), "Setup closes on OK");
    const std::string written = fileText(file);
    check(written.find("\nPort=COM3\n") != std::string::npos &&
              written.find("\nPacketLength=1024\n") != std::string::npos,
          "Setup wrote the profile's settings file: " + written);

    SetFileAttributesW(wideFile.c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE holder = INVALID_HANDLE_VALUE;
    const HANDLE probe =
        CreateFileW(wideFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        // Wine lets root write a read-only file. The file is then also held open without
        // leave to write, as another program may hold it on Windows, so that the write is
        // refused all the same.
        CloseHandle(probe);
        holder = CreateFileW(wideFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        std::printf("note: the read-only file is writable here; it is held open as well\n");
    }
    setup = fillSetup(program, main, "COM4", "512");
    if (setup != nullptr) {
        expectMessageStart(program, setup, "Setup",
                           "The settings were not saved: " + file + " cannot be written:\n", IDOK);
        check(IsWindowVisible(setup) != 0, "Setup stays open after a failed write");
        click(setup, ui::dialogId::setupCancel);
        check(waitGone(setup, windowWaitMs), "Setup closes on Cancel");
    }
    if (holder != INVALID_HANDLE_VALUE) {
        CloseHandle(holder);
    }
    check(fileText(file) == written, "the read-only settings file is as it was");
    SetFileAttributesW(wideFile.c_str(), FILE_ATTRIBUTE_NORMAL);
    exitProgram(program, main);
    // The profile as it was found: without settings of vx20.
    DeleteFileW(wideFile.c_str());
    RemoveDirectoryW(wideFolder.c_str());
}

void driveSetup(const Program& program, const std::string& workDir, const std::string& port) {
    const HWND main = openMain(program);
    if (main == nullptr) {
        return;
    }
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(VX20_CMD_SETUP, 0), 0);
    const HWND setup = waitFor([&] { return program.window("Setup"); }, windowWaitMs);
    check(setup != nullptr, "Setup opens");
    if (setup == nullptr) {
        return;
    }
    // Escape, as a key reaching the focused button and as the command it becomes, does
    // nothing: only Cancel and the close box close Setup without writing.
    const HWND focused = GetDlgItem(setup, ui::dialogId::setupOk);
    PostMessageW(focused, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageW(focused, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001));
    PostMessageW(setup, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    Sleep(1000);
    check(IsWindow(setup) && IsWindowVisible(setup), "Escape leaves Setup open");
    const auto type = [&](int id, const char* text) {
        const std::wstring typed = widen(text);
        SendMessageW(GetDlgItem(setup, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    };
    type(ui::dialogId::portCombo, "modem");
    type(ui::dialogId::packetLengthEdit, "1024");
    click(setup, ui::dialogId::setupOk);
    expectMessage(program, setup, "Setup", ui::portRefusal(ui::TypedPort::SystemName), IDOK);
    std::string typedPort = port;  // typed in small letters: stored as the system names it
    for (char& c : typedPort) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    type(ui::dialogId::portCombo, typedPort.c_str());
    type(ui::dialogId::packetLengthEdit, "0");
    click(setup, ui::dialogId::setupOk);
    expectMessage(program, setup, "Setup", ui::packetLengthRefusal(), IDOK);
    check(IsWindowVisible(setup), "Setup stays open after a refusal");
    type(ui::dialogId::packetLengthEdit, "1024");
    click(setup, ui::dialogId::setupOk);
    check(waitGone(setup, windowWaitMs), "Setup closes once both fields are good");
    exitProgram(program, main);

    Settings settings;
    settings.loadForCommandLine(workDir);
    check(settings.readText("Port", "", 64) == port,
          "config.ini holds Port=" + settings.readText("Port", "", 64));
    check(settings.readText("PacketLength", "", 8) == "1024",
          "config.ini holds PacketLength=" + settings.readText("PacketLength", "", 8));
}

// A working folder's config.ini without LastDir: the program says so, naming the file (its
// folder may be named in any letters), and ends with status 1; its main dialog is not
// shown before the settings are read.
void driveWithoutLastDir(const Program& program, const std::string& workDir) {
    const HWND main =
        waitFor([&] { return program.window(mainTitle, true, nullptr, true); }, windowWaitMs);
    check(main != nullptr, "the main dialog is made");
    if (main == nullptr) {
        return;
    }
    const HWND box = waitFor([&] { return program.messageBox(main); }, windowWaitMs);
    check(box != nullptr, "a message box appears");
    check(IsWindowVisible(main) == 0, "the main dialog is not shown");
    if (box != nullptr) {
        const std::string text = messageBoxText(box);
        check(
            text.rfind("Failed to open config.ini\n\n" + workDir + "\\config.ini holds no LastDir",
                       0) == 0,
            "it says \"" + text + "\"");
        click(box, IDOK);
    }
    const long code = program.exitCode(windowWaitMs);
    check(code == 1, "the program ends with status " + std::to_string(code));
}

// Started with FILE, the program opens the upload's dialog at once: "Sending status" for a
// .urt file, "Sending Status" for an image set, decided by the file's own name (a folder
// named "v1.urt" counts for nothing). Cancel ends the program.
void driveCommandLine(const Program& program, const std::string& file) {
    const char* title = isUrt(file) ? "Sending status" : "Sending Status";
    const HWND status = waitFor([&] { return program.window(title); }, windowWaitMs);
    check(status != nullptr, std::string("the dialog \"") + title + "\" opens at once");
    if (status == nullptr) {
        return;
    }
    click(status, ui::dialogId::cancelButton);
    const long code = program.exitCode(windowWaitMs);
    check(code == 0, "Cancel ends the program with status " + std::to_string(code));
}

}  // namespace

int main(int argc, char** argv) {
    // The names come through the wide command line: a file may be named in any letters;
    // config.ini is read as the program reads it.
    const std::vector<std::string> args = platform::commandLineArguments(argc, argv);
    settings_files::useCalls(platform::settingsFileCalls());
    const bool firstStart = args.size() == 4 && args[3] == "first-start";
    if (args.size() < 4 || (args[3] != "nolastdir" && !firstStart && args.size() < 5)) {
        std::fprintf(stderr,
                     "usage: vx20-gui-drive GUI.exe WORK_DIR download|upload FILE COUNTS\n"
                     "       vx20-gui-drive GUI.exe WORK_DIR setup PORT\n"
                     "       vx20-gui-drive GUI.exe WORK_DIR opens FILE\n"
                     "       vx20-gui-drive GUI.exe WORK_DIR nolastdir\n"
                     "       vx20-gui-drive GUI.exe WORK_DIR first-start\n");
        return 2;
    }
    const std::string& exe = args[1];
    const std::string& workDir = args[2];
    const std::string& scenario = args[3];
    const std::string target = args.size() > 4 ? args[4] : "";
    const auto counts = parseCounts(args.size() > 5 ? args[5] : "");
    if (firstStart) {
        driveFirstStart(exe, workDir);
    } else {
        const Program program(exe, workDir, scenario == "opens" ? "\"" + target + "\"" : "");
        if (program.started()) {
            if (scenario == "download") {
                driveDownload(program, target, counts);
            } else if (scenario == "upload") {
                driveUpload(program, target, counts);
            } else if (scenario == "setup") {
                driveSetup(program, workDir, target);
            } else if (scenario == "opens") {
                driveCommandLine(program, target);
            } else if (scenario == "nolastdir") {
                driveWithoutLastDir(program, workDir);
            } else {
                check(false, "no scenario " + scenario);
            }
        }
    }
    if (failures == 0) {
        std::printf("gui drive: passed\n");
        return 0;
    }
    std::printf("gui drive: %d failure(s)\n", failures);
    return 1;
}
