#include "winui/shell.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstring>
#include <optional>

#include "dialogs/dialog_tables.h"
#include "dialogs/settings_texts.h"
#include "platform/platform.h"
#include "platform/serial_ports.h"
#include "platform/win32/utf16.h"
#include "transfer/upload.h"
#include "winui/dialog_template.h"
#include "winui/resource_ids.h"
#include "winui/setup_rules.h"

namespace vx20::winui {
namespace {

constexpr const char* lastDirKey = "LastDir";
constexpr const char* lastDirMissing = "Error";  // what LastDir reads as when it has gone
constexpr std::size_t pathRoom = 260;            // MAX_PATH, terminator included
constexpr DWORD fileTitleRoom = 512;
constexpr const char* userGuide = "vx20-guide.html";

constexpr char saveFilter[] = "Receiver Configuration Files (*.dat)\0*.dat\0All Files (*.*)\0*.*\0";
constexpr char openFilter[] =
    "Receiver Configuration Files (*.dat)\0*.dat\0URT Files (*.urt)\0*.urt\0"
    "All Files (*.*)\0*.*\0";

Shell* activeShell = nullptr;  // the one shell of the process, for the dialog procedure

// The directory part of a full path, with its trailing backslash.
std::string directoryOf(const std::string& path, WORD fileNameOffset) {
    return path.substr(0, fileNameOffset);
}

// A message box whose text and caption are UTF-8 (paths among them).
int showMessage(HWND owner, const std::string& text, const std::string& caption, UINT style) {
    return MessageBoxW(owner, platform::utf16From(text).c_str(),
                       platform::utf16From(caption).c_str(), style);
}

// Asks for a file name; false when the user cancelled.
bool askFileName(bool save, const std::string& lastDir, HWND owner, std::string& path,
                 WORD& fileNameOffset) {
    char file[pathRoom] = {};
    char fileTitle[fileTitleRoom] = {};
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = save ? saveFilter : openFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = static_cast<DWORD>(pathRoom);
    dialog.lpstrFileTitle = fileTitle;
    dialog.nMaxFileTitle = fileTitleRoom;
    dialog.lpstrInitialDir = lastDir.c_str();
    dialog.lpstrDefExt = "";
    if (save) {
        dialog.lpstrTitle = "Please Specify A Filename";
        dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_CREATEPROMPT;
    } else {
        dialog.lpstrTitle = "Please Select A Filename";
        dialog.Flags = OFN_HIDEREADONLY;
    }
    const BOOL chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    if (!chosen) {
        return false;
    }
    path = file;
    fileNameOffset = dialog.nFileOffset;
    return true;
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
                            platform::utf16From(ui::aboutText(state->settingsPath)).c_str());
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
    std::vector<std::string> portEntries;  // the port list as offered
};

constexpr int comPortCount = 12;

// Shows why a Setup field was refused and puts the focus back into it.
void refuse(HWND dialog, int controlId, const std::string& why) {
    MessageBoxA(dialog, why.c_str(), "Setup", MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, controlId));
}

std::string fieldText(HWND dialog, int controlId) {
    char text[pathRoom] = {};
    GetDlgItemTextA(dialog, controlId, text, sizeof text);
    return text;
}

