#pragma once

namespace vx20 {

// Scheduling priorities a download raises. Best effort: a refusal by the OS is ignored.
class Priorities {
  public:
    virtual ~Priorities() = default;
    virtual void raiseProcessToRealtime() = 0;  // never lowered again
    virtual void setThreadTimeCritical() = 0;   // around each partition's reception
    virtual void setThreadNormal() = 0;
};

// For tests and for callers that do not want the raise.
class NoPriorities final : public Priorities {
  public:
    void raiseProcessToRealtime() override {}
    void setThreadTimeCritical() override {}
    void setThreadNormal() override {}
};

}  // namespace vx20
