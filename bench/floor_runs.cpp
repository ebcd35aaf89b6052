#include "floor_runs.h"

#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "box/box_frame.h"
#include "box/box_line.h"
#include "child_run.h"
#include "floor_answerer.h"
#include "format/frame.h"
#include "line_recorder.h"
#include "platform/posix/priorities.h"
#include "platform/posix/serial_port.h"
#include "platform/pseudo_terminal.h"
#include "run_checks.h"

namespace vx20::bench {

namespace {

constexpr int lineBaud = 115200;
constexpr double secondsPerByte = 10.0 / lineBaud;
// The vx20 runs' data packets: 16, 16, 16, 4 and 16 paced; 5 x 1024 unpaced.
constexpr std::size_t pacedPackets = 68;
constexpr std::size_t unpacedPackets = 5120;
constexpr int answerLimitMs = 5000;  // longest wait for one answer
constexpr int peerLimitMs = 20000;   // longest wait for the answerer to open the slave
constexpr int boxPriority = 20;      // as the emulated box of the vx20 runs
constexpr int finishLimitMs = 10000;

// The box's side of a floor run, on a thread of its own: it sends full data packets and
// waits for each ENQ (download), or asks with ENQ and reads each packet (upload), then
// sends ACK to close. Timing as the emulated box of the vx20 runs has it.
class FloorBox {
  public:
    FloorBox(Direction direction, std::size_t packets, int paceBaud, LineRecorder& recorder)
        : direction_(direction), packets_(packets), recorder_(recorder) {
        options_.paceBaud = paceBaud;
        options_.observer = &recorder_;
    }
    ~FloorBox() { finish(0); }

    bool create(std::string& error) {
        if (!pty_.open(platform::PseudoTerminal::PortHold::Released, error)) {
            return false;
        }
        link_ = pty_.takeBoxSide();
        return link_ != nullptr;
    }
    const std::string& portPath() const { return pty_.portName(); }

    void start() {
        thread_ = std::thread([this] {
            prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
            sched_param param{};
            param.sched_priority = boxPriority;
            sched_setscheduler(0, SCHED_FIFO, &param);
            completed_ = waitForPeer() && exchange();
            done_ = true;
        });
    }

    // Waits for the box to finish, stopping it after `limitMs`; whether every packet went.
    bool finish(int limitMs) {
        if (thread_.joinable()) {
            for (int waited = 0; !done_.load() && waited < limitMs; waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            stop_ = true;
            thread_.join();
        }
        return completed_;
    }

  private:
    bool waitForPeer() {
        const auto limit =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(peerLimitMs);
        while (!stop_.load() && std::chrono::steady_clock::now() < limit) {
            pollfd entry{static_cast<int>(pty_.boxSideHandle()), 0, 0};
            poll(&entry, 1, 0);
            if ((entry.revents & POLLHUP) == 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    bool awaitEnq(box::BoxLine& line) {
        int waited = 0;
        std::uint8_t byte = 0;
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
                default:
                    return false;
            }
        }
        return false;
    }

    bool exchange() {
        box::BoxLine line(*link_, options_, &stop_);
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
            if (!line.writeByte(ENQ) ||
                line.readFrame(frame.data(), size, answerLimitMs, true, control) !=
                    box::FrameStatus::Frame ||
                size != fullPacketSize) {
                return false;
            }
        }
        return line.writeByte(ACK);
    }

    Direction direction_;
    std::size_t packets_;
    LineRecorder& recorder_;
    box::LineOptions options_;
    platform::PseudoTerminal pty_;
    std::unique_ptr<SerialLink> link_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    bool completed_ = false;
    std::thread thread_;
};

const char* directionName(Direction direction) {
    return direction == Direction::Download ? "download" : "upload";
}

double threadCpuSeconds() {
    rusage usage{};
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
    const std::string log = workDir + "/paced-floor-" + row.direction + ".log";
    const ChildResult child =
        runChild(VX20_FLOOR_PROGRAM, {row.direction, box.portPath(), std::to_string(pacedPackets)},
                 workDir, log);
    const bool boxCompleted = box.finish(finishLimitMs);
    row.elapsedSeconds = child.elapsedSeconds;
    row.cpuPercent = 100.0 * child.cpuSeconds / child.elapsedSeconds;
    addTurnaroundPercentiles(row, recorder);
    row.completed = child.exitStatus == 0 && boxCompleted;
    if (!row.completed) {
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
    priorities.setThreadTimeCritical();
    const double cpuBefore = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool answered = answerAsFloor(box.portPath(), direction, unpacedPackets, row.problem);
    row.elapsedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    row.cpuPercent = 100.0 * (threadCpuSeconds() - cpuBefore) / *row.elapsedSeconds;
    priorities.setThreadNormal();
    const bool boxCompleted = box.finish(finishLimitMs);
    addTurnaroundPercentiles(row, recorder);
    row.completed = answered && boxCompleted;
    if (!row.completed && row.problem.empty()) {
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

RunRow unpacedFloorDownload(const std::string&) {
    return unpacedFloor(Direction::Download);
}

RunRow unpacedFloorUpload(const std::string&) {
    return unpacedFloor(Direction::Upload);
}

}  // namespace vx20::bench
