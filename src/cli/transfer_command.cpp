#include "cli/transfer_command.h"
#include "cli/output.h"

#include <memory>
#include <optional>
#include <vector>

#include "cli/download_summary.h"
#include "cli/inspect.h"
#include "cli/port_notes.h"
#include "cli/terminal_window.h"
#include "image/image_set.h"
#include "image/upload_file.h"
#include "platform/interrupt.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#include "port/interruptible_link.h"
#include "port/tracing_serial_link.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_context.h"
#include "transfer/transfer_outcome.h"

namespace vx20::cli {

namespace {

constexpr std::size_t longestPacketLengthText = 16;  // PacketLength is a short number

// The files an upload will send must open before the box is called: an upload that stops
// at a missing or read-only file has already rewritten the partitions before it.
std::optional<std::string> unreadableUploadFile(const Invocation& invocation) {
    std::vector<std::string> files;
    if (invocation.urt) {
        files.push_back(invocation.file);
    } else {
        for (std::size_t i = 0; i < partitionTable.size(); ++i) {
            PathBuffer name{};
            if (invocation.partitions[i] &&
                partitionFileName(invocation.file.c_str(), partitionTable[i].partition, name)) {
                files.emplace_back(name.data());
            }
        }
    }
    // Opened as the upload opens them (for reading and writing), so that a read-only file
    // is turned away here too.
    const std::unique_ptr<UploadFile> probe = platform::makeUploadFile();
    for (const std::string& file : files) {
        if (!probe->open(file.c_str())) {
            return "Cannot open " + file + " for sending: " + probe->lastErrorText() +
                   "\nNothing was sent; the box was not called.";
        }
    }
    return std::nullopt;
}

// Every file an upload sends goes through the checks of `vx20 inspect` before the box is
// called: the upload itself finds a short or over-long header, or a file out of step with
// its packets, only when it reaches that file, after the partitions before it were sent.
std::optional<std::string> unsoundUploadFile(const Invocation& invocation,
                                             const UploadVerdict& verdict) {
    if (verdict.sound()) {
        return std::nullopt;
    }
    std::string text = invocation.urt ? "The .urt file cannot be sent as it is:"
                                      : "The image set cannot be sent as it is:";
    for (const StreamReport& file : verdict.files) {
        for (const std::string& problem : problemsOf(file)) {
            text += "\n  " + file.path + ": " + problem;
        }
    }
    text += "\nNothing was sent; the box was not called. vx20 inspect " + invocation.file +
            " tells more.";
    return text;
}

// What the transfer did not say itself: that it was cancelled, or that the box never
// answered (the transfers end that wait without a message; a command that failed must
// still say so). Every other ending has been shown by the transfer.
void reportEnding(const TransferOutcome& outcome, const Settings& settings, TerminalWindow& window,
                  Streams streams) {
    switch (outcome.ending) {
        case TransferEnding::Cancelled:
            print(streams.out, "Cancelled%s\n",
                  platform::CancelOnInterrupt::receivedSignal() != 0 ? " by signal" : "");
            std::fflush(streams.out);
            break;
        case TransferEnding::BoxSilent: {
            const std::string text =
                "Transfer not completed: no answer from the box on " + settings.Port;
            window.showMessage(text.c_str(), "Error", MessageIcon::Error,
                               MessageOwner::StatusDialog);
            break;
        }
        case TransferEnding::Completed:
        case TransferEnding::PacketsLost:
        case TransferEnding::Failed:
            break;
    }
}

}  // namespace

std::string portNameFromFlag(const std::string& flag) {
    return platform::portNameForFlag(flag);
}

TransferSettings transferSettings(const SettingsPlaces& places, const Invocation& invocation) {
    TransferSettings chosen;
    Settings& settings = chosen.settings;
    chosen.load = settings.loadForCommandLine(places, true);
    const bool configFound =
        chosen.load.start == SettingsStart::Loaded || chosen.load.start == SettingsStart::Made;
    if (invocation.port) {
        settings.Port = portNameFromFlag(*invocation.port);
    }
    if (invocation.baudRate) {
        settings.BAUD_RATE = *invocation.baudRate;
    }
    // PacketLength re-read at every partition allocates nothing while the port is open.
    settings.wholeFileReader = platform::readWholeFile;
    if (invocation.packetLength) {
        settings.packetLengthOverride = *invocation.packetLength;
    } else {
        // With PacketLength in the file, the receiver reads it at every partition, as the
        // desktop program does; otherwise the box's usual packet length holds.
        const bool inFile =
            configFound && !settings.readText("PacketLength", "", longestPacketLengthText).empty();
        if (!inFile) {
            settings.packetLengthOverride = defaultPacketLength;
        }
    }
    return chosen;
}

std::string settingsFileHelp(const SettingsPlaces& places) {
    const SettingsFile file = locateSettingsFile(places);
    const std::string inUse = file.origin == SettingsOrigin::Nowhere
                                  ? "no settings file (" + places.whyNoUserFolder + ")"
                                  : file.path;
    return "Settings (Port, BAUD_RATE, PacketLength) come from config.ini in the working\n"
           "directory when there is one, else from this user's own settings file, which the\n"
           "first download or upload makes with the defaults. Started here, vx20 uses\n  " +
           inUse;
}

int runTransferOn(SerialLink& link, Priorities& priorities, Settings& settings,
                  TransferState& state, const Invocation& invocation, Streams streams) {
    // From here on Ctrl-C cancels: during the checks of the files too, which the transfer
    // then ends at its first look at the flag.
    platform::CancelOnInterrupt interrupts(state.cancelRequested);
    state.urtMode = invocation.urt ? 1 : 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> traceFile(nullptr, std::fclose);
    // Says so on the output when the port keeps a speed of its own.
    OwnSpeedNoticeLink noticing(link, streams.out);
    std::unique_ptr<TracingSerialLink> tracing;
    SerialLink* used = &noticing;
    if (!invocation.tracePath.empty()) {
        platform::SystemError traceError;
        traceFile.reset(platform::openFile(invocation.tracePath.c_str(), "w", &traceError));
        if (!traceFile) {
            print(streams.err, "Error: Cannot write the trace file %s\n  %s\n",
                  invocation.tracePath.c_str(), platform::systemErrorText(traceError).c_str());
            return exitFailed;
        }
        tracing = std::make_unique<TracingSerialLink>(noticing, traceFile.get());
        used = tracing.get();
    }

    const bool interactive = platform::isTerminal(streams.out);
    TerminalWindow window(streams.out, streams.err, interactive);
    window.setErrorNote([used, &settings](MessageId shown) {
        return portFailureNote(shown, settings.Port, used->lastErrorText());
    });
    window.setTickedPartitions(invocation.partitions);
    if (invocation.command == Command::Upload) {
        auto problem = unreadableUploadFile(invocation);
        if (!problem) {
            const UploadVerdict verdict = inspectUpload(platformFiles, invocation.file,
                                                        invocation.urt, invocation.partitions);
            problem = unsoundUploadFile(invocation, verdict);
            std::int64_t planned = 0;
            for (const StreamReport& file : verdict.files) {
                planned += file.announced;
            }
            window.setPlannedPackets(planned);
        }
        if (problem) {
            // Printed as it is: the window would take a "\\n" in a path for a line break.
            print(streams.err, "Error: %s\n", problem->c_str());
            std::fflush(streams.err);
            return exitFailed;
        }
    }

    // Files of the platform's own: nothing is allocated while the port is open.
    const platform::TransferFileSet files;
    // No window messages to pump: the signal handler has already set the flag, and the
    // transfer tests it.
    NullMessagePump pump;
    TransferContext context{*used, window, pump, priorities, settings, state};
    const TransferKind kind =
        invocation.command == Command::Download ? TransferKind::Download : TransferKind::Upload;
    const TransferOutcome outcome =
        runTransfer(kind, context, invocation.file.c_str(), files.files());
    window.finishProgress();
    if (invocation.command == Command::Download) {
        printDownloadSummary(outcome, streams.out);
    }
    reportEnding(outcome, settings, window, streams);
    return outcome.completed() ? exitOk : exitFailed;
}

int runTransferCommand(const Invocation& invocation, Streams streams) {
    TransferSettings chosen = transferSettings(platform::settingsPlaces(), invocation);
    const SettingsLoad& load = chosen.load;
    if (load.start == SettingsStart::Unreadable) {
        // Its port and speed may be the ones this box needs: no transfer on guessed values.
        print(streams.err, "Error: Cannot read the settings file %s\n  %s\n", load.path.c_str(),
              load.reason.c_str());
        return exitFailed;
    }
    if (load.start == SettingsStart::NotMade) {
        print(streams.err,
              "Note: Cannot create the settings file %s\n  %s\n  The transfer goes on "
              "with the defaults and the options given.\n",
              load.path.c_str(), load.reason.c_str());
        std::fflush(streams.err);
    }
    Settings& settings = chosen.settings;
    std::unique_ptr<SerialLink> port = platform::makeSerialLink();
    std::unique_ptr<Priorities> priorities = platform::makePriorities();
    TransferState state;
    // Reads end early on a cancel request, so Ctrl-C is seen within a tenth of a second.
    InterruptibleLink interruptible(*port, state.cancelRequested);
    return runTransferOn(interruptible, *priorities, settings, state, invocation, streams);
}

}  // namespace vx20::cli
