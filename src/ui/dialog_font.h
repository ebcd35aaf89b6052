#pragma once
// The font of every dialog. Its size decides how many pixels a dialog unit is, so it is
// chosen large enough that each window is as wide as the title bar above it needs.

#include <QFont>
#include <QString>

namespace vx20::ui {

// "MS Sans Serif", or the system's sans serif face where it is missing; 8 points, or the
// desktop's size when larger, or larger still until every dialog with a title bar is
// wide enough for its title.
QFont dialogFont();

// The width in pixels a title bar needs for `title`: the text in the desktop's bold
// font, and the window's icon, its buttons and the spaces between them.
int titleBarWidth(const QString& title);

}  // namespace vx20::ui
