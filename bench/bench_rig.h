#pragma once
// How the benchmark's runs use the shared rig: every box (the emulated one and the floor's)
// begins the same way, and every program under test runs as a child measured the same way.

#include <string>
#include <vector>

#include "box/box_session.h"
#include "platform/child_process.h"

namespace vx20::bench {

// The box stands for hardware: it begins as soon as the PC program has opened the port
// (looked at often, so that its start adds next to nothing to the PC's elapsed time) and
// plays with timing as exact as the system allows.
box::BoxStart boxStart();

// Runs `argv` in `directory`, its output and errors into `logPath`, until it ends: its
// exit status (-1 when it did not start or a signal ended it), wall time and processor time.
platform::ChildEnding runChild(const std::vector<std::string>& argv, const std::string& directory,
                               const std::string& logPath);

}  // namespace vx20::bench
