// vx20-box: plays the box on a pseudo-terminal (or a serial device) so that vx20 can be tried
// and tested without a receiver. "send" hands out an image to a download, "receive" takes
// an upload and stores it.

#include <atomic>
#include <csignal>

#include "box/tool_args.h"
#include "box/tool_run.h"

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void onSignal(int) {
    stopRequested.store(true);
}

void installSignals() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns and sees the flag
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    vx20::box::ToolOptions options;
    if (const auto status = vx20::box::parseToolCommandLine(argc, argv, options)) {
        return *status;
    }
    installSignals();
    return vx20::box::runTool(options, stopRequested);
}
