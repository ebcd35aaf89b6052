// The line the command line adds below a message about the port: the port as the user
// named it, the device behind a COM name where that says more, and the system's reason;
// nothing below any other message.

#include "cli/port_notes.h"

#include <gtest/gtest.h>

#include "transfer/messages.h"

namespace vx20::cli {
namespace {

TEST(PortNotes, PortFailuresNameThePortAndTheReason) {
#ifdef _WIN32
    const char* com3 = "COM3";  // its device, \\.\COM3, only repeats the name
    const char* device = R"(\\.\CNCA0)";
#else
    const char* com3 = "COM3 (/dev/ttyS2)";
    const char* device = "/dev/ttyACM0";
#endif
    struct Case {
        MessageId shown;
        std::string port;
        const char* reason;
        std::string expected;
    };
    const Case cases[] = {
        {MessageId::PortCannotOpen, device, "Device or resource busy",
         std::string(device) + ": Device or resource busy"},
        {MessageId::PortCannotGetState, "COM3", "Input/output error",
         std::string(com3) + ": Input/output error"},
        {MessageId::PortCannotSetState, "COM3", "", com3},
        {MessageId::CannotReadPort, device, "end of file", std::string(device) + ": end of file"},
        // Not a failure of the port: the reason of an earlier one must not show up here.
        {MessageId::HeaderNotReceived, device, "end of file", ""},
        {MessageId::PacketsLost, device, "end of file", ""},
        {MessageId::None, device, "end of file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(portFailureNote(c.shown, c.port, c.reason), c.expected);
    }
}

}  // namespace
}  // namespace vx20::cli
