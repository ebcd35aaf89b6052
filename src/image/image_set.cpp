/*
 * Turns a chosen path into the five partition file names and writes them as an index file. The
 * path is first bounded in bytes and in characters; each name is then the path with its last three
 * characters swapped for a suffix, written one per line in partitionTable order.
 */
#include "image/image_set.h"

#include <cstring>

#include "image/path_text.h"

namespace vx20 {

namespace {
constexpr std::size_t suffixLength = 3;  // "ur1" .. "ur5"
}  // namespace

bool isImageSetPath(const char* path) {
    // Counts no further than a path buffer can hold.
    std::size_t bytes = 0;
    // A path that reaches pathBufferSize (1037) bytes without a terminator is refused before its
    // characters are counted.
    while (bytes < pathBufferSize && path[bytes] != '\0') {
        ++bytes;
    }
    if (bytes >= pathBufferSize) {
        return false;
    }
    const std::size_t characters = characterCount(path, bytes);
    return characters >= shortestPath && characters <= longestPath;
}

bool partitionFileName(const char* path, Partition partition, PathBuffer& name) {
    name.fill('\0');
    if (!isImageSetPath(path)) {
        return false;
    }
    // Example: "set.urt" has 7 characters, so the stem is its first 4 bytes and the suffix "ur1"
    // gives "set.ur1"; the zero fill above terminates the name.
    const std::size_t stemLength = offsetOfLastCharacters(path, std::strlen(path), suffixLength);
    std::memcpy(name.data(), path, stemLength);
    std::memcpy(name.data() + stemLength, partitionInfo(partition).suffix, suffixLength);
    return true;
}

IndexProblem writeImageSetIndex(OutputFile& file, const char* path) {
    if (!isImageSetPath(path)) {
        return IndexProblem::BadPath;
    }
    if (!file.create(path)) {
        return IndexProblem::NotCreated;
    }
    // One line: the partition file name and a line feed.
    std::array<char, pathBufferSize + 1> line{};
    for (const PartitionInfo& info : partitionTable) {
        PathBuffer name;
        // The path passed isImageSetPath above, so the result needs no test. The line gets no
        // terminator; its length is passed to the write instead.
        partitionFileName(path, info.partition, name);
        const std::size_t nameLength = std::strlen(name.data());
        std::memcpy(line.data(), name.data(), nameLength);
        line[nameLength] = '\n';
        switch (
            writeWhole(file, reinterpret_cast<const std::uint8_t*>(line.data()), nameLength + 1)) {
            case WriteProblem::None:
                break;
            case WriteProblem::Failed:
                return IndexProblem::WriteFailed;
            case WriteProblem::WrongByteCount:
                return IndexProblem::WrongByteCount;
        }
    }
    return IndexProblem::None;
}

}  // namespace vx20
