/*
 * Carries out the four single-transfer runs against an emulated box on a pseudo-terminal and turns
 * what it sees into RunRow figures. Each run builds a generated image, opens a box::BoxSession and
 * starts the box's side on its thread. It then runs the PC side: the vx20 program as a child for
 * paced runs, or this thread through a counting link stack for unpaced ones. A LineRecorder, set
 * as observer in the box's config, collects byte counts, box pauses and turnarounds. finish must
 * come before the recorder or the session's record is read, since the box's thread writes them.
 */
#include "bench_runs.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "allocation_counter.h"
#include "bench_rig.h"
#include "cli/transfer_command.h"
#include "line_recorder.h"
#include "platform/posix/priorities.h"
#include "platform/posix/serial_port.h"
#include "port/interruptible_link.h"
#include "run_checks.h"

namespace vx20::bench {

namespace {

constexpr int lineBaud = 115200;
// At 115200 baud one byte takes 10/115200 s, about 86.8 us.
constexpr double secondsPerByte = 10.0 / lineBaud;  // 8N1: ten bits a byte
constexpr double headerReadSeconds = 1.0;           // the download's header read lasts its time-out
constexpr double verdictReadSeconds = 1.0;  // the upload's read for the last packet's verdict
// A fixed seed gives each run the same image from one invocation to the next, so figures stay
// comparable.
constexpr std::uint32_t imageSeed = 7;
// Count bytes: 16 data packets per partition (the Eeprom Database's 1 announces 4), and
// 1024 per partition for the large image.
constexpr std::array<std::uint8_t, partitionCount> smallCounts{1, 1, 1, 1, 1};
constexpr std::array<std::uint8_t, partitionCount> largeCounts{64, 64, 64, 64, 64};
constexpr auto boxFinishLimit =
    std::chrono::milliseconds(10000);   // the box ends soon after the PC; never wait longer
constexpr int boxStartLimitMs = 20000;  // the box's wait for the PC's first byte

box::BoxImage makeImage(const std::array<std::uint8_t, partitionCount>& counts) {
    return box::generatedImage({.counts = counts, .seed = imageSeed});
}

// Sums each partition's data frames; the total is the packet count shown in the table.
std::size_t dataPacketsOf(const box::BoxImage& image) {
    std::size_t packets = 0;
    for (const auto& part : image.partitions) {
        packets += part.dataFrameCount();
    }
    return packets;
}

// The config keeps the recorder's address, so the recorder must outlive the box's thread; each run
// declares it before the session and calls finish before reading it. Unpaced runs pass 0 for
// paceBaud.
box::SenderConfig senderConfig(int paceBaud, LineRecorder& recorder) {
    box::SenderConfig config;
    config.line.paceBaud = paceBaud;
    config.line.observer = &recorder;
    config.announceTimeoutMs = boxStartLimitMs;
    return config;
}

box::ReceiverConfig receiverConfig(int paceBaud, LineRecorder& recorder) {
    box::ReceiverConfig config;
    config.line.paceBaud = paceBaud;
    config.line.observer = &recorder;
    config.callTimeoutMs = boxStartLimitMs;
    return config;
}

// Packets per second are set only when the recorder saw at least one cycle, which keeps a zero
// count out of the division.
void addTurnarounds(RunRow& row, const LineRecorder& recorder) {
    addTurnaroundPercentiles(row, recorder);
    if (recorder.cycles() > 0) {
        row.packetsPerSecond = static_cast<double>(recorder.cycles()) / recorder.cycleSeconds();
    }
}

// The bytes each way at the line's speed, plus the waits the protocol fixes and the box's
// own pauses as measured at the box.
double downloadWireSeconds(const box::BoxImage& image, const LineRecorder& recorder) {
    // The header request and the header lie inside the header read's whole time-out.
    std::size_t headerExchange = 0;
    // Each partition's header frame plus one byte, the request for it, come out of the byte total
    // because the header read's full time-out already covers them.
    for (const auto& part : image.partitions) {
        headerExchange += part.frames.front().size() + 1;
    }
    const std::size_t bytes = recorder.bytesWritten() + recorder.bytesRead() - headerExchange;
    // Example: 90000 bytes give 90000 × 86.8 us, about 7.81 s, plus one second per partition and
    // the pauses the box measured.
    return static_cast<double>(bytes) * secondsPerByte + partitionCount * headerReadSeconds +
           recorder.boxPauseSeconds();
}

double uploadWireSeconds(const box::BoxImage& image, const LineRecorder& recorder) {
    // Each partition's last data packet lies inside the read for its verdict, which lasts
    // its whole time-out when the box accepts the packet.
    std::size_t lastPackets = 0;
    // Only a partition with more than one frame has a data packet to take out; a lone frame adds
    // nothing.
    for (const auto& part : image.partitions) {
        lastPackets += part.frames.size() > 1 ? part.frames.back().size() : 0;
    }
    const std::size_t bytes = recorder.bytesWritten() + recorder.bytesRead() - lastPackets;
    return static_cast<double>(bytes) * secondsPerByte + partitionCount * verdictReadSeconds +
           recorder.boxPauseSeconds();
}

// Ratio is elapsed over wire time, e.g. 12 s over 10 s gives 1.2; the CPU share is the child's
// user and system time over its elapsed time, e.g. 0.6 s over 12 s gives 5%.
void addChildFigures(RunRow& row, const platform::ChildEnding& child, double wireSeconds) {
    row.elapsedSeconds = child.seconds;
    row.wireSeconds = wireSeconds;
    row.ratio = child.seconds / wireSeconds;
    row.cpuPercent = 100.0 * child.cpuSeconds / child.seconds;
}

// A SerialLink in front of the port that counts this thread's heap allocations from the
// moment the port is open until it is closed.
class CountingLink final : public SerialLink {
  public:
    explicit CountingLink(SerialLink& inner) : inner_(inner) {}
    OpenStatus open(const std::string& portName, int baudRate) override {
        const OpenStatus status = inner_.open(portName, baudRate);
        // Counting starts only after a successful open, so a failed open leaves the window shut.
        if (status == OpenStatus::Ok) {
            startCountingAllocations();
        }
        return status;
    }
    void setTimeouts(int readMs, int writeMs) override { inner_.setTimeouts(readMs, writeMs); }
    ReadResult readByte(std::uint8_t& byte) override { return inner_.readByte(byte); }
    ReadResult readBlock(std::uint8_t* buffer, std::size_t size) override {
        return inner_.readBlock(buffer, size);
    }
    std::size_t writeByte(std::uint8_t byte) override { return inner_.writeByte(byte); }
    std::size_t writeBlock(const std::uint8_t* data, std::size_t size) override {
        return inner_.writeBlock(data, size);
    }
    void close() override {
        // Counting stops before the inner close, so whatever close allocates falls outside the
        // window.
        stopCountingAllocations();
        inner_.close();
    }
    std::string lastErrorText() const override { return inner_.lastErrorText(); }

