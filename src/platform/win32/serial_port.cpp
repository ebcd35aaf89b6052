/*
 * A Windows COM port as a `SerialLink`. `open` maps the name to a device, sets raw 8N1, checks
 * what the driver kept and pushes the first waits. Reads and writes set one absolute deadline per
 * call and loop in slices of at most `nextWaitMs`. Before each slice, `useWaits` gives the port
 * the remaining time as its total time-out, but only when that time differs from the constants
 * cached in `readWaitInForce_` and `writeWaitInForce_`. `close` drops the handle and the driver's
 * own speed. `open` clears the cache again, so a fresh handle always gets its time-outs.
 */
#include "platform/win32/serial_port.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <thread>

#include "platform/platform.h"
#include "platform/win32/line_settings.h"
#include "platform/win32/wide_text.h"

namespace vx20 {
namespace {

// ReadFile and WriteFile take a DWORD count, so a larger request is cut into pieces of at most
// this size.
constexpr std::size_t largestTransfer = std::numeric_limits<DWORD>::max();

HANDLE asHandle(void* handle) {
    return static_cast<HANDLE>(handle);
}

std::string lastSystemErrorText() {
    return platform::systemErrorText(platform::lastSystemError());
}

// Milliseconds left until `deadline`, rounded up so that a wait never ends early.
DWORD millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
        return 0;
    }
    // Rounding up means 1500.2 ms left becomes a wait of 1501, never 1500.
    return static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

Win32SerialLink::~Win32SerialLink() {
    close();
}

OpenStatus Win32SerialLink::failOpen(OpenStatus status, std::string reason) {
    // Closing first means that no failure after CreateFileW leaves a half-set handle open.
    close();
    lastError_ = std::move(reason);
    return status;
}

OpenStatus Win32SerialLink::open(const std::string& portName, int baudRate) {
    // The open port belongs to the transfer that opened it: a second open is refused and
    // leaves it as it is, never closes it under that transfer.
    if (isOpen()) {
        lastError_ = "the port is open already, for a transfer that is still running";
        return OpenStatus::CannotOpen;
    }
    lastError_.clear();
    // A speed kept from an earlier open must not survive into this one.
    ownSpeed_.reset();
    const std::optional<std::string> device = platform::devicePathForPort(portName);
    if (!device) {
        return failOpen(OpenStatus::CannotOpen,
                        "\"" + portName +
                            "\" is not a known port (COM1 to COM255, or a device name such as "
                            "\\\\.\\COM20)");
    }
    const PortOpenArguments how = portOpenArguments();
    const std::wstring wideDevice = win32::widen(*device);
    const HANDLE handle = CreateFileW(wideDevice.c_str(), how.access, how.shareMode, nullptr,
                                      how.creation, how.flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return failOpen(OpenStatus::CannotOpen, lastSystemErrorText());
    }
    handle_ = handle;
    // Zeroing the cache forces the first `useWaits` to call SetCommTimeouts on this handle, even
    // when the times match the last port's.
    readWaitInForce_ = 0;
    writeWaitInForce_ = 0;

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle, &dcb)) {
        return failOpen(OpenStatus::CannotGetState, lastSystemErrorText());
    }
    if (baudRate <= 0) {
        return failOpen(OpenStatus::CannotSetState, "the system cannot set a line speed of " +
                                                        std::to_string(baudRate) + " baud");
    }
    // Kept unchanged so that `checkTakenLine` can tell what the driver changed from what it was
    // asked to take.
    const DCB before = dcb;
    applyLineSettings(dcb, baudRate);
    if (!SetCommState(handle, &dcb)) {
        return failOpen(OpenStatus::CannotSetState, lastSystemErrorText());
    }
    // Check what the port took: a driver may accept a setting it cannot keep.
    DCB taken{};
    taken.DCBlength = sizeof taken;
    if (!GetCommState(handle, &taken)) {
        return failOpen(OpenStatus::CannotSetState, lastSystemErrorText());
    }
    switch (checkTakenLine(before, dcb, taken)) {
        case LineCheck::Taken:
            break;
        case LineCheck::OwnSpeed:
            // The driver runs at a speed of its own, so the port is kept open and callers read
            // that speed through `ownSpeed()`.
            ownSpeed_ = static_cast<int>(taken.BaudRate);
            break;
        case LineCheck::FormatRefused:
            return failOpen(OpenStatus::CannotSetState,
                            "the port did not take 8 data bits, no parity, 1 stop bit in raw mode");
        case LineCheck::SpeedRefused:
            return failOpen(OpenStatus::CannotSetState,
                            "the port did not take " + std::to_string(baudRate) +
                                " baud; it runs at " + std::to_string(taken.BaudRate) + " baud");
    }
    // The current time-outs take effect now, not first at the next read or write.
    if (!useWaits(nextWaitMs(deadlineAfter(readTimeoutMs_)),
                  nextWaitMs(deadlineAfter(writeTimeoutMs_)))) {
        return failOpen(OpenStatus::CannotSetState, lastSystemErrorText());
    }
    return OpenStatus::Ok;
}

void Win32SerialLink::setTimeouts(int readTotalMs, int writeTotalMs) {
    readTimeoutMs_ = std::max(readTotalMs, 0);
    writeTimeoutMs_ = std::max(writeTotalMs, 0);
    if (isOpen()) {
        // A failure here zeroes the cache, so the next read or write tries SetCommTimeouts again.
        useWaits(nextWaitMs(deadlineAfter(readTimeoutMs_)),
                 nextWaitMs(deadlineAfter(writeTimeoutMs_)));
    }
}

