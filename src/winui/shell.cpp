#include "winui/shell.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>

#include "dialogs/dialog_tables.h"
#include "dialogs/settings_texts.h"
#include "dialogs/setup_rules.h"
#include "format/frame.h"
#include "platform/platform.h"
#include "platform/serial_ports.h"
#include "platform/win32/wide_text.h"
#include "transfer/upload.h"
#include "winui/dialog_template.h"
#include "winui/resource_ids.h"

namespace vx20::winui {
namespace {

constexpr const char* lastDirKey = "LastDir";
constexpr const char* lastDirMissing = "Error";  // what LastDir reads as when it has gone
constexpr std::size_t pathRoom = 260;            // MAX_PATH, in UTF-16 units, terminator included
constexpr DWORD fileTitleRoom = 512;
constexpr const char* userGuide = "vx20-guide.html";

constexpr wchar_t saveFilter[] =
    L"Receiver Configuration Files (*.dat)\0*.dat\0All Files (*.*)\0*.*\0";
constexpr wchar_t openFilter[] =
    L"Receiver Configuration Files (*.dat)\0*.dat\0URT Files (*.urt)\0*.urt\0"
    L"All Files (*.*)\0*.*\0";

Shell* activeShell = nullptr;  // the one shell of the process, for the dialog procedure

// A file the user chose, in UTF-8: the full path, its folder with the trailing
// backslash, and the file's own name.
struct ChosenFile {
    std::string path;
    std::string directory;
    std::string name;
};

// A message box whose text and caption are UTF-8 (paths among them).
int showMessage(HWND owner, const std::string& text, const std::string& caption, UINT style) {
    return MessageBoxW(owner, win32::WideText(text).c_str(), win32::WideText(caption).c_str(),
                       style);
}

// Asks for a file name; nothing when the user cancelled.
std::optional<ChosenFile> askFileName(bool save, const std::string& lastDir, HWND owner) {
    wchar_t file[pathRoom] = {};
    wchar_t fileTitle[fileTitleRoom] = {};
    const std::wstring initialDir = win32::widen(lastDir);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = save ? saveFilter : openFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = static_cast<DWORD>(pathRoom);
    dialog.lpstrFileTitle = fileTitle;
    dialog.nMaxFileTitle = fileTitleRoom;
    dialog.lpstrInitialDir = initialDir.c_str();
    dialog.lpstrDefExt = L"";
    if (save) {
        dialog.lpstrTitle = L"Please Specify A Filename";
        dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_CREATEPROMPT;
    } else {
        dialog.lpstrTitle = L"Please Select A Filename";
        dialog.Flags = OFN_HIDEREADONLY;
    }
    const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!chosen) {
        return std::nullopt;
    }
    // The name's offset counts UTF-16 units: the path is split before it is converted.
    const std::wstring_view whole(file);
    const std::size_t nameAt = std::min<std::size_t>(dialog.nFileOffset, whole.size());
    return ChosenFile{win32::narrow(whole), win32::narrow(whole.substr(0, nameAt)),
                      win32::narrow(whole.substr(nameAt))};
}

struct AboutState {
    HWND mainDialog;
    std::string settingsPath;  // named in the text
};

INT_PTR CALLBACK aboutProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const auto* state = reinterpret_cast<const AboutState*>(lParam);
            SetDlgItemTextW(dialog, ui::dialogId::aboutText,
                            win32::widen(ui::aboutText(state->settingsPath)).c_str());
            SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state->mainDialog));
            return TRUE;
        }
        case WM_COMMAND:
            // OK, or Enter pressing that default button; Escape does nothing.
            if (wParam == ui::dialogId::aboutOk) {
                EndDialog(dialog, 1);
            }
            return TRUE;
        case WM_DESTROY:
            if (const auto main = reinterpret_cast<HWND>(GetWindowLongPtrW(dialog, DWLP_USER))) {
                ShowWindow(main, SW_SHOWNORMAL);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

struct SetupState {
    Settings* settings;
    HWND mainDialog;
    std::vector<ui::PortEntry> portEntries;  // the port list as offered
};

constexpr int comPortCount = 12;

// Shows why a Setup field was refused and puts the focus back into it.
void refuse(HWND dialog, int controlId, const std::string& why) {
    showMessage(dialog, why.c_str(), "Setup", MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, controlId));
}

