#include "cli/ports.h"

#include <string>
#include <vector>

#include "platform/serial_ports.h"

namespace vx20::cli {

int runPortsCommand(Streams streams, bool all, const std::string& deviceRoot,
                    const std::string& sysRoot) {
    std::FILE* out = streams.out;
    std::vector<platform::SerialPortEntry> ports = platform::listSerialPorts(deviceRoot, sysRoot);
    if (!all) {
        std::erase_if(ports, [](const platform::SerialPortEntry& port) { return port.noDevice; });
    }
    bool anyRefused = false;
    std::string refusedGroup;
    if (ports.empty()) {
        std::fprintf(out, "%s\n", platform::noSerialPortsText());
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
        if (port.noDevice) {
            std::fputs("  [no UART]", out);
        } else if (!port.permitted) {
            std::fputs("  [no permission]", out);
            anyRefused = true;
            refusedGroup = port.group;
        }
        std::fputc('\n', out);
    }
    std::fprintf(out, "\n%s\n", platform::portNamesNote());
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
