/*
 * Runs the minimal answerer against a FloorBox, which plays the box's side on its own thread and
 * passes every byte to a LineRecorder, so the floor's turnaround is measured the same way as
 * vx20's. In a paced run the box is paced at 115200 baud and the answerer is the vx20-floor child.
 * In an unpaced run the box is unpaced and answerAsFloor runs on this thread. Each run calls
 * create, then start, runs the answerer, then finish, and only then takes percentiles from the
 * recorder.
 */
#include "floor_runs.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench_rig.h"
#include "box/box_frame.h"
#include "box/box_line.h"
#include "floor_answerer.h"
#include "format/frame.h"
#include "line_recorder.h"
#include "platform/posix/priorities.h"
#include "platform/posix/serial_port.h"
#include "run_checks.h"

namespace vx20::bench {

namespace {

constexpr int lineBaud = 115200;
// Ten bit times per byte: 10 / 115200 is about 86.8 µs of wire time for each byte.
constexpr double secondsPerByte = 10.0 / lineBaud;
// The vx20 runs' data packets: 16, 16, 16, 4 and 16 paced; 5 x 1024 unpaced.
constexpr std::size_t pacedPackets = 68;
constexpr std::size_t unpacedPackets = 5120;
constexpr int answerLimitMs = 5000;  // longest wait for one answer
constexpr auto finishLimit = std::chrono::milliseconds(10000);

// The box's side of a floor run, on a thread of its own: it sends full data packets and
// waits for each ENQ (download), or asks with ENQ and reads each packet (upload), then
// sends ACK to close. Timing as the emulated box of the vx20 runs has it.
class FloorBox {
  public:
    // paceBaud 0 leaves the box unpaced; the recorder must outlive the box, as it does in both
    // runs below.
    FloorBox(Direction direction, std::size_t packets, int paceBaud, LineRecorder& recorder)
        : direction_(direction), packets_(packets), recorder_(recorder) {
        options_.paceBaud = paceBaud;
        // Every byte the box's line writes or reads reaches the recorder through this observer.
        options_.observer = &recorder_;
    }

    // Must succeed before start or portPath are used; on failure `error` carries the session's
    // reason.
    bool create(std::string& error) {
        return session_.open(box::BoxSession::PortHold::Released, error);
    }
    const std::string& portPath() const { return session_.portName(); }

    void start() {
        // The result of exchange lands in completed_ on the box thread; finish reads it only after
        // session_.finish.
        session_.start([this](SerialLink& line,
                              const std::atomic<bool>* stop) { completed_ = exchange(line, stop); },
                       boxStart());
    }

    // Waits for the box to finish, stopping it after `limit`; whether every packet went.
    bool finish(std::chrono::milliseconds limit) {
        session_.finish(limit);
        return completed_;
    }

  private:
    bool awaitEnq(box::BoxLine& line) {
        int waited = 0;
        std::uint8_t byte = 0;
        // Only quiet ticks add to the wait; a byte other than ENQ is skipped without adding time.
        while (waited < answerLimitMs) {
            switch (line.readByte(byte)) {
                case box::LineStatus::Byte:
                    if (byte == ENQ) {
                        return true;
                    }
                    break;
                case box::LineStatus::Quiet:
                    waited += line.tickMs();
                    break;
                // Any other line status ends the wait as a failure.
                default:
                    return false;
            }
        }
        return false;
    }

    bool exchange(SerialLink& link, const std::atomic<bool>* stop) {
        box::BoxLine line(link, options_, stop);
        // The same full packet answerAsFloor sends. In an upload the buffer is also where each
        // received frame lands, which is why it has the box's frame capacity.
        std::array<std::uint8_t, box::frameCapacity> frame{};
        frame[0] = STX;
        frame[2] = static_cast<std::uint8_t>(fullPacketLengthField >> 8);
        frame[3] = static_cast<std::uint8_t>(fullPacketLengthField & 0xFF);
        frame[fullPacketSize - 1] = ETX;
        for (std::size_t i = 0; i < packets_; ++i) {
            if (direction_ == Direction::Download) {
                if (!line.write(frame.data(), fullPacketSize) || !awaitEnq(line)) {
                    return false;
                }
                continue;
            }
            std::size_t size = 0;
            std::uint8_t control = 0;
            // Upload: ask with ENQ, then require one whole frame of exactly fullPacketSize within
            // answerLimitMs.
            if (!line.writeByte(ENQ) ||
                line.readFrame(frame.data(), size, answerLimitMs, true, control) !=
                    box::FrameStatus::Frame ||
                size != fullPacketSize) {
                return false;
            }
        }
        // The closing byte answerAsFloor reads after its last answer.
        return line.writeByte(ACK);
    }

