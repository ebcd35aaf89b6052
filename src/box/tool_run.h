#pragma once
// The vx20-box tool's work once its command line is read: set up the line (a new
// pseudo-terminal, or a serial device), play the box for one transfer or, when serving, one
// after another, and tell the user what happened.

#include <atomic>
#include <optional>
#include <string>

#include "box/box_image.h"
#include "box/box_receiver.h"
#include "box/box_sender.h"

namespace vx20::box {

enum class ToolMode {
    Send,      // the PC downloads
    Receive,   // the PC uploads
    Generate,  // only write the generated image to --out
};

struct ToolOptions {
    ToolMode mode = ToolMode::Send;
    std::string device;    // a serial device to use instead of a pseudo-terminal
    int baud = 115200;     // the device's speed
    std::string linkPath;  // a fixed symbolic link to the pseudo-terminal's slave
    bool serve = false;    // play the box again after each transfer
    // send
    std::string imagePath;  // an image set's index file to hand out; empty: generate
    ImageRecipe recipe;
    SenderConfig sender;
    // receive
    std::string outDir;
    std::string outName = "box";  // DIR/box.dat and .ur1..ur5, or DIR/box.urt
    int urtPartition = -1;        // generate: >= 0 also writes this partition as DIR/NAME.urt
    ReceiverConfig receiver;
};

// Returns the process exit status: 0 when every transfer completed, 1 otherwise, 130 when
// interrupted before anything was done.
int runTool(ToolOptions options, const std::atomic<bool>& stop);

}  // namespace vx20::box
