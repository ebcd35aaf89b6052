#include "box/tool_args.h"

#include <charconv>
#include <vector>

namespace vx20::box {

namespace {

std::optional<long> parseNumber(const std::string& text) {
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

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

}  // namespace

std::optional<int> parsePartitionName(const std::string& text) {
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

}  // namespace vx20::box