Win32SerialLink::Deadline Win32SerialLink::deadlineAfter(int totalMs) {
    // A total of 0 or less sets no deadline. `nextWaitMs` then hands out `longestPortWaitMs`
    // slices for as long as it takes.
    if (totalMs <= 0) {
        return std::nullopt;
    }
    return Clock::now() + std::chrono::milliseconds(totalMs);
}

unsigned long Win32SerialLink::nextWaitMs(Deadline deadline) const {
    DWORD wait = longestPortWaitMs;
    if (deadline) {
        wait = millisecondsUntil(*deadline);
        if (wait == 0) {
            return 0;
        }
    }
    return wait;
}

bool Win32SerialLink::useWaits(unsigned long readMs, unsigned long writeMs) {
    // The unchanged case skips a driver call on each slice.
    if (readMs == readWaitInForce_ && writeMs == writeWaitInForce_) {
        return true;
    }
    COMMTIMEOUTS timeouts = commTimeoutsFor(static_cast<int>(readMs), static_cast<int>(writeMs));
    if (!SetCommTimeouts(asHandle(handle_), &timeouts)) {
        readWaitInForce_ = 0;
        writeWaitInForce_ = 0;
        return false;
    }
    // The constants `commTimeoutsFor` actually put in the structure are cached, so later
    // comparisons are made against what the port holds.
    readWaitInForce_ = timeouts.ReadTotalTimeoutConstant;
    writeWaitInForce_ = timeouts.WriteTotalTimeoutConstant;
    return true;
}

bool Win32SerialLink::portStillThere() {
    DWORD errors = 0;
    COMSTAT status{};
    // ClearCommError fails on a handle whose device has gone. As a side effect it also clears the
    // port's error flags.
    return ClearCommError(asHandle(handle_), &errors, &status) != 0;
}

ReadResult Win32SerialLink::failRead(std::size_t count, std::string reason) {
    lastError_ = std::move(reason);
    // The result is flagged failed but still carries the bytes that arrived before the failure.
    return {count, true};
}

ReadResult Win32SerialLink::readByte(std::uint8_t& byte) {
    return readBlock(&byte, 1);
}

ReadResult Win32SerialLink::readBlock(std::uint8_t* buffer, std::size_t size) {
    if (!isOpen()) {
        return failRead(0, "the port is not open");
    }
    // The deadline is taken once, so the read time-out counts from the start of the call and not
    // from each slice.
    const Deadline deadline = deadlineAfter(readTimeoutMs_);
    std::size_t got = 0;
    while (got < size) {
        const DWORD wait = nextWaitMs(deadline);
        if (wait == 0) {
            break;  // the read time-out ran out
        }
        // Only the read wait changes. The write wait in force is passed back unchanged so it is
        // not re-sent.
        if (!useWaits(wait, writeWaitInForce_)) {
            return failRead(got, lastSystemErrorText());
        }
        const DWORD ask = static_cast<DWORD>(std::min(size - got, largestTransfer));
        // The end of the slice is taken before ReadFile, so that sleeping to it never waits longer
        // than the slice.
        const Clock::time_point sliceEnd = Clock::now() + std::chrono::milliseconds(wait);
        DWORD n = 0;
        if (!ReadFile(asHandle(handle_), buffer + got, ask, &n, nullptr)) {
            return failRead(got, lastSystemErrorText());
        }
        got += n;
        if (got == size) {
            // A full buffer returns at once without the port check below.
            break;
        }
        // Some drivers answer at once with nothing (a pulled adapter): the rest of the
        // wait is waited out here, so that a silent read never spins a core.
        // (A sleep may end a little early: it is taken up again.)
        while (n == 0 && Clock::now() < sliceEnd) {
            std::this_thread::sleep_until(sliceEnd);
        }
        // The wait ran out with the line silent, or the port has gone.
        if (!portStillThere()) {
            // A short slice with no ReadFile error is checked here. A port that no longer reports
            // its state ends the read as failed, with the bytes got so far.
            return failRead(got, "the port no longer answers: " + lastSystemErrorText());
        }
    }
    // The read may be short when the deadline has passed; `failed` stays false.
    return {got, false};
}

std::size_t Win32SerialLink::writeByte(std::uint8_t byte) {
    return writeBlock(&byte, 1);
}

std::size_t Win32SerialLink::writeBlock(const std::uint8_t* data, std::size_t size) {
    if (!isOpen()) {
        lastError_ = "the port is not open";
        return 0;
    }
    // As with reads, one deadline covers the whole write.
    const Deadline deadline = deadlineAfter(writeTimeoutMs_);
    std::size_t sent = 0;
    while (sent < size) {
        const DWORD wait = nextWaitMs(deadline);
        if (wait == 0) {
            break;  // the write time-out ran out
        }
        // The read wait in force is kept, so only the write constant can change.
        if (!useWaits(readWaitInForce_, wait)) {
            lastError_ = lastSystemErrorText();
            // On a failure the count already sent is dropped and 0 is returned, as the header
            // states.
            return 0;
        }
        const DWORD ask = static_cast<DWORD>(std::min(size - sent, largestTransfer));
        DWORD n = 0;
        if (!WriteFile(asHandle(handle_), data + sent, ask, &n, nullptr)) {
            lastError_ = lastSystemErrorText();
            return 0;
        }
        sent += n;
    }
    // This is less than `size` only when the write deadline ran out.
    return sent;
}

void Win32SerialLink::close() {
    // A null handle means closed, so a second close and the destructor's close do nothing.
    if (handle_ == nullptr) {
        return;
    }
    CloseHandle(asHandle(handle_));
    handle_ = nullptr;
    ownSpeed_.reset();
}

}  // namespace vx20
