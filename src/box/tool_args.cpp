/*
 * Turns the vx20-box command line into ToolOptions with CLI11. The value forms are partition names
 * or numbers, PARTITION:PACKET places, five-count lists and partition lists. Small functions parse
 * each form and give nullopt for any malformed text. Each function serves twice: first as a CLI11
 * validator through parsedBy, then, once parsing has passed, to convert the stored text. This is
 * why the later dereferences of their results go unchecked. One lambda adds the options that send
 * and receive share, and values both sides need are copied into the sender and the receiver after
 * parsing.
 */
#include "box/tool_args.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <vector>

namespace vx20::box {

namespace {

// Accepts only text that is entirely a decimal long. "12" gives 12, while "12x", " 12" and "" give
// nothing: ptr must reach end, and empty text is rejected explicitly.
std::optional<long> parseNumber(const std::string& text) {
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// Always yields at least one part and keeps empty parts. "" gives one empty part, and "1,,2" gives
// "1", "", "2". When no comma is left, find returns npos and substr takes the rest of the text.
std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) {
            return parts;
        }
        start = comma + 1;
    }
}

// A CLI11 check that a text parses with one of the tool's value parsers.
template <typename Parse>
CLI::Validator parsedBy(Parse parse, const std::string& what) {
    return CLI::Validator(
        [parse, what](std::string& text) {
            // CLI11 takes an empty string as a pass; any other text becomes the error message
            // shown to the user.
            return parse(text) ? std::string() : "not " + what + ": " + text;
        },
        "");
}

// An empty text leaves `ref` at its default. Otherwise the dereference relies on the validator
// having already accepted this same text.
void setRef(PacketRef& ref, const std::string& text) {
    if (!text.empty()) {
        ref = *parsePacketRef(text);
    }
}

}  // namespace

std::optional<int> parsePartitionName(const std::string& text) {
    // Command-line names are tried first, then a 1-based number. "3" gives index 2, and numbers
    // outside 1..partitionCount give nothing.
    for (std::size_t i = 0; i < partitionTable.size(); ++i) {
        if (text == partitionTable[i].cliName) {
            return static_cast<int>(i);
        }
    }
    const auto number = parseNumber(text);
    if (number && *number >= 1 && *number <= partitionCount) {
        return static_cast<int>(*number - 1);
    }
    return std::nullopt;
}

std::optional<PacketRef> parsePacketRef(const std::string& text) {
    // Splits at the first colon, so "flash:7" gives the flash partition and packet 7. Text without
    // a colon, a negative packet or a packet above 65535 gives nothing.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    const auto partition = parsePartitionName(text.substr(0, colon));
    const auto packet = parseNumber(text.substr(colon + 1));
    if (!partition || !packet || *packet < 0 || *packet > 65535) {
        return std::nullopt;
    }
    return PacketRef{*partition, static_cast<int>(*packet)};
}

std::optional<std::array<std::uint8_t, partitionCount>> parseCounts(const std::string& text) {
    // Exactly partitionCount parts are required, so a short list or a trailing comma fails. Each
    // part must lie in 0..255 to fit its byte.
    const auto parts = splitCommas(text);
    if (parts.size() != partitionCount) {
        return std::nullopt;
    }
    std::array<std::uint8_t, partitionCount> counts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto value = parseNumber(parts[i]);
        if (!value || *value < 0 || *value > 255) {
            return std::nullopt;
        }
        counts[i] = static_cast<std::uint8_t>(*value);
    }
    return counts;
}

std::optional<std::array<bool, partitionCount>> parsePartitionList(const std::string& text) {
    // A duplicate name only ticks the same entry again. An empty text splits into one empty part,
    // which matches no partition, so it fails.
    std::array<bool, partitionCount> ticked{};
    for (const auto& part : splitCommas(text)) {
        const auto index = parsePartitionName(part);
        if (!index) {
            return std::nullopt;
        }
        ticked[static_cast<std::size_t>(*index)] = true;
    }
    return ticked;
}

