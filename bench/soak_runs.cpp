#include "soak_runs.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "allocation_counter.h"
#include "bench_rig.h"
#include "cli/transfer_command.h"
#include "platform/posix/priorities.h"
#include "platform/posix/serial_port.h"
#include "port/interruptible_link.h"
#include "run_checks.h"

namespace vx20::bench {

namespace {

constexpr std::uint32_t imageSeed = 7;
constexpr auto boxFinishLimit = std::chrono::milliseconds(10000);
// The protocol's fixed waits (a download's header read and an upload's read of the last
// packet's verdict last their whole 1 s time-out) would make a thousand transfers take well
// over an hour. The unpaced box answers at once, so every read time-out of the PC side is cut
// to this; memory and allocations do not depend on how long a read waits.
constexpr int readCapMs = 20;
constexpr int boxTickMs = 2;    // the box's read tick, well inside the PC's cut time-outs
constexpr int boxSettleMs = 4;  // its quiet wait between partitions, likewise

// On top of the link stack vx20 builds: cuts read time-outs (see readCapMs; above the
// interruptible link, which keeps each whole time-out itself in short slices) and counts
// this thread's heap allocations from the moment the port is open until it is closed.
class SoakLink final : public SerialLink {
  public:
    explicit SoakLink(SerialLink& inner) : inner_(inner) {}
    OpenStatus open(const std::string& portName, int baudRate) override {
        const OpenStatus status = inner_.open(portName, baudRate);
        if (status == OpenStatus::Ok) {
            startCountingAllocations();
        }
        return status;
    }
    void setTimeouts(int readMs, int writeMs) override {
        inner_.setTimeouts(readMs > readCapMs ? readCapMs : readMs, writeMs);
    }
    ReadResult readByte(std::uint8_t& byte) override { return inner_.readByte(byte); }
    ReadResult readBlock(std::uint8_t* buffer, std::size_t size) override {
        return inner_.readBlock(buffer, size);
    }
    std::size_t writeByte(std::uint8_t byte) override { return inner_.writeByte(byte); }
    std::size_t writeBlock(const std::uint8_t* data, std::size_t size) override {
        return inner_.writeBlock(data, size);
    }
    void close() override {
        stopCountingAllocations();
        inner_.close();
    }
    std::string lastErrorText() const override { return inner_.lastErrorText(); }

