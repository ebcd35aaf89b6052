#include "platform/pseudo_terminal.h"

namespace vx20::platform {

// Windows has no pseudo-terminal that a program could open as a COM port: the box
// emulator and the tests that need one do not run here.
namespace {
constexpr const char* notAvailable = "pseudo-terminals are not available on Windows";
}  // namespace

struct PseudoTerminal::Handles {
    std::string portName;
};

PseudoTerminal::PseudoTerminal() : handles_(std::make_unique<Handles>()) {}

PseudoTerminal::~PseudoTerminal() = default;

bool PseudoTerminal::open(PortHold, std::string& error) {
    error = notAvailable;
    return false;
}

bool PseudoTerminal::addName(const std::string&, std::string& error) {
    error = notAvailable;
    return false;
}

const std::string& PseudoTerminal::portName() const {
    return handles_->portName;
}

std::unique_ptr<SerialLink> PseudoTerminal::takeBoxSide() {
    return nullptr;
}

bool PseudoTerminal::waitForPeer(bool, const std::atomic<bool>&, std::chrono::microseconds,
                                 std::chrono::milliseconds) const {
    return false;
}

void PseudoTerminal::closeBoxSide() {}

void PseudoTerminal::releasePort() {}

std::size_t PseudoTerminal::writeBoxSide(const std::vector<std::uint8_t>&, int) {
    return 0;
}

std::vector<std::uint8_t> PseudoTerminal::readBoxSide(std::size_t, int) {
    return {};
}

std::intptr_t PseudoTerminal::boxSideHandle() const {
    return -1;
}

std::intptr_t PseudoTerminal::portHandle() const {
    return -1;
}

void PseudoTerminal::close() {}

}  // namespace vx20::platform
