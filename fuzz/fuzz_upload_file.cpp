// An upload's reading of a partition file or a .urt file of any content: the header the
// upload takes from the file, then the sending of the partition to a box whose answers
// come from the input, or one frame read straight from the file.
//
// Input: a mode byte (bit 0: .urt file; bit 1: read one frame only; bits 2-4: partition),
// for the one-frame mode a 2-byte length and a skip byte, else the number of box answers
// and the answers (each a byte; low 3 bits: 0 silence, 1 ENQ, 2 NAK, 3 ACK, 4 a failed
// read, 5 ENQ then NAK, 6 NAK then ENQ, 7 the byte itself); the rest is the file.

#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

#include "format/urt_layout.h"
#include "fuzz_support.h"
#include "image/inspection.h"
#include "image/partition_header.h"
#include "image/stdio_files.h"
#include "protocol/packet_sender.h"
#include "support/frame_builder.h"
#include "support/temp_dir.h"

using namespace vx20;
using namespace vx20::fuzz;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A box that keeps the PC waiting for ever (no ENQ at the start, or an ENQ and then
// silence while the file announces 2^31 packets) is legitimate on the line; the fake link
// ends such a wait after this many reads.
constexpr std::size_t readsAllowed = 200;

void answer(test::FakeSerialLink& link, std::uint8_t step) {
    switch (step % 8) {
        case 0:
            break;
        case 1:
            link.arrive(ENQ);
            break;
        case 2:
            link.arrive(NAK);
            break;
        case 3:
            link.arrive(ACK);
            break;
        case 4:
            link.failReadsAfter(0);
            break;
        case 5:
            link.arrive({ENQ, NAK});
            break;
        case 6:
            link.arrive({NAK, ENQ});
            break;
        default:
            link.arrive(step);
            break;
    }
}

const test::TempDir& scratch() {
    static const test::TempDir dir;
    return dir;
}

// The header frame goes out first, and again wherever NAKs have stepped the sender back
// to it; every other write is a full data packet.
void checkWrites(const test::FakeSerialLink& link, std::size_t headerSize) {
    for (const auto& write : link.writes()) {
        const std::size_t size = write.bytes.size();
        expect(size == headerSize || size == fullPacketSize,
               "every frame goes out as the header or as a 2069-byte data packet");
    }
}

// What a box that asks for every packet receives from a file that `vx20 inspect` calls
// sound: the file's frames from the header on, byte for byte, the last one padded to a
// full packet with 0xFF.
void checkSoundFileGoesOutWhole(const test::FakeSerialLink& link, const std::uint8_t* content,
                                std::size_t size, std::size_t base) {
    const Bytes& sent = link.written();
    const std::size_t frames = size - base;
    expect(sent.size() >= frames, "a sound file goes out whole");
    for (std::size_t i = 0; i < sent.size(); ++i) {
        expect(sent[i] == (i < frames ? content[base + i] : 0xFF),
               "a sound file goes out byte for byte");
    }
}

bool asksForEverything(const std::deque<std::uint8_t>& steps) {
    for (std::uint8_t step : steps) {
        if (step % 8 != 1) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputReader in(data, size);
    FuzzContext fuzz;
    const std::uint8_t mode = in.byte();
    const bool urt = (mode & 1) != 0;
    const bool oneFrame = (mode & 2) != 0;
    const Partition partition = partitionFrom(static_cast<std::uint8_t>(mode >> 2));
    std::size_t frameLength = 0;
    std::size_t skip = 0;
    std::deque<std::uint8_t> steps;
    if (oneFrame) {
        frameLength = in.u16();
        skip = in.byte();
    } else {
        std::size_t got = 0;
        const std::uint8_t* script = in.bytes(in.byte(), got);
        steps.assign(script, script + got);
    }
    std::size_t fileSize = 0;
    const std::uint8_t* content = in.rest(fileSize);
    const std::string path = scratch().file(urt ? "fuzz.urt" : "fuzz.ur1");
    test::frames::writeBytes(path, Bytes(content, content + fileSize));

    StdioUploadFile file;
    expect(file.open(path.c_str()), "the scratch file opens");
    PacketSender sender(fuzz.line, file);
    if (oneFrame) {
        sender.readPacketFromFile(frameLength, skip);
        return 0;
    }

    const HeaderReading reading = readPartitionHeader(file, urt, partition);
    if (reading.problem != HeaderProblem::None) {
        expect(reading.problem != HeaderProblem::FileTooShort || reading.value <= fileSize,
               "a file too short says how long it is");
        return 0;
    }
    const PartitionHeader& header = reading.header;
    expect(header.length + frameOverhead <= packetBufferSize, "the header fits a buffer");

    const std::size_t base = urt ? urtHeaderAt : 0;
    std::optional<std::uint32_t> total;
    if (urt) {
        total = urtPacketCount(content);
    }
    const bool sound = inspectStream(content, fileSize, base, partition, total).sound();
    const bool boxAsksForEverything = !steps.empty() && asksForEverything(steps);

    fuzz.link.readLimit = readsAllowed;
    if (!steps.empty()) {
        answer(fuzz.link, steps.front());
        steps.pop_front();
    }
    fuzz.link.onWrite = [&steps](test::FakeSerialLink& link, const Bytes&) {
        if (!steps.empty()) {
            answer(link, steps.front());
            steps.pop_front();
        }
    };
    try {
        const PartitionResult result =
            sender.sendPartition(header.count, header.length, base, fuzz.progress);
        expect(result.stopped() == (result.failure != PartitionFailure::None),
               "a partition stops exactly when it names why");
        if (sound && boxAsksForEverything) {
            checkSoundFileGoesOutWhole(fuzz.link, content, fileSize, base);
        }
    } catch (const std::runtime_error&) {
        // The box kept the PC waiting; the waits it used are bounded by the reads allowed.
        expect(fuzz.link.reads().size() >= readsAllowed, "only the read limit ends a run early");
    }
    checkWrites(fuzz.link, header.length + frameOverhead);
    return 0;
}
