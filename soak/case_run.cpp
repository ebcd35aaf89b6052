#include "case_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "box/box_session.h"
#include "cut_link.h"
#include "platform/child_process.h"

namespace vx20::soak {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The longest wait the protocol describes (a read of the call or the announcement) plus a
// margin for a loaded machine: no program may stay longer after the box's last byte.
constexpr int kLongestSilenceMs = 15000 + 2500;
// Before the box has said anything the program waits twice that at most (the announcement's
// two stages, two silent calls of the box).
constexpr int kLongestFirstWaitMs = 2 * 15000 + 2500;
// A cut cable and Ctrl-C end the program at once; the margin is for a loaded machine.
constexpr int kPromptEndMs = 2000;
constexpr auto kBoxDrain =
    std::chrono::milliseconds(3000);  // the box's time after the program ended
// What the program prints once a transfer has completed (both directions).
constexpr const char* completeMessage = "Transfer Complete";
constexpr int kWatchdogMs = 120000;  // a case that takes longer is hung
const char* const kStem = "img";

long long msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool startsWith(const box::Bytes& whole, const box::Bytes& part) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

std::map<std::string, box::Bytes> snapshot(const fs::path& dir) {
    std::map<std::string, box::Bytes> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        files[entry.path().filename().string()] =
            box::readWholeFile(entry.path().string()).value_or(box::Bytes{});
    }
    return files;
}

// The target folder for a download: plain, a small tmpfs (full) or a read-only mount.
// Empty when it is ready; else why the fault cannot be played here.
std::string prepareTarget(const SoakCase& c, const fs::path& dir, bool& mounted) {
    mounted = false;
    fs::create_directories(dir);
    if (c.has(Fault::FullTarget) || c.has(Fault::ReadOnlyTarget)) {
        const bool readOnly = c.has(Fault::ReadOnlyTarget);
        const std::string data = "size=" + std::to_string(readOnly ? 65536 : c.targetBytes);
        if (::mount("soak", dir.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, data.c_str()) == 0) {
            mounted = true;
            return {};
        }
        const std::string why = std::string("mount refused: ") + std::strerror(errno);
        // Without root a folder without write permission is read-only enough; a full device
        // needs the mount.
        if (readOnly && geteuid() != 0 && ::chmod(dir.c_str(), 0555) == 0) {
            return {};
        }
        return why;
    }
    return {};
}

// Whether a program could take the port now; a line already gone counts as free.
std::string portHeldReason(const std::string& slave) {
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    std::string why;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        why = std::string("the port is still locked after exit: ") + std::strerror(errno);
    }
    ::close(fd);
    return why;
}

struct Checker {
    CaseResult& result;
    void violation(const std::string& text) { result.violations.push_back(text); }
    void note(const std::string& text) { result.notes.push_back(text); }
};

// A box ends a partition as it likes (silence, a reply without STX): what counts is what it
// sent. `whole`: the ending says everything arrived, so every partition file must hold
// exactly the frames the box sent; else each file may hold only a beginning of them, and an
// Application Software file that is not whole must be gone.
void checkDownload(const box::BoxImage& image, const box::SendRecord* sent, const fs::path& out,
                   bool whole, Checker& check) {
    for (std::size_t p = 0; p < partitionCount; ++p) {
        const fs::path file = out / (std::string(kStem) + ".ur" + std::to_string(p + 1));
        const std::string fileName = file.filename().string();
        const auto bytes = box::readWholeFile(file.string());
        const int delivered = sent ? sent->delivered[p] : -1;
        const box::Bytes sentBytes =
            delivered < 0 ? box::Bytes{}
                          : image.partitions[p].joined(static_cast<std::size_t>(delivered));
        if (whole) {
            if (delivered < 0 || !bytes || *bytes != sentBytes) {
                check.violation(
                    "ended as whole but " + fileName +
                    (delivered < 0 ? " was never sent"
                     : !bytes      ? " is missing"
                              : " holds " + std::to_string(bytes->size()) + " bytes, not the " +
                                    std::to_string(sentBytes.size()) + " the box sent"));
            }
            continue;
        }
        if (!bytes) {
            continue;
        }
        if (!startsWith(sentBytes, *bytes)) {
            check.violation(fileName + " (" + std::to_string(bytes->size()) +
                            " bytes) is not a beginning of the " +
                            std::to_string(sentBytes.size()) + " bytes the box sent");
        }
        if (partitionTable[p].partition == Partition::ApplicationSoftware && *bytes != sentBytes) {
            check.violation("an incomplete Application Software file was left (" +
                            std::to_string(bytes->size()) + " bytes)");
        }
    }
    if (whole && !fs::exists(out / (std::string(kStem) + ".dat"))) {
        check.violation("ended as whole but the index file is missing");
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(out, ec)) {
        const std::string name = entry.path().filename().string();
        bool known = name == std::string(kStem) + ".dat";
        for (std::size_t p = 0; p < partitionCount; ++p) {
            known = known || name == std::string(kStem) + ".ur" + std::to_string(p + 1);
        }
        if (!known) {
            check.violation("a stray file was left in the target folder: " + name);
        }
    }
}

