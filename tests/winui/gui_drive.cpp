// vx20-gui-drive.exe: drives vx20-gui.exe through its dialogs as a user would, with
// messages sent to its windows from this separate process (button clicks as WM_COMMAND,
// typed text as WM_SETTEXT), and reads back what the program shows: the final message's
// caption and text, the title, and every bar's range, position, colour and visibility.
//
//   vx20-gui-drive GUI.exe WORK_DIR download FILE.dat COUNTS   a download into FILE.dat
//   vx20-gui-drive GUI.exe WORK_DIR upload FILE COUNTS         an upload of FILE (.dat or .urt)
//   vx20-gui-drive GUI.exe WORK_DIR setup PORT                 Setup refuses bad fields, then
//                                                              stores PORT and 1024
//   vx20-gui-drive GUI.exe WORK_DIR first-start                the first start of a new user:
//                                                              %APPDATA%\vx20 emptied, WORK_DIR
//                                                              empty
// COUNTS: the packets of the five partitions, as "3,0,2,1,4" (ignored for a .urt file).
// WORK_DIR holds the config.ini the program starts with (none for first-start). Prints one line per
// check and ends with "gui drive: passed" or "gui drive: N failure(s)"; the exit status says the
// same. The box on the other side of the port is the caller's business.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialog_tables.h"
#include "format/partition.h"
#include "settings/settings.h"
#include "transfer/messages.h"
#include "transfer/transfer_window.h"
#include "winui/resource_ids.h"
#include "winui/setup_rules.h"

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

