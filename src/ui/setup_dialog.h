#pragma once
// "Setup": the packet length and the serial port. OK writes both to config.ini and
// changes the port the next transfer opens; Cancel and the close box write nothing.

#include <string>
#include <vector>

#include "settings/settings.h"
#include "ui/resource_dialog.h"

namespace vx20::ui {

class SetupDialog final : public ResourceDialog {
    Q_OBJECT
  public:
    // Reads PacketLength and Port from the file (Port into `settings`); lists COM1..COM12
    // and then `devices` (the serial devices of this machine unless given).
    explicit SetupDialog(Settings& settings);
    SetupDialog(Settings& settings, const std::vector<std::string>& devices);

  private:
    void store();

    Settings& settings_;
};

}  // namespace vx20::ui
