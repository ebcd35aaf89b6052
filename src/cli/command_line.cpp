/*
 * Turns the argument vector into an Invocation with CLI11, then runs the chosen subcommand.
 * parseCommandLine declares four subcommands whose options write into locals or straight into the
 * Invocation, and lets CLI11 print help, version and its own errors. It then copies only the
 * options actually given, so that unset ones stay empty and fall back to the defaults named in the
 * help. checkInvocation follows with the path and --only checks that CLI11 cannot express.
 * runCommandLine dispatches on the command only when parsing set no exit status.
 */
#include "cli/command_line.h"
#include "cli/output.h"

#include <CLI/CLI.hpp>

#include <sstream>

#include "cli/inspect.h"
#include "cli/ports.h"
#include "cli/transfer_command.h"
#include "format/frame.h"
#include "image/path_text.h"
#include "platform/platform.h"
#include "transfer/upload.h"

namespace vx20::cli {

namespace {

constexpr const char* programName = "vx20";      // the name usage and help messages give
// The limit is counted in characters, so "a.d" passes and "ab" is refused.
constexpr std::size_t shortestImageSetPath = 3;  // the stem is the path less 3 characters

// The path's length as its limit counts it: characters, not bytes.
std::size_t pathLength(const std::string& path) {
    return characterCount(path.data(), path.size());
}

// Longer than the transfers hold: more characters than a path may have, or (with bytes
// that are not UTF-8 counted one each) more bytes than its buffer holds.
bool pathTooLong(const std::string& path) {
    // The byte test uses >=, so a path of exactly pathBufferSize bytes is already refused, even
    // when its character count is within the limit.
    return path.size() >= pathBufferSize || pathLength(path) > longestPathCharacters;
}

std::string tooLongText() {
    return "FILE is longer than " + std::to_string(longestPathCharacters) + " characters";
}

void writeStream(std::FILE* stream, const std::string& text) {
    put(stream, text);
    std::fflush(stream);
}

std::string partitionNames() {
    std::string names;
    for (const auto& info : partitionTable) {
        // Commas go only between names: a table of names n1, n2, n3 yields "n1,n2,n3".
        names += names.empty() ? "" : ",";
        names += info.cliName;
    }
    return names;
}

// Checks that follow the parse: what CLI11 cannot see alone. Returns the error text.
std::optional<std::string> checkInvocation(Invocation& invocation, bool onlyGiven,
                                           const std::string& onlyList) {
    // The checks run in a fixed order and stop at the first fault, so the user sees one message. A
    // download or upload path that is too long is reported before anything else is looked at.
    const bool transfer =
        invocation.command == Command::Download || invocation.command == Command::Upload;
    if (transfer && pathTooLong(invocation.file)) {
        return tooLongText();
    }
    if (invocation.command == Command::Upload) {
        // The .urt choice is stored here, so the transfer later reads it from the Invocation
        // instead of testing the name again.
        invocation.urt = isUrtPath(invocation.file);
        if (invocation.urt && onlyGiven) {
            // A .urt file is sent whole, so --only is refused for it even when the list itself
            // would parse.
            return "--only does not apply to a .urt file: it is always sent whole";
        }
        if (onlyGiven) {
            auto partitions = parsePartitionList(onlyList);
            if (!partitions) {
                return "--only takes a comma list of " + partitionNames() + "; got \"" + onlyList +
                       "\"";
            }
            invocation.partitions = *partitions;
        }
    }
    // A download always writes an image set, even when its FILE is named like a .urt file. Upload
    // and inspect take the image-set path only for other names, and ports never does.
    const bool imageSet =
        invocation.command == Command::Download ||
        ((invocation.command == Command::Upload || invocation.command == Command::Inspect) &&
         !isUrtPath(invocation.file));
    if (imageSet) {
        // The partition files replace the stem's last 3 characters, so a shorter stem would leave
        // nothing to replace.
        if (pathLength(invocation.file) < shortestImageSetPath) {
            return "FILE needs at least 3 characters: the partition files replace its last 3";
        }
        if (pathTooLong(invocation.file)) {
            return tooLongText();
        }
    }
    return std::nullopt;
}

}  // namespace

std::string fileNamePart(const std::string& path) {
    // Which characters count as separators comes from the platform. The result is the text after
    // the last separator, or the whole path when there is none.
    const std::size_t separator = path.find_last_of(platform::pathSeparators());
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool isUrtPath(const std::string& path) {
    // isUrtName returns an int, and only the value 1 selects a .urt upload.
    return isUrtName(fileNamePart(path).c_str()) == 1;
}

std::optional<std::array<bool, partitionCount>> parsePartitionList(const std::string& list) {
    std::array<bool, partitionCount> chosen{};
    bool any = false;
    std::size_t start = 0;
    // The loop runs with start == size as well, so an empty list, or one that ends in a comma, is
    // looked up as an empty name. Each name between commas must match a table entry, or the whole
    // list is refused.
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) {
            comma = list.size();
        }
        const std::string name = list.substr(start, comma - start);
        bool known = false;
        // The scan does not stop at a match, and a name given twice only sets the same flag again.
        for (std::size_t i = 0; i < partitionTable.size(); ++i) {
            if (name == partitionTable[i].cliName) {
                chosen[i] = true;
                known = true;
            }
        }
        if (!known) {
            return std::nullopt;
        }
        any = true;
        start = comma + 1;
    }
    if (!any) {
        return std::nullopt;
    }
    return chosen;
}

