#pragma once

#include <functional>
#include <numeric>
#include <vector>

#include "platform/clock.h"

namespace varnix::testing {

// Records the waits asked for and returns at once.
class TestClock : public platform::Clock {
  public:
    void SleepMs(int ms) override;

    const std::vector<int>& Sleeps() const { return sleeps_; }
    long long TotalMs() const { return std::accumulate(sleeps_.begin(), sleeps_.end(), 0LL); }
    void Clear() { sleeps_.clear(); }
    // Runs during each wait (after it is recorded), e.g. to change the world the
    // waiting code polls.
    void OnSleep(std::function<void(int ms)> hook) { hook_ = std::move(hook); }

  private:
    std::vector<int> sleeps_;
    std::function<void(int)> hook_;
};

}  // namespace varnix::testing