// One partition as the box holds it against what the PC was to send.
// `outOfStep`: the box itself asked twice for one packet. The protocol carries no packet
// numbers, so the program, one packet ahead from then on, cannot tell; what the box then holds
// is noted, not held against the program.
void checkReceived(const box::ReceivedPartition& got, const box::ImagePartition& source,
                   std::size_t asked, const std::string& name, bool completed, bool outOfStep,
                   Checker& check) {
    if (outOfStep) {
        Checker noteOnly{check.result};
        CaseResult notes;
        Checker collect{notes};
        checkReceived(got, source, asked, name, completed, false, collect);
        for (const auto& v : notes.violations) {
            noteOnly.note(v + " (after the box's doubled ENQ)");
        }
        for (const auto& n : notes.notes) {
            noteOnly.note(n);
        }
        return;
    }
    const auto& frames = got.image.frames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i >= source.frames.size() || frames[i] != source.frames[i]) {
            const std::string what =
                "the box holds a wrong packet " + std::to_string(i) + " of " + name;
            if (completed) {
                check.violation("ended as whole but " + what);
            } else {
                check.note(what + " (the program failed)");
            }
            return;
        }
    }
    if (completed && frames.size() != asked) {
        check.violation("ended as whole but the box holds " + std::to_string(frames.size()) +
                        " of the " + std::to_string(asked) + " frames of " + name +
                        " it asked for");
    }
}

void checkUpload(const SoakCase& c, const box::BoxImage& image, const box::ReceiveRecord* got,
                 bool completed, Checker& check) {
    if (!got) {
        if (completed) {
            check.violation("ended as whole but the box never took part");
        }
        return;
    }
    // A deaf box hears no final ENQ; the program, which takes a silent box for one whose ENQ
    // got lost, sends on and cannot tell.
    const bool deaf = c.receiverFaults.deafAfter.active();
    const bool outOfStep = c.has(Fault::DoubleEnq);
    if (completed && !got->ended && !deaf) {
        const std::string what = "ended as whole but the box never had the final ENQ";
        outOfStep ? check.note(what + " (after the box's doubled ENQ)") : check.violation(what);
    }
    // A box that ends a partition early or goes deaf after packet K asked for K + 1 frames.
    const auto asked = [&](std::size_t p, const box::ImagePartition& source) {
        for (const box::PacketRef& at :
             {c.receiverFaults.endEarlyAfter, c.receiverFaults.deafAfter}) {
            if (at.active() && static_cast<std::size_t>(at.partition) == p) {
                return static_cast<std::size_t>(at.packet) + 1;
            }
        }
        return source.frames.size();
    };
    if (c.kind == Kind::UrtUpload) {
        const auto& source = image.partitions[static_cast<std::size_t>(c.urtPartition)];
        checkReceived(got->urt, source, asked(0, source), "the .urt stream", completed, outOfStep,
                      check);
        return;
    }
    for (std::size_t p = 0; p < partitionCount; ++p) {
        const std::string name = partitionTable[p].labelText;
        if (!c.selected[p]) {
            if (got->partitions[p].received) {
                check.violation(name + " was sent though not chosen");
            }
            continue;
        }
        checkReceived(got->partitions[p], image.partitions[p], asked(p, image.partitions[p]), name,
                      completed, outOfStep, check);
    }
}

}  // namespace

