#pragma once

#include <vector>

#include "platform/clock.h"

namespace varnix::test {

// Records the waits asked for instead of sleeping.
class CountingClock : public platform::Clock {
  public:
    void SleepMs(int ms) override { sleeps.push_back(ms); }
    std::vector<int> sleeps;
};

}  // namespace varnix::test
