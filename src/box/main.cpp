// vx20-box: plays the box on a pseudo-terminal (or a serial device) so that vx20 can be tried
// and tested without a receiver. "send" hands out an image to a download, "receive" takes
// an upload and stores it.

#include <atomic>

#include "box/tool_args.h"
#include "box/tool_run.h"
#include "platform/interrupt.h"

namespace {

std::atomic<bool> stopRequested{false};

}  // namespace

int main(int argc, char** argv) {
    vx20::box::ToolOptions options;
    if (const auto status = vx20::box::parseToolCommandLine(argc, argv, options)) {
        return *status;
    }
    const vx20::platform::StopOnInterrupt interrupts(stopRequested);
    return vx20::box::runTool(options, stopRequested);
}
