// A whole partition of a download against a box whose every answer comes from the input:
// the header, then data replies, silences and failed reads, one per ENQ or NAK.
//
// Input: a partition byte, PacketLength (2 bytes), the write that fails (a byte, 0: none),
// then answers, each a kind byte and what that kind needs:
//   0 silence; 1 the read fails; 2 raw bytes (length byte, bytes); 3 a sound frame around
//   the next n bytes (length byte n); 4 a sound full data packet of PacketLength + 12 data
//   bytes (a seed byte); 5 a sound header (offset byte, count byte); 6 raw bytes that
//   arrive late (delay byte x 10 ms, length byte, bytes); 7 raw bytes of a 2-byte length.

#include <deque>
#include <vector>

#include "fuzz_support.h"
#include "protocol/packet_receiver.h"

using namespace vx20;
using namespace vx20::fuzz;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int headerReadTimeoutMs = 1000;  // what the download leaves in force for the header
constexpr std::uint16_t packetLengthSpan = 3072;  // PacketLength from 0 to beyond the largest
constexpr int delayStepMs = 10;

struct Answer {
    enum Kind { Silence, Failure, Bytes_, Late } kind = Silence;
    Bytes bytes;
    int delayMs = 0;
};

Bytes soundFrame(const std::uint8_t* data, std::size_t length) {
    Bytes frame{STX, 0x00, static_cast<std::uint8_t>((length >> 8) & 0x0F),
                static_cast<std::uint8_t>(length & 0xFF)};
    frame.insert(frame.end(), data, data + length);
    const std::uint32_t sum = frameSum(frame.data(), length);
    for (int shift = 24; shift >= 0; shift -= 8) {
        frame.push_back(static_cast<std::uint8_t>(sum >> shift));
    }
    frame.push_back(ETX);
    return frame;
}

Answer takeAnswer(InputReader& in, std::size_t packetLength) {
    Answer answer;
    std::size_t got = 0;
    switch (in.byte() % 8) {
        case 0:
            break;
        case 1:
            answer.kind = Answer::Failure;
            break;
        case 2: {
            const std::uint8_t* bytes = in.bytes(in.byte(), got);
            answer = {Answer::Bytes_, Bytes(bytes, bytes + got)};
            break;
        }
        case 3: {
            const std::uint8_t* bytes = in.bytes(in.byte(), got);
            answer = {Answer::Bytes_, soundFrame(bytes, got)};
            break;
        }
        case 4: {
            Bytes data(packetLength + 12, in.byte());
            for (std::size_t i = 0; i < data.size(); ++i) {
                data[i] = static_cast<std::uint8_t>(data[i] + i);
            }
            answer = {Answer::Bytes_, soundFrame(data.data(), data.size())};
            break;
        }
        case 5: {
            const std::uint8_t offset = in.byte();
            Bytes data(static_cast<std::size_t>(offset) + 40, 0x00);
            data[8] = offset;
            data[static_cast<std::size_t>(offset) + 31] = in.byte();
            answer = {Answer::Bytes_, soundFrame(data.data(), data.size())};
            break;
        }
        case 6: {
            const int delay = in.byte() * delayStepMs;
            const std::uint8_t* bytes = in.bytes(in.byte(), got);
            answer = {Answer::Late, Bytes(bytes, bytes + got), delay};
            break;
        }
        default: {
            const std::uint8_t* bytes = in.bytes(in.u16() % 4096, got);
            answer = {Answer::Bytes_, Bytes(bytes, bytes + got)};
            break;
        }
    }
    return answer;
}

// A partition file that checks what the receiver stores in it and may fail on purpose.
class CheckingFile final : public OutputFile {
  public:
    std::size_t failAtWrite = 0;  // 1-based; 0: never
    std::size_t writes = 0;

    bool create(const char*) override { return true; }
    WriteResult write(const std::uint8_t* data, std::size_t size) override {
        ++writes;
        expect(size >= frameOverhead && size <= packetBufferSize, "stored frame fits a buffer");
        expect(data[0] == STX && data[size - 1] == ETX, "stored frame runs from STX to ETX");
        const std::size_t length = frameLength(data);
        expect(length + frameOverhead == size, "stored frame is as long as its length field");
        if (writes > 1) {
            expect(frameSum(data, length) == frameSumField(data, length),
                   "stored data frame has a right sum");
        }
        if (writes == failAtWrite) {
            return {0, true};
        }
        return {size, false};
    }
    void close() override {}
    bool remove(const char*) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputReader in(data, size);
    FuzzContext fuzz;
    const Partition partition = partitionFrom(in.byte());
    const std::uint32_t packetLength = in.u16() % packetLengthSpan;
    CheckingFile file;
    file.failAtWrite = in.byte();
    std::deque<Answer> answers;
    const std::size_t answerLength = packetLength <= maxPacketLength ? packetLength : 0;
    while (!in.empty()) {
        answers.push_back(takeAnswer(in, answerLength));
    }
    // Every request is answered by one answer, or by bytes an earlier answer left on the
    // line; each read takes at least one byte or ends the partition.
    std::size_t answerBytes = 0;
    for (const Answer& answer : answers) {
        answerBytes += answer.bytes.size();
    }
    const std::size_t requestsPossible = answers.size() + answerBytes + 1;

    fuzz.settings.packetLengthOverride = packetLength;
    fuzz.link.setTimeouts(headerReadTimeoutMs, 0);
    // Every ENQ or NAK gets the next answer; when they run out the box is silent.
    fuzz.link.onWrite = [&answers](test::FakeSerialLink& link, const Bytes&) {
        if (answers.empty()) {
            return;
        }
        const Answer answer = std::move(answers.front());
        answers.pop_front();
        switch (answer.kind) {
            case Answer::Silence:
                break;
            case Answer::Failure:
                link.failReadsAfter(0);
                break;
            case Answer::Bytes_:
                link.arrive(answer.bytes);
                break;
            case Answer::Late:
                link.arriveAfter(answer.delayMs, answer.bytes);
                break;
        }
    };

    PacketReceiver receiver;
    const PartitionResult result =
        receiver.receivePartition(fuzz.line, fuzz.settings, partition, file, fuzz.progress);
    expect(result.stopped() == (result.failure != PartitionFailure::None),
           "a partition stops exactly when it names why");
    expect(result.failure != PartitionFailure::Cancelled, "nothing cancels here");
    expect(result.transferred >= 0 && result.transferred <= result.announced,
           "no more packets go through than were announced");
    expect(fuzz.link.writes().size() <= requestsPossible, "a silent line ends the partition");
    return 0;
}
