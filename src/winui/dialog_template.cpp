/*
 * Builds a DLGTEMPLATEEX word by word from a dialog table, for the Windows dialog manager to
 * create the dialog from. buildDialogTemplate writes the header, menu, class, title and font, then
 * one item per table row. controlClassOf and iconResourceOf pick each row's window class, styles
 * and icon. The append helpers write a DWORD as two words, low word first, and a string as
 * null-terminated UTF-16.
 */
#include "winui/dialog_template.h"

#include <commctrl.h>

#include <cstring>
#include <string>

#include "dialogs/icon_names.h"
#include "platform/win32/wide_text.h"
#include "winui/resource_ids.h"

namespace vx20::winui {
namespace {

constexpr WORD buttonAtom = 0x0080;
constexpr WORD editAtom = 0x0081;
constexpr WORD staticAtom = 0x0082;
constexpr WORD comboAtom = 0x0085;
constexpr WORD dialogFontPoints = 8;
constexpr int fontWeightNormal = 400;

void appendWide(std::vector<WORD>& out, const wchar_t* text) {
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        // Writes one WORD per wchar_t, which is a 16-bit UTF-16 unit on Windows, followed by the
        // terminator.
        out.push_back(static_cast<WORD>(*c));
    }
    out.push_back(0);
}

// The tables' texts are UTF-8, as every text of the program.
void appendText(std::vector<WORD>& out, const char* text) {
    appendWide(out, win32::widen(text).c_str());
}

void appendDword(std::vector<WORD>& out, DWORD value) {
    out.push_back(LOWORD(value));
    out.push_back(HIWORD(value));
}

void alignToDword(std::vector<WORD>& out) {
    // Counted from the start of the vector, an even number of words puts the next item on the
    // 4-byte boundary that each DLGITEMTEMPLATEEX needs.
    if (out.size() % 2 != 0) {
        out.push_back(0);
    }
}

DWORD frameStyle(ui::DialogFrame frame) {
    const DWORD base = DS_SETFONT | DS_FIXEDSYS | DS_MODALFRAME | DS_CENTER | WS_POPUP;
    switch (frame) {
        case ui::DialogFrame::CloseAndMinimise:
            return base | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        case ui::DialogFrame::CloseBox:
            return base | WS_CAPTION | WS_SYSMENU;
        case ui::DialogFrame::NoTitleBar:
            return base;
    }
    // Reached only for a value outside the enumeration, and it gives a frame with no title bar.
    return base;
}

}  // namespace

ControlClass controlClassOf(const ui::ControlRow& row) {
    using K = ui::ControlKind;
    switch (row.kind) {
        case K::PushButton:
            return {buttonAtom, nullptr, BS_PUSHBUTTON | WS_TABSTOP};
        case K::DefaultButton:
            return {buttonAtom, nullptr, BS_DEFPUSHBUTTON | WS_TABSTOP};
        case K::Icon:
            return {staticAtom, nullptr, SS_ICON | SS_CENTERIMAGE};
        case K::GroupBox:
            return {buttonAtom, nullptr, BS_GROUPBOX};
        case K::Text:
            return {staticAtom, nullptr, SS_LEFT};
        case K::CentredText:
            return {staticAtom, nullptr, SS_CENTER};
        case K::Edit:
            return {editAtom, nullptr, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP};
        case K::ReadOnlyEdit:
            return {editAtom, nullptr, ES_LEFT | ES_AUTOHSCROLL | ES_READONLY | WS_BORDER};
        case K::CentredReadOnlyEdit:
            return {editAtom, nullptr, ES_CENTER | ES_AUTOHSCROLL | ES_READONLY | WS_BORDER};
        case K::CheckBox:
            return {buttonAtom, nullptr, BS_AUTOCHECKBOX | WS_TABSTOP};
        case K::ProgressBar:
            // The progress bar has no predefined atom, so it is named by its common-controls
            // class.
            return {0, PROGRESS_CLASSW, PBS_SMOOTH | WS_BORDER};
        case K::ComboBox:
            return {comboAtom, nullptr, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP};
    }
    return {staticAtom, nullptr, SS_LEFT};
}

WORD iconResourceOf(const char* name) {
    if (std::strcmp(name, ui::iconName::arrow) == 0) {
        return iconArrow;
    }
    if (std::strcmp(name, ui::iconName::receiverBox) == 0) {
        return iconReceiverBox;
    }
    if (std::strcmp(name, ui::iconName::desktopPc) == 0) {
        return iconDesktopPc;
    }
    // Any other name, including an unknown one, gives iconDish.
    return iconDish;
}

std::vector<WORD> buildDialogTemplate(const ui::DialogTable& table, WORD menu) {
    std::vector<WORD> out;
    out.push_back(1);       // dlgVer
    out.push_back(0xFFFF);  // signature: DLGTEMPLATEEX
    appendDword(out, 0);    // helpID
    appendDword(out, WS_EX_CONTROLPARENT);
    appendDword(out, frameStyle(table.frame));
    out.push_back(static_cast<WORD>(table.controls.size()));
    out.push_back(0);  // x, y: centred by DS_CENTER
    out.push_back(0);
    out.push_back(static_cast<WORD>(table.width));
    out.push_back(static_cast<WORD>(table.height));
    // A menu is written as 0xFFFF followed by its resource ordinal. No menu is a single 0 word.
    if (menu != 0) {
        out.push_back(0xFFFF);
        out.push_back(menu);
    } else {
        out.push_back(0);
    }
    out.push_back(0);  // the dialog class
    appendText(out, table.title);
    out.push_back(dialogFontPoints);
    out.push_back(static_cast<WORD>(fontWeightNormal));
    out.push_back(0);  // italic and charset bytes
    // With menu 0, 15 words come before the title. A five-letter title adds 6, the font size,
    // weight and italic/charset word add 3, and this face name adds 14. That makes 38 words, so
    // the first item needs no pad.
    appendWide(out, L"MS Sans Serif");

    for (const ui::ControlRow& row : table.controls) {
        alignToDword(out);
        const ControlClass kind = controlClassOf(row);
        const DWORD visible = row.shownAtStart ? WS_VISIBLE : 0;
        appendDword(out, 0);  // helpID
        appendDword(out, 0);  // exStyle
        appendDword(out, WS_CHILD | visible | kind.style);
        out.push_back(static_cast<WORD>(row.x));
        out.push_back(static_cast<WORD>(row.y));
        out.push_back(static_cast<WORD>(row.width));
        out.push_back(static_cast<WORD>(row.height));
        // A row without an id gets -1 in the item's 32-bit id field.
        appendDword(out, row.id == ui::noId ? static_cast<DWORD>(-1) : static_cast<DWORD>(row.id));
        if (kind.atom != 0) {
            out.push_back(0xFFFF);
            out.push_back(kind.atom);
        } else {
            appendWide(out, kind.name);
        }
        // An icon's text is written as a resource ordinal, so the static control loads that icon
        // instead of showing a name.
        if (row.kind == ui::ControlKind::Icon) {
            out.push_back(0xFFFF);
            out.push_back(iconResourceOf(row.text));
        } else {
            appendText(out, row.text);
        }
        // For example, a push button reading "OK" takes 12 fixed words, 2 for the class atom, 3
        // for its text and this 1, which is 18 in all and even.
        out.push_back(0);  // no creation data
    }
    return out;
}

}  // namespace vx20::winui
