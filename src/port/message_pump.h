#pragma once

namespace vx20 {

// Lets the front end run while a transfer blocks: the GUI handles one round of pending
// events, the command line checks for a signal. Never waits.
class MessagePump {
  public:
    virtual ~MessagePump() = default;
    virtual void pumpOneMessage() = 0;
};

// A pump for front ends that have nothing to do between reads.
class NullMessagePump final : public MessagePump {
  public:
    void pumpOneMessage() override {}
};

}  // namespace vx20
