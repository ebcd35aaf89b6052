#pragma once
// The About box: program name, credits and version. Closed by OK or Enter, not by Escape.

#include "ui/resource_dialog.h"

namespace vx20::ui {

class AboutDialog final : public ResourceDialog {
    Q_OBJECT
  public:
    AboutDialog();
};

// The text of the About box.
extern const char* const aboutText;

}  // namespace vx20::ui