const char* endingName(Ending ending) {
    static constexpr const char* names[] = {"exit 0",          "exit 1", "crashed",
                                            "wrong exit code", "hung",   "skipped"};
    return names[static_cast<std::size_t>(ending)];
}

CaseResult runCase(const SoakCase& c, const RunOptions& options) {
    CaseResult result;
    Checker check{result};
    const fs::path dir = fs::path(options.workRoot) / ("case-" + std::to_string(c.index));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    // vx20 runs in the case's folder: a settings file of its own there, every key at its
    // default, keeps the user's own settings (a changed packet length) out of the campaign.
    std::ofstream(dir / "config.ini") << "[OPTIONS]\n";

    std::string error;
    auto generated = box::generateImage(c.recipe, error);
    if (!generated) {
        check.violation("the case's image cannot be generated: " + error);
        return result;
    }
    const box::BoxImage& image = *generated;
    const bool download = c.kind == Kind::Download;
    const fs::path out = dir / "out";
    const fs::path src = dir / "src";
    bool mounted = false;
    // Whatever way the case ends, the target's mount goes with it.
    struct Unmount {
        const fs::path& dir;
        const bool& mounted;
        ~Unmount() {
            if (mounted) {
                ::umount2(dir.c_str(), MNT_DETACH);
            }
        }
    } unmount{out, mounted};
    std::map<std::string, box::Bytes> sourceFiles;
    std::vector<std::string> args{options.vx20};
    if (download) {
        const std::string refused = prepareTarget(c, out, mounted);
        if (!refused.empty()) {
            result.ending = Ending::Skipped;
            check.note("skipped: " + refused);
            return result;
        }
        args.insert(args.end(), {"download", (out / (std::string(kStem) + ".dat")).string()});
    } else {
        fs::create_directories(src);
        const std::string index = (src / (std::string(kStem) + ".dat")).string();
        const std::string urt = (src / (std::string(kStem) + ".urt")).string();
        const bool written =
            c.kind == Kind::UrtUpload
                ? box::writeUrtFile(image.partitions[static_cast<std::size_t>(c.urtPartition)], urt,
                                    error)
                : box::writeImageSet(image, index, error);
        if (!written) {
            check.violation("the source cannot be written: " + error);
            return result;
        }
        sourceFiles = snapshot(src);
        args.insert(args.end(), {"upload", c.kind == Kind::UrtUpload ? urt : index});
        if (c.onlyGiven) {
            std::string list;
            for (std::size_t p = 0; p < partitionCount; ++p) {
                if (c.selected[p]) {
                    list += (list.empty() ? "" : ",") + std::string(partitionTable[p].cliName);
                }
            }
            args.insert(args.end(), {"--only", list});
        }
    }

    box::BoxSession session;
    if (!session.open(box::BoxSession::PortHold::Released, error)) {
        check.violation("no pseudo-terminal: " + error);
        return result;
    }
    const std::string slave = session.portName();
    args.insert(args.end(), {"--port", slave});
    CutLink line(session.boxSide(), c.cutAtByte);

    std::vector<std::string> boxLog;
    std::optional<box::SendRecord> sent;
    std::optional<box::ReceiveRecord> received;
    // The box begins once the program has opened the port; it is stopped once the program
    // has gone. Until then the line stays up, as a box stays switched on.
    box::BoxStart boxStart;
    boxStart.line = &line;
    boxStart.awaitPeer = true;
    boxStart.peerPoll = std::chrono::milliseconds(5);
    session.start(
        [&](SerialLink& boxLine, const std::atomic<bool>* pcGone) {
            line.start();
            const auto log = [&](const std::string& text) { boxLog.push_back(text); };
            if (download) {
                box::SenderConfig config;
                config.announceTimeoutMs = 20000;
                config.faults = c.senderFaults;
                config.log = log;
                sent = box::BoxSender(image, config).run(boxLine, pcGone);
            } else {
                box::ReceiverConfig config;
                config.callTimeoutMs = 40000;
                config.partitions = c.selected;
                if (c.kind == Kind::UrtUpload) {
                    config.urtCount =
                        static_cast<int>(image.partitions[static_cast<std::size_t>(c.urtPartition)]
                                             .dataFrameCount());
                }
                config.faults = c.receiverFaults;
                config.log = log;
                received = box::BoxReceiver(config).run(boxLine, pcGone);
            }
        },
        boxStart);

    const Clock::time_point start = Clock::now();
    platform::ChildProcess vx20;
    if (!vx20.start({args, dir.string(), (dir / "vx20.out").string(), (dir / "vx20.err").string()},
                    error)) {
        check.violation(error);
        return result;
    }
    std::optional<Clock::time_point> interruptedAt;
    bool hung = false;
    bool stalled = false;  // ended with Ctrl-C by the campaign after a silence
    for (;;) {
        if (vx20.waitFor(std::chrono::milliseconds::zero())) {
            break;
        }
        const Clock::time_point now = Clock::now();
        if (c.interruptAfterMs >= 0 && !interruptedAt &&
            msBetween(start, now) >= c.interruptAfterMs) {
            vx20.signal(SIGINT);
            interruptedAt = now;
        }
        // Past the longest time-out after the box's last byte the program should have ended.
        // The handshake before a partition (download: the box's ETB; upload: ETB until ACK)
        // has no limit by design: a box that falls deaf is waited for until the user presses
        // Ctrl-C, which the campaign then does.
        const long long silentMs = msBetween(std::max(start, line.lastWrite()), now);
        const int limitMs = line.wroteAnything() ? kLongestSilenceMs : kLongestFirstWaitMs;
        if (!interruptedAt && silentMs > limitMs) {
            if (c.has(Fault::DeafSender) || c.has(Fault::DeafReceiver)) {
                check.note(
                    "waited for the deaf box without end (no limit before a partition); "
                    "ended with Ctrl-C");
            } else {
                check.violation("still running " + std::to_string(silentMs) +
                                " ms after the box's last byte; ended with Ctrl-C");
            }
            vx20.signal(SIGINT);
            interruptedAt = now;
            stalled = true;
        }
        if (msBetween(start, now) > kWatchdogMs) {
            vx20.kill();
            hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const Clock::time_point ended = Clock::now();
    result.seconds = static_cast<double>(msBetween(start, ended)) / 1000.0;
    if (const std::string held = portHeldReason(slave); !held.empty()) {
        check.violation(held);
    }
    // The box may still be reading what the program wrote just before it ended (its last
    // frame, the final ENQ): it ends by itself once the closed port runs dry.
    const bool boxStarted = session.began();
    session.finish(kBoxDrain);
    line.close();

    const platform::ChildEnding ending = vx20.ending().value_or(platform::ChildEnding{});
    const std::string errText = readText((dir / "vx20.err").string());
    const bool saidSomething = errText.find_first_not_of(" \t\r\n") != std::string::npos;
    const std::string outText = readText((dir / "vx20.out").string());
    bool interruptedBeforeStart = false;
    if (hung) {
        result.ending = Ending::Hung;
        check.violation("still running after " + std::to_string(kWatchdogMs / 1000) + " s");
    } else if (ending.signal == SIGINT && interruptedAt && !saidSomething &&
               outText.find(completeMessage) != std::string::npos) {
        // The campaign's Ctrl-C came once the transfer had ended and been told, while the
        // program was on its way out and its handler already gone: the shell sees the
        // interrupt, as for any program. Judged as the completed transfer it reported.
        result.ending = Ending::Completed;
        check.note(
            "Ctrl-C while the program was ending, after it had reported the transfer "
            "complete");
    } else if (ending.signal == SIGINT && interruptedAt && !boxStarted && !saidSomething &&
               outText.empty()) {
        // The Ctrl-C came before the program had set up its handler, while it was still
        // starting (the sanitizer build takes a moment): it ended by the signal before it
        // opened the port or wrote anything. Judged as a cancelled transfer.
        interruptedBeforeStart = true;
        result.ending = Ending::Failed;
        check.note("Ctrl-C while the program was starting, before it opened the port");
    } else if (ending.signal != 0) {
        result.ending = Ending::Crashed;
        result.exitStatus = -ending.signal;
        check.violation(std::string("ended by signal ") + strsignal(ending.signal));
    } else {
        result.exitStatus = ending.exitStatus;
        result.ending = result.exitStatus == 0   ? Ending::Completed
                        : result.exitStatus == 1 ? Ending::Failed
                                                 : Ending::WrongStatus;
        if (result.ending == Ending::WrongStatus) {
            check.violation("exit status " + std::to_string(result.exitStatus));
        }
    }
    const bool completed = result.ending == Ending::Completed;
    // Ctrl-C is the user's own doing: the program says so on standard output and leaves
    // standard error to errors.
    const bool cancelled =
        interruptedBeforeStart ||
        (interruptedAt && !saidSomething && outText.find("Cancelled") != std::string::npos);
    if (result.ending == Ending::Failed && !saidSomething && !cancelled) {
        check.violation("exit 1 with nothing on standard error");
    }
    if (completed && saidSomething) {
        check.violation("exit 0 with words on standard error: " + errText.substr(0, 200));
    }
    if (errText.find("Sanitizer") != std::string::npos ||
        errText.find("runtime error:") != std::string::npos) {
        check.violation("a sanitizer report on standard error");
    }
    // A packet rejected and sent again is still counted as lost: such a transfer ends with
    // exit 1 and says so, but everything must have arrived.
    const bool packetsLost =
        result.ending == Ending::Failed && errText.find("Packets lost") != std::string::npos;
    if (c.mustComplete() && !completed && !packetsLost && !hung) {
        check.violation("a fault the protocol recovers from failed the transfer");
    }
    const bool whole = completed || packetsLost;

    // Time bounds: a cut or Ctrl-C ends the program at once, nothing keeps it longer than the
    // longest time-out after the box's last byte.
    if (interruptedAt && msBetween(*interruptedAt, ended) > kPromptEndMs) {
        check.violation("ended " + std::to_string(msBetween(*interruptedAt, ended)) +
                        " ms after Ctrl-C");
    }
    if (line.cut() && line.cutTime() < ended && msBetween(line.cutTime(), ended) > kPromptEndMs) {
        check.violation("ended " + std::to_string(msBetween(line.cutTime(), ended)) +
                        " ms after the cable was cut");
    }
    const Clock::time_point lastByte = std::max(start, std::min(line.lastWrite(), ended));
    if (!stalled && msBetween(lastByte, ended) >
                        (line.wroteAnything() ? kLongestSilenceMs : kLongestFirstWaitMs)) {
        check.violation("ended " + std::to_string(msBetween(lastByte, ended)) +
                        " ms after the box's last byte");
    }

    if (download) {
        checkDownload(image, sent ? &*sent : nullptr, out, whole, check);
    } else {
        checkUpload(c, image, received ? &*received : nullptr, whole, check);
        if (snapshot(src) != sourceFiles) {
            check.violation("the upload changed its source files");
        }
    }

    if (options.verbose) {
        std::cout << "--- box\n";
        for (const auto& l : boxLog) {
            std::cout << l << "\n";
        }
        std::cout << "--- vx20 " << (dir / "vx20.out").string() << "\n"
                  << outText << "--- vx20 standard error\n"
                  << errText << "---\n";
    }
    if (mounted) {
        ::umount2(out.c_str(), MNT_DETACH);
        mounted = false;
    }
    if (result.violations.empty() && !options.keep) {
        fs::remove_all(dir, ec);
    }
    return result;
}

}  // namespace vx20::soak
