#pragma once
// Resource numbers of the Windows program, shared by the resource script and the code.

#define VX20_ICON_DISH 102
#define VX20_MENU_MAIN 106
#define VX20_ACCELERATORS 107
#define VX20_ICON_ARROW 108
#define VX20_ICON_PC 109
#define VX20_ICON_BOX 116

#define VX20_CMD_UPLOAD 40001
#define VX20_CMD_EXIT 40002
#define VX20_CMD_ABOUT 40003
#define VX20_CMD_DOWNLOAD 40004
#define VX20_CMD_SETUP 40006
#define VX20_CMD_HELP 40007

#ifndef RC_INVOKED
namespace vx20::winui {
inline constexpr unsigned short iconDish = VX20_ICON_DISH;
inline constexpr unsigned short iconArrow = VX20_ICON_ARROW;
inline constexpr unsigned short iconDesktopPc = VX20_ICON_PC;
inline constexpr unsigned short iconReceiverBox = VX20_ICON_BOX;
inline constexpr unsigned short mainMenu = VX20_MENU_MAIN;
inline constexpr unsigned short accelerators = VX20_ACCELERATORS;
}  // namespace vx20::winui
#endif
