#include "platform/interrupt.h"

#include <windows.h>

#include <csignal>

namespace vx20::platform {

namespace {

// The handler runs on a thread of its own that the system starts, so both are atomics.
std::atomic<std::atomic<int>*> cancelTarget{nullptr};
std::atomic<int> lastSignal{0};
std::atomic<bool> cancelHandled{false};
std::atomic<std::atomic<bool>*> stopTarget{nullptr};

// How long a closing console waits for the transfer to close the port; the system ends
// the process anyway a few seconds after the close event.
constexpr DWORD closeGraceMs = 3000;

int signalFor(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return SIGINT;
        case CTRL_BREAK_EVENT:
            return SIGBREAK;
        default:
            return SIGTERM;  // the console closes, the user logs off, the system shuts down
    }
}

BOOL WINAPI onCancelEvent(DWORD event) {
    std::atomic<int>* target = cancelTarget.load();
    // Once only: the next event takes the default action and ends the program.
    if (target == nullptr || cancelHandled.exchange(true)) {
        return FALSE;
    }
    lastSignal.store(signalFor(event));
    target->store(1);
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        Sleep(closeGraceMs);  // returning would end the process at once
    }
    return TRUE;
}

BOOL WINAPI onStopEvent(DWORD event) {
    std::atomic<bool>* target = stopTarget.load();
    if (target == nullptr) {
        return FALSE;
    }
    target->store(true);
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        Sleep(closeGraceMs);
    }
    return TRUE;
}

}  // namespace

CancelOnInterrupt::CancelOnInterrupt(std::atomic<int>& cancelRequested) {
    lastSignal.store(0);
    cancelHandled.store(false);
    cancelTarget.store(&cancelRequested);
    SetConsoleCtrlHandler(onCancelEvent, TRUE);
}

CancelOnInterrupt::~CancelOnInterrupt() {
    SetConsoleCtrlHandler(onCancelEvent, FALSE);
    cancelTarget.store(nullptr);
}

int CancelOnInterrupt::receivedSignal() {
    return lastSignal.load();
}

StopOnInterrupt::StopOnInterrupt(std::atomic<bool>& stop) {
    stopTarget.store(&stop);
    SetConsoleCtrlHandler(onStopEvent, TRUE);
}

StopOnInterrupt::~StopOnInterrupt() {
    SetConsoleCtrlHandler(onStopEvent, FALSE);
    stopTarget.store(nullptr);
}

}  // namespace vx20::platform
