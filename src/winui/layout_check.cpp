/*
 * Checks that dialogs built from the tables come out as the tables describe. checkDialogLayouts
 * creates each of the six dialogs from its template with a procedure that does nothing. It
 * compares the title and client size, then, control by control in template order, the id, window
 * class, text, visibility, position and size. Each difference is printed with the dialog's
 * resource id and counted, and the total is printed and returned.
 */
#include "winui/layout_check.h"

#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "dialogs/dialog_tables.h"
#include "platform/win32/wide_text.h"
#include "winui/dialog_template.h"

namespace vx20::winui {
namespace {

INT_PTR CALLBACK idleProcedure(HWND, UINT message, WPARAM, LPARAM) {
    // Returning TRUE for WM_INITDIALOG lets the dialog manager set the first focus. Every other
    // message gets default handling.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

const char* expectedClass(const ui::ControlRow& row) {
    switch (controlClassOf(row).atom) {
        case 0x0080:
            return "Button";
        case 0x0081:
            return "Edit";
        case 0x0082:
            return "Static";
        case 0x0085:
            return "ComboBox";
        default:
            // In controlClassOf, only ProgressBar rows have atom 0, so the default names the
            // progress class.
            return "msctls_progress32";
    }
}

int checkDialog(const ui::DialogTable& table) {
    int faults = 0;
    auto fault = [&](const std::string& what) {
        std::printf("dialog %d: %s\n", table.resourceId, what.c_str());
        ++faults;
    };
    const std::vector<WORD> words = buildDialogTemplate(table, 0);
    const HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                                   reinterpret_cast<LPCDLGTEMPLATEW>(words.data()),
                                                   nullptr, idleProcedure, 0);
    if (dialog == nullptr) {
        fault("not created, error " + std::to_string(GetLastError()));
        // Without a window nothing else can be checked, so the single fault is returned.
        return faults;
    }
    wchar_t wide[256] = {};
    GetWindowTextW(dialog, wide, static_cast<int>(std::size(wide)));
    std::string text = win32::narrow(wide);
    if (text != table.title) {
        fault("title \"" + text + "\"");
    }
    RECT client{};
    GetClientRect(dialog, &client);
    RECT size{0, 0, table.width, table.height};
    // MapDialogRect turns the table's dialog units into pixels using this dialog's font, so the
    // client area is compared in pixels.
    MapDialogRect(dialog, &size);
    if (client.right != size.right || client.bottom != size.bottom) {
        fault("client area " + std::to_string(client.right) + "x" + std::to_string(client.bottom) +
              ", want " + std::to_string(size.right) + "x" + std::to_string(size.bottom));
    }

    // The check expects the children in the order of the template's items, so the index-th child
    // is compared with the index-th row.
    HWND child = GetWindow(dialog, GW_CHILD);
    for (std::size_t index = 0; index < table.controls.size(); ++index) {
        const ui::ControlRow& row = table.controls[index];
        const std::string name =
            "control " + std::to_string(index) + " (" + std::to_string(row.id) + ")";
        if (child == nullptr) {
            fault(name + " missing");
            // Once a child is missing, the later rows are not checked.
            break;
        }
        // Going through short makes an id of 0xFFFF compare as -1.
        const int id = static_cast<int>(static_cast<short>(GetDlgCtrlID(child)));
        if (id != row.id) {
            fault(name + " has id " + std::to_string(id));
        }
        wchar_t className[64] = {};
        GetClassNameW(child, className, static_cast<int>(std::size(className)));
        if (_wcsicmp(className, win32::widen(expectedClass(row)).c_str()) != 0) {
            fault(name + " is a " + win32::narrow(className));
        }
        // An icon control was given a resource ordinal rather than the row's text, so its text is
        // not compared.
        if (row.kind != ui::ControlKind::Icon) {
            GetWindowTextW(child, wide, static_cast<int>(std::size(wide)));
            text = win32::narrow(wide);
            if (text != row.text) {
                fault(name + " reads \"" + text + "\"");
            }
        }
        const bool visible = (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0;
        if (visible != row.shownAtStart) {
            fault(name + (visible ? " shown" : " hidden"));
        }
        // The dialog manager converts the position and the size each on its own.
        RECT want{row.x, row.y, row.width, row.height};
        // After this, want.right and want.bottom hold the width and height in pixels, not the
        // right and bottom edges.
        MapDialogRect(dialog, &want);
        RECT have{};
        GetWindowRect(child, &have);
        // Converts the rectangle's two corners from screen coordinates to the dialog's client
        // coordinates.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&have), 2);
        const long width = have.right - have.left;
        const long height = have.bottom - have.top;
        // A combo box's window is its field; the height of the table includes the list.
        const bool heightCounts = row.kind != ui::ControlKind::ComboBox;
        // An icon control takes the size of its icon, from where the table puts it.
        const bool sizeCounts = row.kind != ui::ControlKind::Icon;
        if (have.left != want.left || have.top != want.top || (sizeCounts && width != want.right) ||
            (sizeCounts && heightCounts && height != want.bottom)) {
            fault(name + " at " + std::to_string(have.left) + "," + std::to_string(have.top) + " " +
                  std::to_string(width) + "x" + std::to_string(height) + ", want " +
                  std::to_string(want.left) + "," + std::to_string(want.top) + " " +
                  std::to_string(want.right) + "x" + std::to_string(want.bottom));
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    // A child left over after the last row means the dialog has more controls than its table.
    if (child != nullptr) {
        fault("more controls than the table has");
    }
    DestroyWindow(dialog);
    return faults;
}

}  // namespace

int checkDialogLayouts() {
    int faults = 0;
    for (const ui::DialogTable* table :
         {&ui::mainDialogTable, &ui::aboutDialogTable, &ui::setupDialogTable,
          &ui::receivingDialogTable, &ui::sendingSetTable, &ui::sendingUrtTable}) {
        faults += checkDialog(*table);
    }
    std::printf("%d difference(s) between the dialogs and their tables\n", faults);
    std::fflush(stdout);
    return faults;
}

}  // namespace vx20::winui