std::optional<int> parseToolCommandLine(int argc, const char* const* argv, ToolOptions& options) {
    CLI::App app{"vx20-box: plays the box on a pseudo-terminal for vx20", "vx20-box"};
    app.set_version_flag("--version", std::string("vx20-box ") + VX20_VERSION);
    // Exactly one of send, receive and generate must be given, which the mode choice after parsing
    // relies on.
    app.require_subcommand(1);
    app.footer(
        "PARTITION is 1..5 or flash, channel, resource, eeprom, app; PACKET counts data packets "
        "from 1 (0: the header). Prints the pseudo-terminal to give to vx20 --port; Ctrl-C ends.");
    // These locals hold raw text or values that CLI11 validates. They are converted into options
    // only after a successful parse.
    int pace = 0;
    std::string counts;
    std::string badSum, silentAfter, noStx, nakOnce, endEarly, partitions;

    // Both send and receive bind the same option fields. Only the subcommand actually given writes
    // into them.
    const auto common = [&](CLI::App* sub) {
        sub->add_option("--device", options.device,
                        "use this serial device (a null-modem cable to the PC) instead of a "
                        "new pseudo-terminal");
        sub->add_option("--baud", options.baud, "speed of --device")->capture_default_str();
        sub->add_option("--link", options.linkPath,
                        "also name the pseudo-terminal by this symbolic link (removed at the end)");
        sub->add_option("--pace", pace, "carry bytes both ways no faster than this baud rate would")
            ->check(CLI::PositiveNumber);
        sub->add_flag("--serve", options.serve, "play the box again after each transfer");
        sub->add_option("--timeout", options.sender.peerTimeoutMs,
                        "ms to wait for the PC's next request before giving up")
            ->capture_default_str();
    };
    const auto refOption = [](CLI::App* sub, const char* name, std::string& into,
                              const char* help) {
        sub->add_option(name, into, help)
            ->check(parsedBy(parsePacketRef, "PARTITION:PACKET"))
            ->type_name("PARTITION:PACKET");
    };

    CLI::App* send = app.add_subcommand("send", "be a box being downloaded (Box to PC)");
    common(send);
    send->add_option("--image", options.imagePath,
                     "hand out this image set (its .dat index file) instead of a generated one")
        ->check(CLI::ExistingFile);
    send->add_option("--counts", counts, "count bytes of the five headers (16 packets each)")
        ->check(parsedBy(parseCounts, "five counts 0..255"))
        ->type_name("K1,K2,K3,K4,K5");
    send->add_option("--packet-length", options.recipe.packetLength,
                     "PacketLength: full data packets carry this + 12 bytes")
        ->capture_default_str();
    send->add_option("--seed", options.recipe.seed, "seed of the generated content")
        ->capture_default_str();
    // Read into an int so CLI::Range(0, 255) can check it, then narrowed to a byte after parsing.
    // Its starting value comes from the recipe, so capture_default_str shows the real default.
    int offsetByte = options.recipe.offsetByte;
    send->add_option("--offset-byte", offsetByte,
                     "header byte 12; the count byte lies at offset this + 35")
        ->check(CLI::Range(0, 255))
        ->capture_default_str();
    send->add_option("--short-last", options.recipe.shortLastLength,
                     "data length of each partition's last packet (0: full)");
    send->add_option("--noise", options.sender.faults.noiseBeforeHeader,
                     "bytes of line noise before every header");
    refOption(send, "--bad-sum", badSum, "send this packet with a wrong sum the first time");
    refOption(send, "--silent-after", silentAfter,
              "fall silent after this packet until the PC gives up");
    refOption(send, "--no-stx", noStx,
              "answer the request for this packet without STX (ends the transfer)");
    send->add_option("--announce-timeout", options.sender.announceTimeoutMs,
                     "ms to announce before giving up (0: until interrupted)");

    CLI::App* receive = app.add_subcommand("receive", "be a box being uploaded (PC to box)");
    common(receive);
    receive->add_option("--out", options.outDir, "directory for what the box accepts")->required();
    receive->add_option("--name", options.outName, "file name stem in --out")
        ->capture_default_str();
    receive->add_option("--urt-count", options.receiver.urtCount,
                        "a .urt upload of this many data packets (stored as NAME.urt)");
    receive
        ->add_option("--partitions", partitions,
                     "the partitions the PC sends, as ticked there (default: all)")
        ->check(parsedBy(parsePartitionList, "a list of partitions"));
    receive->add_option("--ignore-etb", options.receiver.faults.ignoreEtbs,
                        "leave the first ETBs unanswered");
    refOption(receive, "--nak-once", nakOnce, "reject this packet once, sound or not");
    refOption(receive, "--end-early", endEarly,
              "after this packet send another byte instead of ENQ and ask no more");
    receive->add_flag("--silent", options.receiver.faults.silent, "never answer");
    receive->add_option("--call-timeout", options.receiver.callTimeoutMs,
                        "ms to wait for the PC's first ETB (0: until interrupted)");

    CLI::App* generate =
        app.add_subcommand("generate", "write a generated image set (and a .urt) and end");
    generate->add_option("--out", options.outDir, "directory to write into")->required();
    generate->add_option("--name", options.outName, "file name stem in --out")
        ->capture_default_str();
    generate->add_option("--counts", counts, "count bytes of the five headers (16 packets each)")
        ->check(parsedBy(parseCounts, "five counts 0..255"))
        ->type_name("K1,K2,K3,K4,K5");
    generate->add_option("--seed", options.recipe.seed, "seed of the generated content")
        ->capture_default_str();
    generate->add_option("--short-last", options.recipe.shortLastLength,
                         "data length of each partition's last packet (0: full)");
    std::string urtPartition;
    generate->add_option("--urt", urtPartition, "also write this partition as NAME.urt")
        ->check(parsedBy(parsePartitionName, "a partition"));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help, the version or the error message and returns the matching exit
        // status.
        return app.exit(error);
    }

    // Since exactly one subcommand is required, neither send nor receive having been parsed means
    // generate.
    options.mode = send->parsed()      ? ToolMode::Send
                   : receive->parsed() ? ToolMode::Receive
                                       : ToolMode::Generate;
    if (!urtPartition.empty()) {
        options.urtPartition = *parsePartitionName(urtPartition);
    }
    // A tool waits for a person: announce and wait for the call until interrupted by default.
    if (send->count("--announce-timeout") == 0) {
        options.sender.announceTimeoutMs = 0;
    }
    if (receive->count("--call-timeout") == 0) {
        options.receiver.callTimeoutMs = 0;
    }
    // --timeout binds only to the sender's field for both subcommands, so the receiver takes its
    // value from there.
    options.receiver.peerTimeoutMs = options.sender.peerTimeoutMs;
    options.recipe.offsetByte = static_cast<std::uint8_t>(offsetByte);
    // Both directions get the same pace; it stays 0 when --pace is absent.
    options.sender.line.paceBaud = pace;
    options.receiver.line.paceBaud = pace;
    // Empty text means the option was absent, since a validated list is never empty. The recipe
    // then keeps its default counts.
    if (!counts.empty()) {
        options.recipe.counts = *parseCounts(counts);
    }
    if (!partitions.empty()) {
        options.receiver.partitions = *parsePartitionList(partitions);
    }
    // Each fault place given on the command line replaces its default; absent ones stay as they
    // are.
    setRef(options.sender.faults.badSum, badSum);
    setRef(options.sender.faults.silentAfter, silentAfter);
    setRef(options.sender.faults.noStx, noStx);
    setRef(options.receiver.faults.nakOnce, nakOnce);
    setRef(options.receiver.faults.endEarlyAfter, endEarly);
    return std::nullopt;
}

}  // namespace vx20::box
