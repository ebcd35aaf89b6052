#pragma once
// "Setup": the packet length and the serial port. OK checks both, then writes both to
// config.ini and changes the port the next transfer opens; a value it cannot take is
// refused with a message and nothing is written. A write that fails is told with the
// file's name and the reason, and the dialog stays open. Cancel and the close box write
// nothing.

#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "ui/resource_dialog.h"

namespace vx20::ui {

class SetupDialog final : public ResourceDialog {
    Q_OBJECT
  public:
    // Reads PacketLength and Port from the file (Port into `settings`); lists COM1..COM12
    // and then `devices`, full paths (the serial devices of this machine unless given).
    explicit SetupDialog(Settings& settings);
    SetupDialog(Settings& settings, const std::vector<std::string>& devices);

  private:
    void store();
    // The port the field names, or none (after saying why) when it names none.
    std::optional<std::string> chosenPort();
    // The packet length in the field, or none (after saying why) when out of bounds.
    std::optional<unsigned> chosenPacketLength();
    void refuse(int controlId, const QString& why);

    Settings& settings_;
};

}  // namespace vx20::ui
