#pragma once
// Dialog templates built in memory from the dialog tables, so that the Windows program and
// the Qt program lay out their dialogs from the same data.

#include <windows.h>

#include <vector>

#include "dialogs/dialog_layout.h"

namespace vx20::winui {

// The window class and styles a control kind is created with.
struct ControlClass {
    WORD atom;            // 0x0080 button, 0x0081 edit, 0x0082 static, 0x0085 combo box; 0: by name
    const wchar_t* name;  // the class name when atom is 0
    DWORD style;
};
ControlClass controlClassOf(const ui::ControlRow& row);

// The icon resource that a picture name (dialogs/icon_names.h) is stored under.
WORD iconResourceOf(const char* name);

// A DLGTEMPLATEEX of the table's dialog, 8-point "MS Sans Serif", with `menu` (0: none).
// The words are kept aligned as the dialog manager wants them.
std::vector<WORD> buildDialogTemplate(const ui::DialogTable& table, WORD menu);

}  // namespace vx20::winui
