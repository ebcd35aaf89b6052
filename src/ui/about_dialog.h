#pragma once
// The About box: program name, credits, the settings file in use and the version. Closed by
// OK or Enter, not by Escape.

#include <string>

#include "ui/resource_dialog.h"

namespace vx20::ui {

class AboutDialog final : public ResourceDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(const std::string& settingsPath);
};

}  // namespace vx20::ui
