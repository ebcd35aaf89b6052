#pragma once
// Progress bars paint the exact colour a transfer sets: the style's own highlight is a
// gradient, so the filled part is painted by a style sheet instead.

#include <QString>

#include "format/partition.h"

namespace vx20::ui {

// The filled part's colour before a transfer sets one.
inline constexpr Rgb defaultBarColour{0, 0, 128};

QString progressStyleSheet(Rgb colour);

}  // namespace vx20::ui
