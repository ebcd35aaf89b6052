#include "floor_answerer.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "format/frame.h"

namespace vx20::bench {

namespace {

// One full data packet as the PC sends it: STX, a free byte, the length field, data, sum
// and ETX. All data bytes are zero, so the sum field is zero too.
std::array<std::uint8_t, fullPacketSize> floorPacket() {
    std::array<std::uint8_t, fullPacketSize> packet{};
    packet[0] = STX;
    packet[2] = static_cast<std::uint8_t>(fullPacketLengthField >> 8);
    packet[3] = static_cast<std::uint8_t>(fullPacketLengthField & 0xFF);
    packet[fullPacketSize - 1] = ETX;
    return packet;
}

bool readExactly(int fd, std::uint8_t* buffer, std::size_t size) {
    std::size_t have = 0;
    while (have < size) {
        const ssize_t n = ::read(fd, buffer + have, size - have);
        if (n > 0) {
            have += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::write(fd, data + sent, size - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool answerAsFloor(const std::string& portPath, Direction direction, std::size_t packets,
                   std::string& error) {
    const int fd = ::open(portPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = portPath + ": " + std::strerror(errno);
        return false;
    }
    // Raw, and a read returns as soon as one byte is there.
    termios settings{};
    if (tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        settings.c_cc[VMIN] = 1;
        settings.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &settings);
    }
    const std::array<std::uint8_t, fullPacketSize> packet = floorPacket();
    std::array<std::uint8_t, fullPacketSize> buffer{};
    bool ok = true;
    for (std::size_t i = 0; ok && i < packets; ++i) {
        if (direction == Direction::Download) {
            ok = readExactly(fd, buffer.data(), fullPacketSize) && writeAll(fd, &ENQ, 1);
        } else {
            std::uint8_t byte = 0;
            while ((ok = readExactly(fd, &byte, 1)) && byte != ENQ) {
            }
            ok = ok && writeAll(fd, packet.data(), packet.size());
        }
    }
    // The box's closing byte: the last answer has been read before the slave closes.
    std::uint8_t closing = 0;
    ok = ok && readExactly(fd, &closing, 1);
    if (!ok) {
        error = std::string("the line failed: ") + std::strerror(errno);
    }
    ::close(fd);
    return ok;
}

}  // namespace vx20::bench