std::string textOf(HWND window) {
    char text[1024] = {};
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

std::string classOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The program under test, started in the work directory.
class Program {
  public:
    Program(const std::string& exe, const std::string& workDir, const std::string& argument) {
        std::string line = "\"" + exe + "\"";
        if (!argument.empty()) {
            line += " " + argument;
        }
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  workDir.c_str(), &startup, &process_) != 0;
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

    // A visible top-level window of the program with this title (its start when
    // `wholeTitle` is false), or null.
    HWND window(const std::string& title, bool wholeTitle = true, HWND owner = nullptr) const {
        struct Search {
            DWORD pid;
            const std::string* title;
            bool whole;
            HWND owner;
            HWND found;
        } search{process_.dwProcessId, &title, wholeTitle, owner, nullptr};
        EnumWindows(
            [](HWND candidate, LPARAM parameter) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(parameter);
                DWORD pid = 0;
                GetWindowThreadProcessId(candidate, &pid);
                if (pid != s.pid || !IsWindowVisible(candidate)) {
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
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The text of a message box: its one static control that is not the icon.
std::string messageBoxText(HWND box) {
    std::string found;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM parameter) -> BOOL {
            const LONG style = GetWindowLongA(child, GWL_STYLE);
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
    return {bar != nullptr && IsWindowVisible(bar) != 0, SendMessageA(bar, PBM_GETRANGE, TRUE, 0),
            SendMessageA(bar, PBM_GETRANGE, FALSE, 0), SendMessageA(bar, PBM_GETPOS, 0, 0),
            static_cast<COLORREF>(SendMessageA(bar, PBM_GETBARCOLOR, 0, 0))};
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
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    click(dialog, IDOK);
    check(waitGone(dialog, windowWaitMs), "the file dialog closes on OK");
}

// Presses Transfer in the status dialog and answers the message that ends the transfer.
// Checks the dialog as it stands under that message; returns the status dialog.
// A download hides the main dialog while it runs; an upload leaves it in view.
HWND runTransfer(const Program& program, const HWND mainDialog, const char* statusTitle,
                 const MessageText& ending, const std::function<void(HWND)>& checkDialog) {
    const bool download = std::strcmp(statusTitle, "Receiving Status") == 0;
    const HWND status = waitFor([&] { return program.window(statusTitle); }, windowWaitMs);
    check(status != nullptr, std::string("the dialog \"") + statusTitle + "\" opens");
    if (status == nullptr) {
        return nullptr;
    }
    check((IsWindowVisible(mainDialog) == 0) == download,
          download ? "the main dialog is hidden meanwhile" : "the main dialog stays in view");
    click(status, ui::dialogId::transferButton);
    const HWND box = waitFor([&] { return program.messageBox(status); }, transferWaitMs);
    check(box != nullptr, "the transfer ends with a message");
    if (box == nullptr) {
        return status;
    }
    const std::string title = textOf(status);
    check(endsWith(title, "Packets lost: 0") || title == statusTitle, "title \"" + title + "\"");
    checkDialog(status);
    const std::string caption = textOf(box);
    const std::string text = messageBoxText(box);
    check(caption == ending.caption, "the message's caption is \"" + caption + "\"");
    check(text == ending.text, "the message says \"" + text + "\"");
    click(box, IDOK);
    check(waitGone(status, windowWaitMs), "the status dialog closes after the message");
    check(waitFor([&] { return IsWindowVisible(mainDialog) ? mainDialog : nullptr; },
                  windowWaitMs) != nullptr,
          "the main dialog is back");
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
                [&](HWND status) { checkPartitionBars(status, counts); });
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
                messageText(MessageId::UploadCompleteBoot), [&](HWND status) {
                    if (!urt) {
                        checkPartitionBars(status, counts);
                        return;
                    }
                    const BarReading bar = readBar(status, ControlId::UrtBar);
                    check(bar.visible && bar.high > 0 && bar.position == bar.high,
                          "the upload bar is full: " + std::to_string(bar.position) + " of " +
                              std::to_string(bar.high));
                    check(sameColour(bar.colour, urtBarColour),
                          "the upload bar colour " + colourText(bar.colour));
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
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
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
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return true;
    }
    bool empty = true;
    do {
        empty = empty &&
                (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0);
    } while (FindNextFileA(search, &found));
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
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(VX20_CMD_SETUP, 0), 0);
    const HWND setup = waitFor([&] { return program.window("Setup"); }, windowWaitMs);
    check(setup != nullptr, "Setup opens");
    if (setup == nullptr) {
        return nullptr;
    }
    SendMessageA(GetDlgItem(setup, ui::dialogId::portCombo), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(port));
    SendMessageA(GetDlgItem(setup, ui::dialogId::packetLengthEdit), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(length));
    click(setup, ui::dialogId::setupOk);
    return setup;
}

// A new user's first start: no settings of vx20 in the profile, an empty working folder.
// The main dialog opens without a message and the settings file is made in the profile
// (%APPDATA%\vx20\config.ini), which About names and Setup writes; a read-only settings
// file is named by Setup, which stays open.
void driveFirstStart(const std::string& exe, const std::string& workDir) {
    const char* appData = std::getenv("APPDATA");
    check(appData != nullptr, "APPDATA names the profile's application data folder");
    if (appData == nullptr) {
        return;
    }
    const std::string folder = std::string(appData) + "\\vx20";
    const std::string file = folder + "\\config.ini";
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(file.c_str());
    RemoveDirectoryA(folder.c_str());
    check(GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES,
          "the profile holds no settings of vx20: " + folder);
    check(folderIsEmpty(workDir), "the working folder is empty");
    char documents[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents);

    const Program program(exe, workDir, "");
    const HWND main = openMain(program);
    if (main == nullptr) {
        return;
    }
    check(program.messageBox(main) == nullptr && program.window("Error") == nullptr,
          "no message at the first start");
    const std::string made = fileText(file);
    check(made ==
              "[OPTIONS]\nLastDir=" + std::string(documents) + "\\\nPort=COM1\nPacketLength=2048\n",
          "made " + file + " holding: " + made);
    check(folderIsEmpty(workDir), "nothing made in the working folder");

    PostMessageA(main, WM_COMMAND, MAKEWPARAM(VX20_CMD_ABOUT, 0), 0);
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

    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE holder = INVALID_HANDLE_VALUE;
    const HANDLE probe =
        CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        // Wine lets root write a read-only file. The file is then also held open without
        // leave to write, as another program may hold it on Windows, so that the write is
        // refused all the same.
        CloseHandle(probe);
        holder = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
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
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    exitProgram(program, main);
    // The profile as it was found: without settings of vx20.
    DeleteFileA(file.c_str());
    RemoveDirectoryA(folder.c_str());
}

void driveSetup(const Program& program, const std::string& workDir, const std::string& port) {
    const HWND main = openMain(program);
    if (main == nullptr) {
        return;
    }
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(VX20_CMD_SETUP, 0), 0);
    const HWND setup = waitFor([&] { return program.window("Setup"); }, windowWaitMs);
    check(setup != nullptr, "Setup opens");
    if (setup == nullptr) {
        return;
    }
    const auto type = [&](int id, const char* text) {
        SendMessageA(GetDlgItem(setup, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    };
    type(ui::dialogId::portCombo, "modem");
    type(ui::dialogId::packetLengthEdit, "1024");
    click(setup, ui::dialogId::setupOk);
    expectMessage(program, setup, "Setup", winui::portRefusal(), IDOK);
    std::string typedPort = port;  // typed in small letters: stored as the system names it
    for (char& c : typedPort) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    type(ui::dialogId::portCombo, typedPort.c_str());
    type(ui::dialogId::packetLengthEdit, "0");
    click(setup, ui::dialogId::setupOk);
    expectMessage(program, setup, "Setup", winui::packetLengthRefusal(), IDOK);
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

}  // namespace

int main(int argc, char** argv) {
    const bool firstStart = argc == 4 && std::strcmp(argv[3], "first-start") == 0;
    if (argc < 5 && !firstStart) {
        std::fprintf(stderr,
                     "usage: vx20-gui-drive GUI.exe WORK_DIR download|upload FILE COUNTS\n"
                     "       vx20-gui-drive GUI.exe WORK_DIR setup PORT\n"
                     "       vx20-gui-drive GUI.exe WORK_DIR first-start\n");
        return 2;
    }
    const std::string exe = argv[1];
    const std::string workDir = argv[2];
    const std::string scenario = argv[3];
    const std::string target = argc > 4 ? argv[4] : "";
    const auto counts = parseCounts(argc > 5 ? argv[5] : "");
    if (firstStart) {
        driveFirstStart(exe, workDir);
    } else {
        const Program program(exe, workDir, "");
        if (program.started()) {
            if (scenario == "download") {
                driveDownload(program, target, counts);
            } else if (scenario == "upload") {
                driveUpload(program, target, counts);
            } else if (scenario == "setup") {
                driveSetup(program, workDir, target);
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