    Direction direction_;
    std::size_t packets_;
    LineRecorder& recorder_;
    box::LineOptions options_;
    // Stays false if the box thread never ran or stopped early.
    bool completed_ = false;
    box::BoxSession session_;  // last: its thread stops before the members it uses go
};

const char* directionName(Direction direction) {
    return direction == Direction::Download ? "download" : "upload";
}

double threadCpuSeconds() {
    rusage usage{};
    // User and system time of the calling thread only: 1 s + 250000 µs user and 0 s + 500000 µs
    // system give 1.75 s.
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

RunRow floorRow(const char* run, Direction direction, std::size_t packets) {
    RunRow row;
    row.run = run;
    row.direction = directionName(direction);
    row.answerer = "floor";
    row.dataPackets = packets;
    return row;
}

RunRow pacedFloor(const std::string& workDir, Direction direction) {
    RunRow row = floorRow("paced", direction, pacedPackets);
    LineRecorder recorder(direction, secondsPerByte);
    FloorBox box(direction, pacedPackets, lineBaud, recorder);
    if (!box.create(row.problem)) {
        return row;
    }
    box.start();
    // For example workDir/paced-floor-download.log.
    const std::string log = workDir + "/paced-floor-" + row.direction + ".log";
    // These arguments are the argv that vx20-floor expects: direction, port and packet count.
    const platform::ChildEnding child =
        runChild({VX20_FLOOR_PROGRAM, row.direction, box.portPath(), std::to_string(pacedPackets)},
                 workDir, log);
    // The box gets up to finishLimit more after the child has ended.
    const bool boxCompleted = box.finish(finishLimit);
    row.elapsedSeconds = child.seconds;
    // The child's own CPU over its own wall time: 0.05 s over 2.0 s gives 2.5 %.
    row.cpuPercent = 100.0 * child.cpuSeconds / child.seconds;
    addTurnaroundPercentiles(row, recorder);
    row.completed = child.exitStatus == 0 && boxCompleted;
    if (!row.completed) {
        // Replaces any earlier text, because the child's log holds the detail.
        row.problem = "vx20-floor exit status " + std::to_string(child.exitStatus) + "; see " + log;
    }
    return row;
}

RunRow unpacedFloor(Direction direction) {
    RunRow row = floorRow("unpaced", direction, unpacedPackets);
    LineRecorder recorder(direction, 0);
    FloorBox box(direction, unpacedPackets, 0, recorder);
    if (!box.create(row.problem)) {
        return row;
    }
    box.start();
    // The scheduling the in-process vx20 run gets from its transfer.
    PosixPriorities priorities;
    // Only this thread is raised. The box thread keeps its own scheduling, and thread CPU time
    // counts only the answerer.
    priorities.setThreadTimeCritical();
    const double cpuBefore = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool answered = answerAsFloor(box.portPath(), direction, unpacedPackets, row.problem);
    row.elapsedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    row.cpuPercent = 100.0 * (threadCpuSeconds() - cpuBefore) / *row.elapsedSeconds;
    // Restored before finish, so the wait for the box runs at normal priority.
    priorities.setThreadNormal();
    const bool boxCompleted = box.finish(finishLimit);
    addTurnaroundPercentiles(row, recorder);
    row.completed = answered && boxCompleted;
    if (!row.completed && row.problem.empty()) {
        // answerAsFloor has already written its reason when the line failed; this text covers the
        // case where only the box fell short.
        row.problem = "the floor box did not complete";
    }
    return row;
}

}  // namespace

RunRow pacedFloorDownload(const std::string& workDir) {
    return pacedFloor(workDir, Direction::Download);
}

RunRow pacedFloorUpload(const std::string& workDir) {
    return pacedFloor(workDir, Direction::Upload);
}

// No child and no log, so the work directory is not needed.
RunRow unpacedFloorDownload(const std::string&) {
    return unpacedFloor(Direction::Download);
}

RunRow unpacedFloorUpload(const std::string&) {
    return unpacedFloor(Direction::Upload);
}

}  // namespace vx20::bench
