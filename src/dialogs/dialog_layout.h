#pragma once
// A dialog described as data: its title, size and controls in the order of creation,
// which is also the tab order. Positions and sizes are dialog units, so the windows keep
// their proportions whatever font the system gives.

#include <span>

namespace vx20::ui {

// A control without an id of its own (static texts, icons, most group boxes).
inline constexpr int noId = -1;

enum class ControlKind {
    PushButton,
    DefaultButton,  // pressed by Enter unless another button has the focus
    Icon,           // text: the icon's name (dialogs/icon_names.h)
    GroupBox,
    Text,                 // static text, left-aligned
    CentredText,          // static text, centred, may span several lines
    Edit,                 // editable one-line field with a border
    ReadOnlyEdit,         // read-only one-line field, left-aligned
    CentredReadOnlyEdit,  // read-only one-line field, centred
    CheckBox,
    ProgressBar,  // smooth bar with a thin border
    ComboBox,     // editable field with a drop-down list; height includes the list
};

struct ControlRow {
    int id;  // becomes the widget's object name, e.g. "1005"; noId for none
    ControlKind kind;
    const char* text;
    int x, y, width, height;  // dialog units
    bool shownAtStart;
};

enum class DialogFrame {
    CloseAndMinimise,  // title bar with close and minimise boxes (the main dialog)
    CloseBox,          // title bar with a close box only
    NoTitleBar,        // a plain modal frame (About)
};

struct DialogTable {
    int resourceId;
    const char* title;
    int width, height;  // dialog units of the client area
    DialogFrame frame;
    std::span<const ControlRow> controls;
};

}  // namespace vx20::ui