std::string fieldText(HWND dialog, int controlId) {
    wchar_t text[pathRoom] = {};
    GetDlgItemTextW(dialog, controlId, text, static_cast<int>(std::size(text)));
    return win32::narrow(text);
}

INT_PTR CALLBACK setupProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            auto* state = reinterpret_cast<SetupState*>(lParam);
            const HWND ports = GetDlgItem(dialog, ui::dialogId::portCombo);
            const auto offer = [&](const std::string& name) {
                const win32::WideText entry(name);
                if (SendMessageW(ports, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(entry.c_str())) == CB_ERR) {
                    SendMessageW(ports, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
                    state->portEntries.push_back(ui::systemPortEntry(name));
                }
            };
            for (int number = 1; number <= comPortCount; ++number) {
                offer("COM" + std::to_string(number));
            }
            for (const platform::SerialPortEntry& entry : platform::listSerialPorts()) {
                if (!entry.noDevice) {
                    offer(entry.path);
                }
            }
            const std::string port =
                portValueKept(state->settings->readText("Port", "COM1", std::string::npos));
            state->settings->Port = port;
            SetDlgItemTextW(dialog, ui::dialogId::portCombo, win32::WideText(port).c_str());
            SendDlgItemMessageW(dialog, ui::dialogId::packetLengthEdit, EM_LIMITTEXT, 4, 0);
            const std::string length = state->settings->readText("PacketLength", "Err", 4);
            SetDlgItemTextW(dialog, ui::dialogId::packetLengthEdit,
                            win32::WideText(length).c_str());
            SetFocus(GetDlgItem(dialog, ui::dialogId::setupOk));
            return FALSE;
        }
        case WM_COMMAND: {
            auto* state = reinterpret_cast<SetupState*>(GetWindowLongPtrW(dialog, DWLP_USER));
            if (wParam == ui::dialogId::setupOk) {
                const std::string portText = fieldText(dialog, ui::dialogId::portCombo);
                const std::optional<std::string> port =
                    ui::portSettingFor({portText, std::nullopt}, state->portEntries,
                                       state->settings->Port, ui::TypedPort::SystemName);
                if (!port) {
                    refuse(dialog, ui::dialogId::portCombo,
                           ui::portRefusal(ui::TypedPort::SystemName));
                    return TRUE;
                }
                const std::optional<unsigned> length =
                    ui::packetLengthFor(fieldText(dialog, ui::dialogId::packetLengthEdit));
                if (!length) {
                    refuse(dialog, ui::dialogId::packetLengthEdit, ui::packetLengthRefusal());
                    return TRUE;
                }
                // An empty field keeps the stored port as the file holds it. Both are
                // written at once; a write that fails keeps the dialog open with the
                // reason, and the port in use changes only once it is saved.
                const bool portTyped = !ui::isBlankField(portText);
                const std::string packetLength = std::to_string(*length);
                std::vector<ini::KeyValue> values{{"PacketLength", packetLength}};
                if (portTyped) {
                    values.push_back({"Port", *port});
                }
                const ini::WriteStatus written = state->settings->writeValues(values);
                if (!written) {
                    showMessage(
                        dialog,
                        ui::setupNotSavedText(state->settings->settingsPath, written.reason),
                        "Setup", MB_OK | MB_ICONERROR);
                    return TRUE;
                }
                if (portTyped) {
                    state->settings->Port = *port;
                }
                EndDialog(dialog, 1);
            } else if (wParam == ui::dialogId::setupCancel) {
                EndDialog(dialog, 0);
            }
            // Anything else, Escape's IDCANCEL included, does nothing: only Cancel and the
            // close box close Setup without writing.
            return TRUE;
        }
        case WM_CLOSE:
            EndDialog(dialog, 0);
            return TRUE;
        case WM_DESTROY: {
            const auto* state = reinterpret_cast<SetupState*>(GetWindowLongPtrW(dialog, DWLP_USER));
            if (state != nullptr && state->mainDialog != nullptr) {
                ShowWindow(state->mainDialog, SW_SHOWNORMAL);
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

INT_PTR runTemplate(const ui::DialogTable& table, DLGPROC procedure, LPARAM parameter) {
    const std::vector<WORD> words = buildDialogTemplate(table, 0);
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                   reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), nullptr,
                                   procedure, parameter);
}

}  // namespace

