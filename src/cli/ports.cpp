/*
 * Lists the machine's serial devices, dropping those with no device unless `all` is set. Each one
 * is printed with its link target, its COM name and a mark, followed by a note on port names and,
 * when any device was refused, a usermod hint.
 */
#include "cli/ports.h"
#include "cli/output.h"

#include <string>
#include <vector>

#include "platform/serial_ports.h"

namespace vx20::cli {

int runPortsCommand(Streams streams, bool all, const std::string& deviceRoot,
                    const std::string& sysRoot) {
    std::FILE* out = streams.out;
    std::vector<platform::SerialPortEntry> ports = platform::listSerialPorts(deviceRoot, sysRoot);
    if (!all) {
        // With these removed, a machine whose only names have no UART prints the no-ports text.
        std::erase_if(ports, [](const platform::SerialPortEntry& port) { return port.noDevice; });
    }
    bool anyRefused = false;
    std::string refusedGroup;
    if (ports.empty()) {
        print(out, "%s\n", platform::noSerialPortsText());
    } else {
        put(out, "Serial devices:\n");
    }
    for (const platform::SerialPortEntry& port : ports) {
        print(out, "  %s", port.path.c_str());
        if (!port.target.empty()) {
            print(out, " -> %s", port.target.c_str());
        }
        if (!port.comName.empty()) {
            print(out, "  (--port %s)", port.comName.c_str());
        }
        if (port.noDevice) {
            put(out, "  [no UART]");
        } else if (!port.permitted) {
            put(out, "  [no permission]");
            anyRefused = true;
            // Overwritten at each refused device, so the hint names the group of the last one
            // listed.
            refusedGroup = port.group;
        }
        put(out, "\n");
    }
    print(out, "\n%s\n", platform::portNamesNote());
    if (anyRefused) {
        // A refused device with no known group falls back to dialout in the hint.
        const std::string groupName = refusedGroup.empty() ? "dialout" : refusedGroup;
        print(out,
              "\nSome devices cannot be opened by this user. Join their group and log in "
              "again:\n  sudo usermod -aG %s $USER\n",
              groupName.c_str());
    }
    std::fflush(out);
    // Ends with success even when no port was found.
    return exitOk;
}

}  // namespace vx20::cli
