#include "platform/child_process.h"

namespace vx20::platform {

// The tools that start our programs as children (the benchmark, the soak campaign, the
// end-to-end tests) play the box on a pseudo-terminal, which Windows does not have: they
// do not run here, and nothing is started.

struct ChildProcess::State {
    std::optional<ChildEnding> ending;
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() = default;

bool ChildProcess::start(const ChildCommand&, std::string& error) {
    error = "starting a child process is not available on Windows";
    return false;
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds) {
    return std::nullopt;
}

ChildEnding ChildProcess::wait() {
    return ChildEnding{};
}

const std::optional<ChildEnding>& ChildProcess::ending() const {
    return state_->ending;
}

bool ChildProcess::signal(int) const {
    return false;
}

void ChildProcess::kill() {}

}  // namespace vx20::platform
