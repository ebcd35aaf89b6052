/*
 * Runs a modal native dialog for one of three transfer kinds, built in memory from that kind's
 * control table, and serves as both the transfer's window and its message pump. The dialog
 * procedure finds the object through the pointer stored at WM_INITDIALOG and sends Transfer,
 * Cancel and close to member handlers. onTransfer runs the whole transfer synchronously inside the
 * click, with the idle pump attached, so the link dispatches the dialog's messages one at a time
 * while it waits. Cancellation is shared through services_.state.cancelRequested: initialise
 * clears it, and Cancel or a WM_QUIT seen while pumping sets it.
 */
#include "winui/status_dialog.h"

#include <commctrl.h>
#include <uxtheme.h>

#include "dialogs/dialog_tables.h"
#include "format/partition.h"
#include "platform/platform.h"
#include "platform/win32/wide_text.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_context.h"
#include "winui/dialog_template.h"

namespace vx20::winui {
namespace {

// Check box ids of the send options. All of them are ticked when an image-set dialog opens, and
// Transfer refuses to start while none of them is ticked.
constexpr int sendOptionIds[] = {1017, 1018, 1027, 1019, 1020};

// Picks the control table for the dialog kind. A value outside the enum falls through to the
// receiving layout.
const ui::DialogTable& tableOf(StatusKind kind) {
    switch (kind) {
        case StatusKind::Receiving:
            return ui::receivingDialogTable;
        case StatusKind::SendingImageSet:
            return ui::sendingSetTable;
        case StatusKind::SendingUrt:
            return ui::sendingUrtTable;
    }
    return ui::receivingDialogTable;
}

// Maps a MessageIcon to a MessageBox icon flag. None, and any value outside the enum, adds no icon
// bit.
UINT iconStyle(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return MB_ICONERROR;
        case MessageIcon::Warning:
            return MB_ICONWARNING;
        case MessageIcon::None:
            return 0;
    }
    return 0;
}

}  // namespace

// Only a reference to services is kept, so services must outlive the dialog. mainDialog may be
// null; then nothing is shown again on finish or destroy.
StatusDialog::StatusDialog(StatusKind kind, TransferServices& services, std::string selectedPath,
                           HWND mainDialog)
    : kind_(kind),
      services_(services),
      selectedPath_(std::move(selectedPath)),
      mainDialog_(mainDialog) {}

// The template words only need to live until DialogBoxIndirectParamW returns, at the end of its
// modal loop, so a local vector is enough. `this` travels as the init parameter and is picked up
// in WM_INITDIALOG. The result is what finish passed to EndDialog: 1 after a transfer, 0 after
// Cancel or close.
INT_PTR StatusDialog::run() {
    const std::vector<WORD> words = buildDialogTemplate(tableOf(kind_), 0);
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                   reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), nullptr,
                                   procedure, reinterpret_cast<LPARAM>(this));
}