INT_PTR runAboutDialog(HWND mainDialog, const std::string& settingsPath) {
    AboutState state{mainDialog, settingsPath};
    return runTemplate(ui::aboutDialogTable, aboutProcedure, reinterpret_cast<LPARAM>(&state));
}

INT_PTR runSetupDialog(Settings& settings, HWND mainDialog) {
    SetupState state{&settings, mainDialog, {}};
    return runTemplate(ui::setupDialogTable, setupProcedure, reinterpret_cast<LPARAM>(&state));
}

Shell::Shell(TransferServices& services, std::string commandLineFile)
    : services_(services), commandLineFile_(std::move(commandLineFile)) {
    services_.state.commandLineFile = commandLineFile_;
}

int Shell::run() {
    activeShell = this;
    accelerators_ = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(accelerators));
    const std::vector<WORD> words = buildDialogTemplate(ui::mainDialogTable, mainMenu);
    // Modeless, so that the accelerators reach the main dialog in the loop below.
    const HWND dialog = CreateDialogIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), nullptr,
        mainProcedure, reinterpret_cast<LPARAM>(this));
    if (dialog == nullptr) {
        return 1;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (mainDialog_ != nullptr && TranslateAcceleratorW(mainDialog_, accelerators_, &message)) {
            continue;
        }
        if (mainDialog_ != nullptr && IsDialogMessageW(mainDialog_, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (mainDialog_ != nullptr) {
        DestroyWindow(mainDialog_);
    }
    activeShell = nullptr;
    return exitCode_;
}

INT_PTR CALLBACK Shell::mainProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    Shell* self = activeShell;
    switch (message) {
        case WM_INITDIALOG:
            // Shown once the settings are read (initialiseMain), never before.
            self->initialiseMain(dialog);
            return TRUE;  // the focus goes to "&Exit", the first control in tab order
        case WM_COMMAND:
            self->command(LOWORD(wParam));
            return TRUE;
        case WM_CLOSE:
            self->requestQuit(0);
            return TRUE;
        default:
            return FALSE;
    }
}

bool Shell::initialiseMain(HWND dialog) {
    mainDialog_ = dialog;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    SendMessageW(dialog, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconW(instance, MAKEINTRESOURCEW(iconDesktopPc))));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(LoadIconW(instance, MAKEINTRESOURCEW(iconDish))));
    // The working directory's config.ini, else the user's own, made at the first start.
    const std::string failure =
        ui::startFailureText(services_.settings.loadForDesktop(platform::settingsPlaces()));
    if (!failure.empty()) {
        showMessage(dialog, failure, ui::settingsErrorCaption, MB_OK | MB_ICONERROR);
        requestQuit(1);
        return false;
    }
    ShowWindow(dialog, SW_SHOWNORMAL);
    if (!commandLineFile_.empty()) {
        chooseUploadFile();
        requestQuit(exitCode_);
    }
    return true;
}

void Shell::command(int id) {
    if (id == ui::dialogId::exitButton || id == VX20_CMD_EXIT) {
        requestQuit(0);
        return;
    }
    // One thing at a time: while a transfer, a file dialog, Setup or About is open, every
    // other command waits (a second transfer would take the port from the first).
    if (busy_) {
        return;
    }
    switch (id) {
        case ui::dialogId::uploadButton:
        case VX20_CMD_UPLOAD:
            withCommandsDisabled([this] { uploadWithWarning(); });
            break;
        case ui::dialogId::downloadButton:
        case VX20_CMD_DOWNLOAD:
            withCommandsDisabled([this] { chooseDownloadFile(); });
            break;
        case VX20_CMD_SETUP:
            withCommandsDisabled([this] { runSetupDialog(services_.settings, mainDialog_); });
            break;
        case VX20_CMD_ABOUT:
            withCommandsDisabled(
                [this] { runAboutDialog(mainDialog_, services_.settings.settingsPath); });
            break;
        case VX20_CMD_HELP:
            openHelp();
            break;
        default:
            break;
    }
}

void Shell::withCommandsDisabled(const std::function<void()>& body) {
    setCommandsEnabled(false);
    body();
    setCommandsEnabled(true);
}