INT_PTR CALLBACK setupProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            auto* state = reinterpret_cast<SetupState*>(lParam);
            const HWND ports = GetDlgItem(dialog, ui::dialogId::portCombo);
            const auto offer = [&](const std::string& name) {
                if (SendMessageA(ports, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(name.c_str())) == CB_ERR) {
                    SendMessageA(ports, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
                    state->portEntries.push_back(name);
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
            SetDlgItemTextA(dialog, ui::dialogId::portCombo, port.c_str());
            SendDlgItemMessageW(dialog, ui::dialogId::packetLengthEdit, EM_LIMITTEXT, 4, 0);
            const std::string length = state->settings->readText("PacketLength", "Err", 4);
            SetDlgItemTextA(dialog, ui::dialogId::packetLengthEdit, length.c_str());
            SetFocus(GetDlgItem(dialog, ui::dialogId::setupOk));
            return FALSE;
        }
        case WM_COMMAND: {
            auto* state = reinterpret_cast<SetupState*>(GetWindowLongPtrW(dialog, DWLP_USER));
            if (wParam == ui::dialogId::setupOk) {
                const std::string portText = fieldText(dialog, ui::dialogId::portCombo);
                const std::optional<std::string> port =
                    portSettingFor(portText, state->portEntries, state->settings->Port);
                if (!port) {
                    refuse(dialog, ui::dialogId::portCombo, portRefusal());
                    return TRUE;
                }
                const std::optional<unsigned> length =
                    packetLengthFor(fieldText(dialog, ui::dialogId::packetLengthEdit));
                if (!length) {
                    refuse(dialog, ui::dialogId::packetLengthEdit, packetLengthRefusal());
                    return TRUE;
                }
                // An empty field keeps the stored port as the file holds it. Both are
                // written at once; a write that fails keeps the dialog open with the
                // reason, and the port in use changes only once it is saved.
                const bool portTyped = portText.find_first_not_of(" \t") != std::string::npos;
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
            } else if (wParam == ui::dialogId::setupCancel || wParam == IDCANCEL) {
                EndDialog(dialog, 0);
            }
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
            ShowWindow(dialog, SW_SHOWNORMAL);
            if (!self->initialiseMain(dialog)) {
                return TRUE;
            }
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
    if (!commandLineFile_.empty()) {
        chooseUploadFile();
        requestQuit(exitCode_);
    }
    return true;
}

void Shell::command(int id) {
    switch (id) {
        case ui::dialogId::exitButton:
        case VX20_CMD_EXIT:
            requestQuit(0);
            break;
        case ui::dialogId::uploadButton:
        case VX20_CMD_UPLOAD:
            uploadWithWarning();
            break;
        case ui::dialogId::downloadButton:
        case VX20_CMD_DOWNLOAD:
            chooseDownloadFile();
            break;
        case VX20_CMD_SETUP:
            runSetupDialog(services_.settings, mainDialog_);
            break;
        case VX20_CMD_ABOUT:
            runAboutDialog(mainDialog_, services_.settings.settingsPath);
            break;
        case VX20_CMD_HELP:
            openHelp();
            break;
        default:
            break;
    }
}

void Shell::uploadWithWarning() {
    if (uploadWarningPending_) {
        const int answer = MessageBoxA(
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
    lastDir = services_.settings.readText(lastDirKey, lastDirMissing, pathRoom - 1);
    if (lastDir != lastDirMissing) {
        return true;
    }
    MessageBoxA(nullptr, "Could not open config.ini", "Fatal Error", MB_OK | MB_ICONERROR);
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
    std::string path;
    WORD fileNameOffset = 0;
    if (!readLastDir(lastDir) || !askFileName(true, lastDir, mainDialog_, path, fileNameOffset)) {
        return;
    }
    keepLastDir(directoryOf(path, fileNameOffset));
    ShowWindow(mainDialog_, SW_HIDE);
    runStatusDialog(StatusKind::Receiving, path);
}

void Shell::chooseUploadFile() {
    std::string lastDir;
    if (!readLastDir(lastDir)) {
        return;
    }
    std::string path;
    if (!commandLineFile_.empty()) {
        // No dialog: the whole text decides the mode, and LastDir stays as it is.
        // The text is kept whole (quotation marks too); the file it names is opened
        // without a pair of quotation marks around it.
        path = commandLineFile_;
        if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
            path = path.substr(1, path.size() - 2);
        }
        services_.state.urtMode = isUrtName(path.c_str());
    } else {
        WORD fileNameOffset = 0;
        if (!askFileName(false, lastDir, mainDialog_, path, fileNameOffset)) {
            return;
        }
        // Only the file's own name counts: a "." in a directory name does not.
        services_.state.urtMode = isUrtName(path.c_str() + fileNameOffset);
        keepLastDir(directoryOf(path, fileNameOffset));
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
