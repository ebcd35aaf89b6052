#pragma once
// Small helpers for the command-line tests: a captured stdio stream and frame builders
// for image sets and .urt files.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/frame.h"

namespace vx20::cli::test {

using Bytes = std::vector<std::uint8_t>;

// A FILE* whose text can be read back.
class CapturedFile {
  public:
    CapturedFile() : file_(std::tmpfile()) {}
    ~CapturedFile() { std::fclose(file_); }
    CapturedFile(const CapturedFile&) = delete;
    CapturedFile& operator=(const CapturedFile&) = delete;
    std::FILE* get() const { return file_; }
    std::string text() const {
        std::fflush(file_);
        std::rewind(file_);
        std::string all;
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file_)) > 0) {
            all.append(chunk, got);
        }
        std::fseek(file_, 0, SEEK_END);
        return all;
    }

  private:
    std::FILE* file_;
};

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

// A frame around `data`: STX, a free byte, the 12-bit length, the data, the sum, ETX.
inline Bytes makeFrame(const Bytes& data) {
    Bytes frame{STX, 0x00, static_cast<std::uint8_t>((data.size() >> 8) & 0x0F),
                static_cast<std::uint8_t>(data.size() & 0xFF)};
    frame.insert(frame.end(), data.begin(), data.end());
    std::uint32_t sum = 0;
    for (std::uint8_t b : data) {
        sum += b;
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        frame.push_back(static_cast<std::uint8_t>(sum >> shift));
    }
    frame.push_back(ETX);
    return frame;
}

// A header frame with the offset byte 9, so that its count byte lies at frame offset 44.
inline Bytes makeHeader(std::uint8_t countByte) {
    Bytes data(60, 0x11);
    data[8] = 9;           // frame offset 12: V
    data[40] = countByte;  // frame offset V + 35 = 44: K
    return makeFrame(data);
}

// A partition file holding only a header that announces no data packets: the smallest
// file an upload accepts, as text for TempDir::write.
inline std::string headerOnlyPartition() {
    const Bytes header = makeHeader(0);
    return std::string(header.begin(), header.end());
}

// A full data packet (2069 bytes) whose data field is filled from `seed`.
inline Bytes makeDataFrame(std::uint8_t seed, std::size_t dataLength = fullPacketLengthField) {
    Bytes data(dataLength);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return makeFrame(data);
}

inline void append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace vx20::cli::test