ParseResult parseCommandLine(const std::vector<std::string>& args, Streams streams) {
    ParseResult result;
    Invocation& invocation = result.invocation;

    CLI::App app{"VX20 Box Image Uploader/Downloader: copies a receiver's image over a serial line",
                 programName};
    app.set_version_flag("--version", std::string(programName) + " " + VX20_VERSION);
    // Zero or one subcommand is accepted. When none is given, the help is printed further down.
    app.require_subcommand(0, 1);
    // Built for Windows, CLI11 would take "/data/box.urt" for a "/option"; the subcommands
    // made below inherit this.
    app.allow_windows_style_options(false);

    // download and upload share these variables through addLinkOptions. Which subcommand parsed is
    // therefore checked further down, before they are copied.
    std::string port;
    int baud = 0;
    std::uint32_t packetLength = 0;
    std::string only;
    auto addLinkOptions = [&](CLI::App* sub) {
        sub->add_option("--port", port,
                        std::string("serial port: ") + platform::portNamesHint() +
                            " (default: Port of config.ini, else COM1)");
        sub->add_option("--baud", baud,
                        "line speed (default: BAUD_RATE of config.ini, else 115200)")
            ->check(CLI::Range(1, 4000000));
        sub->add_option("--trace", invocation.tracePath,
                        "write a time-stamped record of every byte on the line to this file");
    };

    CLI::App* download =
        app.add_subcommand("download", "receive the box's image into an image set");
    download->add_option("FILE", invocation.file, "the image set's index file (.dat) to write")
        ->required();
    addLinkOptions(download);
    download
        ->add_option("--packet-length", packetLength,
                     "data bytes per packet the box sends (default: PacketLength of config.ini, "
                     "else 2048)")
        ->check(CLI::Range(std::uint32_t{1}, static_cast<std::uint32_t>(maxPacketLength)));

    CLI::App* upload =
        app.add_subcommand("upload", "send an image set (.dat) or a .urt file to the box");
    upload->add_option("FILE", invocation.file, "the image set's index file, or a .urt file")
        ->required();
    upload->add_option(
        "--only", only,
        "send only these partitions of an image set, a comma list of " + partitionNames());
    addLinkOptions(upload);

    CLI::App* inspect =
        app.add_subcommand("inspect", "check an image set or a .urt file without sending it");
    inspect->add_option("FILE", invocation.file, "the image set's index file, or a .urt file")
        ->required();

    CLI::App* ports = app.add_subcommand("ports", "list this machine's serial ports");
    ports->add_flag("--all", invocation.allPorts,
                    "also list port names with no device behind them, marked \"no UART\"");

    // Which settings file the transfers read is told where it matters.
    const std::string settingsHelp = settingsFileHelp(platform::settingsPlaces());
    for (CLI::App* shown : {&app, download, upload}) {
        shown->footer(settingsHelp);
    }

    // CLI11's vector overload of parse takes the arguments in reverse order, and args[0], the
    // program name, is left out. For example, {"vx20","upload","x.dat"} becomes
    // {"x.dat","upload"}. The empty check keeps rend()-1 from stepping past the start when there
    // are no arguments at all.
    std::vector<std::string> reversed(args.rbegin(), args.rend() - (args.empty() ? 0 : 1));
    std::ostringstream out;
    std::ostringstream err;
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // app.exit writes help and version text to out with code 0, and parse errors to err with a
        // non-zero code. The buffers are then written to the caller's streams.
        const int code = app.exit(error, out, err);
        writeStream(streams.out, out.str());
        writeStream(streams.err, err.str());
        // Every non-zero CLI11 code becomes exit status 2, and help or version ends the run with
        // 0.
        result.exitStatus = code == 0 ? exitOk : exitUsageError;
        return result;
    }

    if (download->parsed()) {
        invocation.command = Command::Download;
    } else if (upload->parsed()) {
        invocation.command = Command::Upload;
    } else if (inspect->parsed()) {
        invocation.command = Command::Inspect;
    } else if (ports->parsed()) {
        invocation.command = Command::Ports;
    } else {
        // With no subcommand, the full help goes to the error stream and the run ends as a usage
        // error.
        writeStream(streams.err, app.help());
        result.exitStatus = exitUsageError;
        return result;
    }
    // This choice only matters for download and upload, because the copy below is guarded by the
    // command.
    CLI::App* chosen = download->parsed() ? download : upload;
    if (invocation.command == Command::Download || invocation.command == Command::Upload) {
        // count() tells a given option from an untouched local, so the Invocation's optional stays
        // empty unless the user typed it.
        if (chosen->count("--port") > 0) {
            invocation.port = port;
        }
        if (chosen->count("--baud") > 0) {
            invocation.baudRate = baud;
        }
    }
    // When download did not parse, count() is 0 and packetLength stays empty.
    if (download->count("--packet-length") > 0) {
        invocation.packetLength = packetLength;
    }
    const bool onlyGiven = upload->count("--only") > 0;
    if (auto problem = checkInvocation(invocation, onlyGiven, only)) {
        writeStream(streams.err, std::string(programName) + ": " + *problem + "\n");
        // The Invocation is still returned, but the exit status makes runCommandLine stop before
        // running anything.
        result.exitStatus = exitUsageError;
    }
    return result;
}

int runCommandLine(const std::vector<std::string>& args, Streams streams) {
    const ParseResult parsed = parseCommandLine(args, streams);
    if (parsed.exitStatus) {
        return *parsed.exitStatus;
    }
    const Invocation& invocation = parsed.invocation;
    switch (invocation.command) {
        case Command::Download:
        case Command::Upload:
            return runTransferCommand(invocation, streams);
        case Command::Inspect:
            return runInspectCommand(invocation.file, streams);
        case Command::Ports:
            return runPortsCommand(streams, invocation.allPorts);
        // Only a parse that set no command could get here, and it ends as a usage error.
        case Command::None:
            break;
    }
    return exitUsageError;
}

}  // namespace vx20::cli
