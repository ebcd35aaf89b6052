#pragma once
// Creates every dialog from its table and compares each control's id, class, text,
// visibility and rectangle (converted from dialog units by the dialog itself) with the
// table. Prints each difference; returns the number found.

namespace vx20::winui {

int checkDialogLayouts();

}  // namespace vx20::winui