  private:
    SerialLink& inner_;
};

// VmRSS of this process in KiB, read without the C library's buffered streams; -1 on failure.
long residentKiB() {
    static char text[8192];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (size <= 0) {
        return -1;
    }
    text[size] = '\0';
    const char* field = std::strstr(text, "VmRSS:");
    return field != nullptr ? std::strtol(field + 6, nullptr, 10) : -1;
}

double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Soak {
    std::string workDir;
    box::BoxImage image;
    std::string uploadIndex;
    std::FILE* log = nullptr;
};

// One transfer in this process through the link stack vx20 builds; the row collects it.
bool runOne(const Soak& soak, bool download, RunRow& row) {
    box::BoxSession session;
    if (!session.open(box::BoxSession::PortHold::Released, row.problem)) {
        return false;
    }
    box::SenderConfig sender;
    sender.line.tickMs = boxTickMs;
    sender.settleMs = boxSettleMs;
    sender.announceTimeoutMs = static_cast<int>(boxFinishLimit.count());
    box::ReceiverConfig receiver;
    receiver.line.tickMs = boxTickMs;
    receiver.callTimeoutMs = static_cast<int>(boxFinishLimit.count());
    if (download) {
        session.serveDownload(soak.image, sender, boxStart());
    } else {
        session.takeUpload(receiver, boxStart());
    }
    cli::Invocation invocation;
    invocation.command = download ? cli::Command::Download : cli::Command::Upload;
    invocation.file = download ? soak.workDir + "/soak-down.dat" : soak.uploadIndex;
    invocation.port = session.portName();
    Settings settings =
        cli::transferSettings(workingDirectoryOnly(soak.workDir), invocation).settings;
    TransferState state;
    PosixSerialLink port;
    InterruptibleLink interruptible(port, state.cancelRequested);
    SoakLink link(interruptible);
    PosixPriorities priorities;
    const long allocationsBefore = countedAllocations();
    const double cpuBefore = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const int status =
        cli::runTransferOn(link, priorities, settings, state, invocation, {soak.log, soak.log});
    *row.elapsedSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *row.cpuPercent += threadCpuSeconds() - cpuBefore;  // seconds until the end of the run
    *row.allocations += countedAllocations() - allocationsBefore;
    session.finish(boxFinishLimit);
    const bool exact = download ? session.sent && session.sent->completed &&
                                      storedAsSent(soak.image, invocation.file)
                                : session.received && receivedAsSent(soak.image, *session.received);
    if (status != 0 || !exact) {
        row.problem = std::string("a ") + (download ? "download" : "upload") +
                      " did not complete or did not arrive as sent; see soak.log";
        return false;
    }
    return true;
}

}  // namespace

std::vector<RunRow> soakMemory(const std::string& workDir) {
    std::vector<RunRow> rows(2);
    for (int d = 0; d < 2; ++d) {
        rows[d].run = "soak";
        rows[d].direction = d == 0 ? "download" : "upload";
        rows[d].elapsedSeconds = 0;
        rows[d].cpuPercent = 0;
        rows[d].allocations = 0;
    }
    Soak soak;
    soak.workDir = workDir;
    // 16, 16, 16, 4 and 16 data packets, as in the paced runs
    soak.image = box::generatedImage({.seed = imageSeed});
    soak.uploadIndex = workDir + "/soak-up.dat";
    if (!box::writeImageSet(soak.image, soak.uploadIndex, rows[1].problem)) {
        return rows;
    }
    soak.log = std::fopen((workDir + "/soak.log").c_str(), "w");
    if (soak.log == nullptr) {
        rows[0].problem = "cannot write soak.log";
        return rows;
    }
    // The log's buffer is given here, so that its first line does not allocate in a transfer.
    static char logBuffer[BUFSIZ];
    std::setvbuf(soak.log, logBuffer, _IOFBF, sizeof logBuffer);

    long firstTen = -1;
    long last = -1;
    long peak = 0;
    int made = 0;
    const std::size_t packets = [&] {
        std::size_t count = 0;
        for (const auto& part : soak.image.partitions) {
            count += part.dataFrameCount();
        }
        return count;
    }();
    for (; made < soakTransfers; ++made) {
        RunRow& row = rows[made % 2];
        if (!runOne(soak, made % 2 == 0, row)) {
            break;
        }
        row.dataPackets += packets;
        last = residentKiB();
        peak = std::max(peak, last);
        if (made + 1 == 10) {
            firstTen = last;
        }
    }
    std::fclose(soak.log);
    for (RunRow& row : rows) {
        row.cpuPercent =
            *row.elapsedSeconds > 0 ? 100.0 * *row.cpuPercent / *row.elapsedSeconds : 0.0;
        row.residentFirstKiB = firstTen;
        row.residentLastKiB = last;
        row.completed = made == soakTransfers && row.problem.empty();
        if (row.problem.empty() && made < soakTransfers) {
            row.problem = "stopped after " + std::to_string(made) + " transfers";
        }
    }
    const bool flat = firstTen > 0 && last - firstTen < soakFlatKiB;
    if (!flat && rows[0].completed) {
        rows[0].completed = false;
        rows[0].problem = "resident memory grew by " + std::to_string(last - firstTen) + " KiB";
    }
    std::printf(
        "  soak-memory: %d transfers; resident %ld KiB after the first ten, %ld KiB after "
        "the last (%+ld KiB; peak %ld KiB); %ld allocations during the transfers\n",
        made, firstTen, last, last - firstTen, peak, *rows[0].allocations + *rows[1].allocations);
    return rows;
}

}  // namespace vx20::bench
