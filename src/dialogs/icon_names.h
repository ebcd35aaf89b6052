#pragma once
// The program's pictures by name. Each front end keeps the picture of a name in its own
// form: icons/NAME.svg for Qt, an icon resource drawn from that file for Windows.

namespace vx20::ui::iconName {

inline constexpr const char* dish = "dish";        // the program's icon
inline constexpr const char* arrow = "arrow";      // an arrow pointing right
inline constexpr const char* desktopPc = "pc";     // the main window's icon
inline constexpr const char* receiverBox = "box";  // the satellite receiver

}  // namespace vx20::ui::iconName
