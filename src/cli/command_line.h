#pragma once
// The command line of vx20: its subcommands and options, parsed into one record, and the
// entry point that runs it. Usage errors end with exit status 2.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "format/partition.h"

namespace vx20::cli {

// Exit statuses of vx20.
inline constexpr int exitOk = 0;  // the command did what it was asked
// The transfer failed, timed out, was cancelled or lost packets.
inline constexpr int exitFailed = 1;
inline constexpr int exitUsageError = 2;  // the command line itself was wrong

enum class Command { None, Download, Upload, Inspect, Ports };

struct Invocation {
    Command command = Command::None;
    std::string file;
    std::optional<std::string> port;
    std::optional<int> baudRate;
    std::optional<std::uint32_t> packetLength;
    std::string tracePath;  // empty: no trace
    // Upload only: which partitions to send (all unless --only names some); and whether
    // the file is a .urt stream rather than an image set.
    std::array<bool, partitionCount> partitions{true, true, true, true, true};
    bool urt = false;
    // Ports only: list every serial port name, those with nothing behind them too.
    bool allPorts = false;
};

// Where the command line writes: normally stdout and stderr.
struct Streams {
    std::FILE* out;
    std::FILE* err;
};

struct ParseResult {
    Invocation invocation;
    std::optional<int> exitStatus;  // set when parsing already ended the run (help, error)
};

// Parses `args` (args[0] is the program name). Help and version go to `out`, usage errors
// to `err`.
ParseResult parseCommandLine(const std::vector<std::string>& args, Streams streams);

// The file-name part of a path: what follows the last folder separator ('/', and on
// Windows the backslash too, so that "D:\v1.urt\box" is no .urt file).
std::string fileNamePart(const std::string& path);

// 1 when `path`'s file-name part selects the .urt upload.
bool isUrtPath(const std::string& path);

// Parses a comma list of partition names (the table's cliName). Nothing for an empty list
// or an unknown name.
std::optional<std::array<bool, partitionCount>> parsePartitionList(const std::string& list);

// Parses and runs a whole command line; returns the exit status.
int runCommandLine(const std::vector<std::string>& args, Streams streams);

}  // namespace vx20::cli
