#include "cli/ports.h"

#include <string>
#include <vector>

#include "platform/serial_ports.h"

namespace vx20::cli {

int runPortsCommand(Streams streams) {
    std::FILE* out = streams.out;
    const std::vector<platform::SerialPortEntry> ports = platform::listSerialPorts();
    bool anyRefused = false;
    std::string refusedGroup;
    if (ports.empty()) {
        std::fputs(
            "No serial devices found (/dev/serial/by-id, /dev/ttyUSB*, /dev/ttyACM*, "
            "/dev/ttyS*).\n",
            out);
    } else {
        std::fputs("Serial devices:\n", out);
    }
    for (const platform::SerialPortEntry& port : ports) {
        std::fprintf(out, "  %s", port.path.c_str());
        if (!port.target.empty()) {
            std::fprintf(out, " -> %s", port.target.c_str());
        }
        if (!port.comName.empty()) {
            std::fprintf(out, "  (--port %s)", port.comName.c_str());
        }
        if (!port.permitted) {
            std::fputs("  [no permission]", out);
            anyRefused = true;
            refusedGroup = port.group;
        }
        std::fputc('\n', out);
    }
    std::fputs(
        "\nCOM names: COM1..COM12 stand for /dev/ttyS0../dev/ttyS11; any other device is "
        "given by its path, e.g. --port /dev/ttyUSB0.\n",
        out);
    if (anyRefused) {
        const std::string groupName = refusedGroup.empty() ? "dialout" : refusedGroup;
        std::fprintf(out,
                     "\nSome devices cannot be opened by this user. Join their group and log in "
                     "again:\n  sudo usermod -aG %s $USER\n",
                     groupName.c_str());
    }
    std::fflush(out);
    return exitOk;
}

}  // namespace vx20::cli