void Shell::setCommandsEnabled(bool enabled) {
    busy_ = !enabled;
    if (mainDialog_ == nullptr) {
        return;
    }
    // Exit stays: the way out.
    for (const int id : {ui::dialogId::uploadButton, ui::dialogId::downloadButton}) {
        EnableWindow(GetDlgItem(mainDialog_, id), enabled ? TRUE : FALSE);
    }
    if (const HMENU menu = GetMenu(mainDialog_)) {
        for (const UINT id :
             {VX20_CMD_UPLOAD, VX20_CMD_DOWNLOAD, VX20_CMD_SETUP, VX20_CMD_ABOUT, VX20_CMD_HELP}) {
            EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        }
        DrawMenuBar(mainDialog_);
    }
}

void Shell::uploadWithWarning() {
    if (uploadWarningPending_) {
        const int answer = showMessage(
            mainDialog_, "Warning !!\nThis will overwrite the data in the Receiver.\n\nProceed?",
            "Upload Warning", MB_YESNO | MB_ICONWARNING);
        if (answer != IDYES) {
            return;
        }
        uploadWarningPending_ = false;
    }
    chooseUploadFile();
}

bool Shell::readLastDir(std::string& lastDir) {
    // Room for 259 characters of UTF-8; the dialog takes what the system can use.
    lastDir = services_.settings.readText(lastDirKey, lastDirMissing, pathBufferSize - 1);
    if (lastDir != lastDirMissing) {
        return true;
    }
    showMessage(nullptr, "Could not open config.ini", "Fatal Error", MB_OK | MB_ICONERROR);
    requestQuit(1);
    return false;
}

void Shell::keepLastDir(const std::string& directory) {
    const ini::WriteStatus written = services_.settings.writeText(lastDirKey, directory);
    if (!written) {
        showMessage(mainDialog_,
                    ui::lastDirNotSavedText(services_.settings.settingsPath, written.reason),
                    ui::settingsErrorCaption, MB_OK | MB_ICONWARNING);
    }
}

void Shell::chooseDownloadFile() {
    std::string lastDir;
    if (!readLastDir(lastDir)) {
        return;
    }
    const std::optional<ChosenFile> chosen = askFileName(true, lastDir, mainDialog_);
    if (!chosen) {
        return;
    }
    keepLastDir(chosen->directory);
    ShowWindow(mainDialog_, SW_HIDE);
    runStatusDialog(StatusKind::Receiving, chosen->path);
}

void Shell::chooseUploadFile() {
    std::string lastDir;
    if (!readLastDir(lastDir)) {
        return;
    }
    std::string path;
    if (!commandLineFile_.empty()) {
        // No dialog, and LastDir stays as it is. The file it names is opened without a
        // pair of quotation marks around it. Only the file's own name decides the mode: a
        // folder named "v1.urt" makes no .urt file of the set inside it.
        path = commandLineFile_;
        if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
            path = path.substr(1, path.size() - 2);
        }
        const std::size_t separator = path.find_last_of(platform::pathSeparators());
        const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
        services_.state.urtMode = isUrtName(name.c_str());
    } else {
        const std::optional<ChosenFile> chosen = askFileName(false, lastDir, mainDialog_);
        if (!chosen) {
            return;
        }
        path = chosen->path;
        // Only the file's own name counts: a "." in a directory name does not.
        services_.state.urtMode = isUrtName(chosen->name.c_str());
        keepLastDir(chosen->directory);
    }
    runStatusDialog(
        services_.state.urtMode == 1 ? StatusKind::SendingUrt : StatusKind::SendingImageSet, path);
}

void Shell::runStatusDialog(StatusKind kind, const std::string& path) {
    StatusDialog dialog(kind, services_, path, mainDialog_);
    dialog.run();
}

void Shell::openHelp() {
    // The user guide lies beside the program; a missing guide or browser shows nothing.
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring guide(program);
    guide.resize(guide.find_last_of(L"\\/") + 1);
    guide += std::wstring(userGuide, userGuide + std::strlen(userGuide));
    ShellExecuteW(mainDialog_, L"open", guide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void Shell::requestQuit(int code) {
    exitCode_ = code;
    services_.state.cancelRequested = 1;
    PostQuitMessage(code);
}

}  // namespace vx20::winui
