#pragma once

#include <QString>
// The program's own pictures, compiled in from icons/icons.qrc.

namespace vx20::ui::icon {

inline constexpr const char* dish = ":/icons/dish.svg";        // the program's icon
inline constexpr const char* arrow = ":/icons/arrow.svg";      // an arrow pointing right
inline constexpr const char* desktopPc = ":/icons/pc.svg";     // the main window's icon
inline constexpr const char* receiverBox = ":/icons/box.svg";  // the satellite receiver

}  // namespace vx20::ui::icon

namespace vx20::ui {

// The Qt resource path of the picture called `name` (dialogs/icon_names.h).
QString iconPath(const char* name);

// Makes the pictures above available; harmless to call again.
void loadIconResources();

}  // namespace vx20::ui