  private:
    SerialLink& inner_;
};

double threadCpuSeconds() {
    rusage usage{};
    // RUSAGE_THREAD limits the figure to the calling thread, so the box's own thread is left out;
    // a microsecond sum above a million still adds up after the division.
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs vx20's transfer command in this process, on the link stack the program builds.
int runInProcess(cli::Invocation invocation, const std::string& workDir, RunRow& row) {
    std::FILE* log = std::fopen((workDir + "/in-process.log").c_str(), "w");
    Settings settings = cli::transferSettings(workingDirectoryOnly(workDir), invocation).settings;
    // Declared inner first: each wrapper holds a reference to the one before it, and destruction
    // in reverse order tears the wrappers down before what they wrap.
    TransferState state;
    PosixSerialLink port;
    CountingLink counting(port);
    InterruptibleLink link(counting, state.cancelRequested);
    PosixPriorities priorities;
    // The counter only grows over the program's life, so this run's allocations are the difference
    // taken after the transfer.
    const long allocationsBefore = countedAllocations();
    const double cpuBefore = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    // Blocks this thread for the whole transfer while the box runs on its own thread; allocations
    // and CPU time are counted on this thread alone.
    const int status =
        cli::runTransferOn(link, priorities, settings, state, invocation, {log, log});
    row.elapsedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    row.cpuPercent = 100.0 * (threadCpuSeconds() - cpuBefore) / *row.elapsedSeconds;
    row.allocations = countedAllocations() - allocationsBefore;
    std::fclose(log);
    return status;
}

RunRow startRow(const char* run, const char* direction, const box::BoxImage& image) {
    RunRow row;
    row.run = run;
    row.direction = direction;
    row.dataPackets = dataPacketsOf(image);
    return row;
}

}  // namespace

RunRow pacedDownload(const std::string& workDir) {
    const box::BoxImage image = makeImage(smallCounts);
    RunRow row = startRow("paced", "download", image);
    LineRecorder recorder(Direction::Download, secondsPerByte);
    const box::SenderConfig config = senderConfig(lineBaud, recorder);
    box::BoxSession session;
    // An open failure returns the row not completed, with the reason already in row.problem.
    if (!session.open(box::BoxSession::PortHold::Released, row.problem)) {
        return row;
    }
    // The box starts before the child so that it is already waiting for the port to be opened when
    // the program starts.
    session.serveDownload(image, config, boxStart());
    const std::string index = workDir + "/paced-down.dat";
    const platform::ChildEnding child =
        runChild({VX20_PROGRAM, "download", index, "--port", session.portName()}, workDir,
                 workDir + "/paced-download.log");
    // finish comes before any figures because the box's thread writes the recorder and
    // session.sent.
    session.finish(boxFinishLimit);
    addChildFigures(row, child, downloadWireSeconds(image, recorder));
    addTurnarounds(row, recorder);
    // Completed needs all three: exit status 0, the box's record of a completed send, and the
    // stored file matching the image.
    row.completed = child.exitStatus == 0 && session.sent && session.sent->completed &&
                    storedAsSent(image, index);
    if (!row.completed) {
        row.problem =
            "vx20 exit status " + std::to_string(child.exitStatus) + "; see paced-download.log";
    }
    return row;
}

RunRow pacedUpload(const std::string& workDir) {
    const box::BoxImage image = makeImage(smallCounts);
    RunRow row = startRow("paced", "upload", image);
    const std::string index = workDir + "/paced-up.dat";
    // The image set is written to disk first for the child to upload; a write failure returns the
    // row not completed.
    if (!box::writeImageSet(image, index, row.problem)) {
        return row;
    }
    LineRecorder recorder(Direction::Upload, secondsPerByte);
    box::BoxSession session;
    if (!session.open(box::BoxSession::PortHold::Released, row.problem)) {
        return row;
    }
    session.takeUpload(receiverConfig(lineBaud, recorder), boxStart());
    const platform::ChildEnding child =
        runChild({VX20_PROGRAM, "upload", index, "--port", session.portName()}, workDir,
                 workDir + "/paced-upload.log");
    session.finish(boxFinishLimit);
    addChildFigures(row, child, uploadWireSeconds(image, recorder));
    addTurnarounds(row, recorder);
    row.completed =
        child.exitStatus == 0 && session.received && receivedAsSent(image, *session.received);
    if (!row.completed) {
        row.problem =
            "vx20 exit status " + std::to_string(child.exitStatus) + "; see paced-upload.log";
    }
    return row;
}

// Unpaced: the recorder has no seconds per byte and the box no pacing, so no wire time or ratio is
// set; the row carries elapsed time, CPU share, allocations and turnarounds.
RunRow unpacedDownload(const std::string& workDir) {
    const box::BoxImage image = makeImage(largeCounts);
    RunRow row = startRow("unpaced", "download", image);
    LineRecorder recorder(Direction::Download, 0);
    box::BoxSession session;
    if (!session.open(box::BoxSession::PortHold::Released, row.problem)) {
        return row;
    }
    session.serveDownload(image, senderConfig(0, recorder), boxStart());
    cli::Invocation invocation;
    invocation.command = cli::Command::Download;
    invocation.file = workDir + "/unpaced-down.dat";
    invocation.port = session.portName();
    const int status = runInProcess(invocation, workDir, row);
    session.finish(boxFinishLimit);
    addTurnarounds(row, recorder);
    row.completed = status == 0 && session.sent && session.sent->completed &&
                    storedAsSent(image, invocation.file);
    if (!row.completed) {
        row.problem = "the in-process download did not complete; see in-process.log";
    }
    return row;
}

// Same shape as the unpaced download with the roles turned: the image set is written first and the
// box takes what the in-process upload sends.
RunRow unpacedUpload(const std::string& workDir) {
    const box::BoxImage image = makeImage(largeCounts);
    RunRow row = startRow("unpaced", "upload", image);
    const std::string index = workDir + "/unpaced-up.dat";
    if (!box::writeImageSet(image, index, row.problem)) {
        return row;
    }
    LineRecorder recorder(Direction::Upload, 0);
    box::BoxSession session;
    if (!session.open(box::BoxSession::PortHold::Released, row.problem)) {
        return row;
    }
    session.takeUpload(receiverConfig(0, recorder), boxStart());
    cli::Invocation invocation;
    invocation.command = cli::Command::Upload;
    invocation.file = index;
    invocation.port = session.portName();
    const int status = runInProcess(invocation, workDir, row);
    session.finish(boxFinishLimit);
    addTurnarounds(row, recorder);
    row.completed = status == 0 && session.received && receivedAsSent(image, *session.received);
    if (!row.completed) {
        row.problem = "the in-process upload did not complete; see in-process.log";
    }
    return row;
}

}  // namespace vx20::bench
