#pragma once
// A partition's progress as the window shows it: its bar, and the title that counts the
// packets lost so far.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "protocol/partition_progress.h"
#include "transfer/transfer_window.h"

namespace vx20 {

class PartitionBar final : public PartitionProgress {
  public:
    // `lostTitle` is the title's format, with %i for the count.
    PartitionBar(TransferWindow& window, int barId, const char* lostTitle)
        : window_(window), barId_(barId), lostTitle_(lostTitle) {}

    void announced(std::int32_t packets) override { window_.setBarRange(barId_, 0, packets); }
    void packetThrough() override { window_.stepBar(barId_, 1); }
    void lostSoFar(std::uint16_t lost) override {
        char title[titleBufferSize];
        std::snprintf(title, sizeof title, lostTitle_, static_cast<int>(lost));
        window_.setLostPacketsTitle(title, lost);
        window_.repaint();
    }
    void endedEarly(std::int32_t announced) override { window_.setBarPosition(barId_, announced); }

  private:
    static constexpr std::size_t titleBufferSize = 64;  // "Receiving Status - Packets lost: 65535"

    TransferWindow& window_;
    int barId_;
    const char* lostTitle_;
};

}  // namespace vx20
