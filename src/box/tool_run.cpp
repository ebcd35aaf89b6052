/*
 * Carries out a parsed vx20-box command. generate writes files and returns. send and receive first
 * build or load what they need, then set up a pseudo-terminal through BoxSession or a real device.
 * They then loop: wait for the PC to open the port, run one BoxSender or BoxReceiver with the
 * shared stop flag, report and store, and, when serving again, wait for the PC to close the port.
 * The exit status is that of the last transfer, or 130 when stopped before any transfer ran.
 */
#include "box/tool_run.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "box/box_session.h"
#include "platform/platform.h"

namespace vx20::box {

namespace {

constexpr int interruptedStatus = 130;  // the shell's status for a program ended by SIGINT

void say(const std::string& text) {
    std::cout << text << std::endl;
}

// A negative delivered count marks a partition never sent. Any other count is shown against the
// image's data packet count, with the packets sent again.
void reportSend(const BoxImage& image, const SendRecord& record) {
    for (std::size_t p = 0; p < partitionTable.size(); ++p) {
        say(std::string("  ") + partitionTable[p].labelText + ": " +
            (record.delivered[p] < 0
                 ? std::string("not sent")
                 : std::to_string(record.delivered[p]) + " of " +
                       std::to_string(image.partitions[p].dataFrameCount()) + " data packets, " +
                       std::to_string(record.resent[p]) + " sent again"));
    }
    say(record.completed ? "box: download served" : "box: download not completed: " + record.error);
}

// Stores nothing and gives false when neither a partition nor the URT stream arrived. In URT mode
// (urtCount >= 0) only the stream is written; otherwise every partition goes into one image set.
bool storeReceived(const ToolOptions& options, const ReceiveRecord& record) {
    std::error_code ec;
    // Passing ec keeps create_directories from throwing; a directory that cannot be made shows up
    // as a failed write below.
    std::filesystem::create_directories(options.outDir, ec);
    const std::string stem = (std::filesystem::path(options.outDir) / options.outName).string();
    std::string error;
    const bool urt = options.receiver.urtCount >= 0;
    bool anything = record.urt.received;
    for (const auto& part : record.partitions) {
        anything = anything || part.received;
    }
    if (!anything) {
        say("box: nothing received, nothing stored");
        return false;
    }
    bool stored = false;
    if (urt) {
        stored = !record.urt.received || writeUrtFile(record.urt.image, stem + ".urt", error);
    } else {
        BoxImage image;
        for (std::size_t p = 0; p < partitionTable.size(); ++p) {
            image.partitions[p] = record.partitions[p].image;
        }
        stored = writeImageSet(image, stem + ".dat", error);
    }
    if (!stored) {
        say("box: " + error);
        return false;
    }
    say(std::string("box: stored in ") + stem + (urt ? ".urt" : ".dat"));
    return true;
}

void reportReceive(const ToolOptions& options, const ReceiveRecord& record) {
    const auto line = [](const char* name, const ReceivedPartition& part) {
        say(std::string("  ") + name + ": " +
            (part.received ? std::to_string(part.image.dataFrameCount()) + " of " +
                                 std::to_string(part.announced) + " data packets, " +
                                 std::to_string(part.rejected) + " rejected"
                           : std::string("not received")));
    };
    if (options.receiver.urtCount >= 0) {
        line("URT stream", record.urt);
    } else {
        for (std::size_t p = 0; p < partitionTable.size(); ++p) {
            line(partitionTable[p].labelText, record.partitions[p]);
        }
    }
    say(record.allSumsHeld() ? "box: every packet's sum held"
                             : "box: some packets came with a wrong sum or end byte");
    say(record.completed ? "box: upload received" : "box: upload not completed: " + record.error);
}

int generateFiles(const ToolOptions& options) {
    std::string error;
    const auto image = generateImage(options.recipe, error);
    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
    const std::string stem = (std::filesystem::path(options.outDir) / options.outName).string();
    // Failing generation, a failing image write or a failing URT write reports the shared error
    // text and gives 1. The .urt is written only after the .dat succeeded.
    if (!image || !writeImageSet(*image, stem + ".dat", error) ||
        (options.urtPartition >= 0 &&
         !writeUrtFile(image->partitions[static_cast<std::size_t>(options.urtPartition)],
                       stem + ".urt", error))) {
        say("vx20-box: " + error);
        return 1;
    }
    say("vx20-box: wrote " + stem + ".dat" +
        (options.urtPartition >= 0 ? " and " + stem + ".urt" : ""));
    return 0;
}

}  // namespace

int runTool(ToolOptions options, const std::atomic<bool>& stop) {
    // Sender and receiver log through say, so their messages reach stdout in order with the tool's
    // own.
    options.sender.log = say;
    options.receiver.log = say;
    if (options.mode == ToolMode::Generate) {
        return generateFiles(options);
    }
    const bool sending = options.mode == ToolMode::Send;
    std::optional<BoxImage> image;
    if (sending) {
        std::string error;
        image = options.imagePath.empty() ? generateImage(options.recipe, error)
                                          : loadImageSet(options.imagePath, error);
        if (!image) {
            say("vx20-box: " + error);
            return 1;
        }
    }

    // The box side of a pseudo-terminal, or a real serial port. The tool keeps no handle on
    // the port side of its own, so it sees the PC program come and go.
    BoxSession session;
    platform::PseudoTerminal& pty = session.pty();
    std::unique_ptr<SerialLink> device;
    SerialLink* link = nullptr;
    if (options.device.empty()) {
        std::string error;
        if (!session.open(BoxSession::PortHold::Released, error) ||
            (!options.linkPath.empty() && !pty.addName(options.linkPath, error))) {
            say("vx20-box: " + error);
            return 1;
        }
        say("vx20-box: the box is on " + pty.portName() +
            (options.linkPath.empty() ? "" : " (linked as " + options.linkPath + ")") +
            "; give it to vx20 --port");
        // The link points into session, which lives until the function returns.
        link = &session.boxSide();
    } else {
        device = platform::makeSerialLink();
        link = device.get();
        if (link->open(options.device, options.baud) != OpenStatus::Ok) {
            say("vx20-box: cannot open " + options.device + ": " + link->lastErrorText());
            return 1;
        }
        say("vx20-box: the box is on " + options.device);
        if (const std::optional<int> own = link->ownSpeed()) {
            say("vx20-box: " + options.device + ": " + ownSpeedText(*own, options.baud));
        }
    }

    // Stays 130 when the first wait for the PC is ended by the stop flag, since no transfer ran.
    int status = interruptedStatus;
    do {
        if (options.device.empty()) {
            say("vx20-box: waiting for the PC to open the port");
            // Gives false only once stop is set, which ends the loop without a transfer.
            if (!pty.waitForPeer(true, stop)) {
                break;
            }
        }
        bool completed = false;
        if (sending) {
            say("vx20-box: sending; start the download on the PC");
            const SendRecord record = BoxSender(*image, options.sender).run(*link, &stop);
            reportSend(*image, record);
            completed = record.completed;
        } else {
            say("vx20-box: receiving; start the upload on the PC");
            const ReceiveRecord record = BoxReceiver(options.receiver).run(*link, &stop);
            reportReceive(options, record);
            // storeReceived runs first, so a partial upload is still written. Success needs both
            // something stored and a completed receiver.
            completed = storeReceived(options, record) && record.completed;
        }
        status = completed ? 0 : 1;
        // A device has no open or close to watch, so serving on it goes straight into the next
        // transfer.
        if (options.serve && options.device.empty()) {
            say("vx20-box: waiting for the PC to close the port");
            pty.waitForPeer(false, stop);
        }
    } while (options.serve && !stop.load());
    link->close();
    pty.close();
    return status;
}

}  // namespace vx20::box