// Messages that arrive before WM_INITDIALOG find no pointer in DWLP_USER and get FALSE, which
// leaves them to the default dialog handling.
INT_PTR CALLBACK StatusDialog::procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<StatusDialog*>(lParam);
        // The pointer is stored and dialog_ is set before initialise, because initialise and every
        // later message depend on both.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        self->dialog_ = dialog;
        self->initialise();
        return TRUE;  // the focus goes to Transfer, the first control in tab order
    }
    auto* self = reinterpret_cast<StatusDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (self == nullptr) {
        return FALSE;
    }
    switch (message) {
        case WM_COMMAND:
            // Only a click counts: the whole command word equals the button id.
            if (wParam == ui::dialogId::transferButton) {
                self->onTransfer();
            } else if (wParam == ui::dialogId::cancelButton) {
                // While a transfer runs, this click arrives through pumpOneMessage, so the shared
                // flag is how the running transfer learns that it should stop.
                self->services_.state.cancelRequested = 1;
                self->finish(0);
            }
            // TRUE is returned for every WM_COMMAND, including ids that have no handler here.
            return TRUE;
        case WM_CLOSE:
            self->finish(0);
            return TRUE;
        case WM_DESTROY:
            // WM_DESTROY shows the main dialog as well, so it also comes back when the dialog is
            // destroyed without going through finish.
            if (self->mainDialog_ != nullptr) {
                ShowWindow(self->mainDialog_, SW_SHOWNORMAL);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

void StatusDialog::initialise() {
    // With visual styles on (Windows 10 and 11, wine's default theme) a themed bar is
    // drawn in the system's colour whatever PBM_SETBARCOLOR says: the bars alone are drawn
    // without the theme, in the partitions' colours. A class list that names no class (a
    // blank) leaves a bar without a theme; an empty one does not everywhere (wine).
    // The frame of a bar without the theme differs from a themed one's: it is laid out
    // again.
    const auto unthemed = [](HWND bar) {
        SetWindowTheme(bar, L" ", L" ");
        SetWindowPos(bar, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // Only the bars present in this kind's table are found. GetDlgItem returns null for the
    // others, and those are skipped.
    for (const PartitionInfo& info : partitionTable) {
        if (const HWND bar = GetDlgItem(dialog_, info.barId)) {
            unthemed(bar);
        }
    }
    if (const HWND bar = GetDlgItem(dialog_, ControlId::UrtBar)) {
        unthemed(bar);
    }
    // Clears any cancel left over from an earlier dialog, which would otherwise stop the next
    // transfer at once.
    services_.state.cancelRequested = 0;
    // The URT dialog only sets its info line. It has no status line and no option ticks.
    if (kind_ == StatusKind::SendingUrt) {
        setInfoLine("Press Transfer to start uploading");
        return;
    }
    setStatusLine("Status: Idle");
    if (kind_ == StatusKind::SendingImageSet) {
        for (const int id : sendOptionIds) {
            CheckDlgButton(dialog_, id, BST_CHECKED);
        }
    }
}

// Returns only when runTransfer has returned, because the whole transfer runs inside this click on
// the GUI thread.
void StatusDialog::onTransfer() {
    if (kind_ == StatusKind::SendingImageSet) {
        bool any = false;
        for (const int id : sendOptionIds) {
            any = any || isOptionTicked(id);
        }
        if (!any) {
            showMessage("Nothing to do!", "Upload", MessageIcon::Warning,
                        MessageOwner::StatusDialog);
            return;
        }
    }
    // Disabling Transfer stops a pumped click from starting a second transfer inside the first
    // one.
    EnableWindow(GetDlgItem(dialog_, ui::dialogId::transferButton), FALSE);
    // The dialog is passed twice, once for each interface it implements.
    TransferContext context{services_.link,     *this,          *this, services_.priorities,
                            services_.settings, services_.state};
    // The pump is attached only for the length of runTransfer, so the link never calls into the
    // dialog outside a transfer.
    services_.attachIdlePump(this);
    {
        // The file set is scoped so that it is destroyed before the pump is detached.
        const platform::TransferFileSet files;
        const TransferKind transfer =
            kind_ == StatusKind::Receiving ? TransferKind::Download : TransferKind::Upload;
        // Receiving downloads; both sending kinds upload.
        runTransfer(transfer, context, selectedPath_.c_str(), files.files());
    }
    services_.attachIdlePump(nullptr);
    // Ends with 1 whatever runTransfer did, because its result is not looked at.
    finish(1);
}

void StatusDialog::finish(INT_PTR result) {
    // Ending hides the dialog at once; it is destroyed once its Transfer handler returns.
    EndDialog(dialog_, result);
    // The main dialog is shown at once, without waiting for WM_DESTROY.
    if (mainDialog_ != nullptr) {
        ShowWindow(mainDialog_, SW_SHOWNORMAL);
    }
}

// UpdateWindow paints the line now. The GUI thread is busy in the transfer, so without it the new
// text would only show when messages are next pumped.
void StatusDialog::setStatusLine(const char* text) {
    SetDlgItemTextW(dialog_, ControlId::StatusLine, win32::WideText(text).c_str());
    UpdateWindow(GetDlgItem(dialog_, ControlId::StatusLine));
}

void StatusDialog::setInfoLine(const char* text) {
    SetDlgItemTextW(dialog_, ControlId::InfoLine, win32::WideText(text).c_str());
}

void StatusDialog::setTitle(const char* text) {
    SetWindowTextW(dialog_, win32::WideText(text).c_str());
}

void StatusDialog::repaint() {
    UpdateWindow(dialog_);
}

// Writes every partition label from partitionTable, then repaints once.
void StatusDialog::writePartitionLabels() {
    for (const PartitionInfo& info : partitionTable) {
        SetDlgItemTextW(dialog_, info.labelId, win32::WideText(info.labelText).c_str());
    }
    repaint();
}

void StatusDialog::showControl(int id, bool show) {
    const HWND control = GetDlgItem(dialog_, id);
    ShowWindow(control, show ? SW_SHOWNORMAL : SW_HIDE);
    UpdateWindow(control);
}

void StatusDialog::resizeControl(int id, int width, int height) {
    SetWindowPos(GetDlgItem(dialog_, id), nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// RGB packs the three channels into a COLORREF. The colour shows only because initialise took the
// theme off the bars.
void StatusDialog::setBarColour(int barId, Rgb colour) {
    SendDlgItemMessageW(dialog_, barId, PBM_SETBARCOLOR, 0,
                        static_cast<LPARAM>(RGB(colour.red, colour.green, colour.blue)));
}

// PBM_SETRANGE32 takes the low bound in wParam and the high bound in lParam, and it allows 32-bit
// bounds.
void StatusDialog::setBarRange(int barId, std::int32_t low, std::int32_t high) {
    SendDlgItemMessageW(dialog_, barId, PBM_SETRANGE32, static_cast<WPARAM>(low),
                        static_cast<LPARAM>(high));
}

void StatusDialog::setBarPosition(int barId, std::int32_t position) {
    SendDlgItemMessageW(dialog_, barId, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// PBM_DELTAPOS adds delta to the bar's current position.
void StatusDialog::stepBar(int barId, std::int32_t delta) {
    SendDlgItemMessageW(dialog_, barId, PBM_DELTAPOS, static_cast<WPARAM>(delta), 0);
}

bool StatusDialog::isOptionTicked(int checkBoxId) {
    return IsDlgButtonChecked(dialog_, checkBoxId) == BST_CHECKED;
}

// Any other owner value leaves the message box without an owner window.
void StatusDialog::showMessage(const char* text, const char* caption, MessageIcon icon,
                               MessageOwner owner) {
    HWND ownerWindow = nullptr;
    if (owner == MessageOwner::StatusDialog) {
        ownerWindow = dialog_;
    } else if (owner == MessageOwner::MainWindow) {
        ownerWindow = mainDialog_;
    }
    MessageBoxW(ownerWindow, win32::WideText(text).c_str(), win32::WideText(caption).c_str(),
                MB_OK | iconStyle(icon));
}

// Keeps pumping while it pauses. MsgWaitForMultipleObjects, given no handles, wakes on input or
// when the remaining time is up, and then one message is dispatched. Example: with a 300 ms pause,
// input arriving at 100 ms wakes the wait, one message is pumped, and the next wait lasts about
// 200 ms. With 0 the loop never runs.
void StatusDialog::pauseForAnimation(int milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now),
                                  QS_ALLINPUT);
        pumpOneMessage();
    }
}

// Takes at most one message and returns at once when the queue is empty.
void StatusDialog::pumpOneMessage() {
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        return;
    }
    if (message.message == WM_QUIT) {
        // The program is ending: cancel the transfer and leave the quit for the main loop.
        services_.state.cancelRequested = 1;
        PostQuitMessage(static_cast<int>(message.wParam));
        return;
    }
    // Keys go to the dialog that has them (Tab, Enter on the focused button).
    const HWND active = GetActiveWindow();
    if (active != nullptr && IsDialogMessageW(active, &message)) {
        return;
    }
    // Anything the active dialog did not take is translated and dispatched as normal.
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace vx20::winui
