#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "temp_dir.h"

namespace varnix::test {

// Records the waits asked for instead of sleeping.
class CountingClock : public platform::Clock {
  public:
    void SleepMs(int ms) override { sleeps.push_back(ms); }
    std::vector<int> sleeps;
};

// Records the waits and runs a step at each, in order: the world changing
// while the code waits. Waits beyond the steps change nothing.
class SteppingClock : public CountingClock {
  public:
    explicit SteppingClock(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {}
    void SleepMs(int ms) override {
        CountingClock::SleepMs(ms);
        if (sleeps.size() <= steps_.size()) steps_[sleeps.size() - 1]();
    }

  private:
    std::vector<std::function<void()>> steps_;
};

// Each wait leaves the next version of the file at path, as a server that
// rewrites it in place.
inline SteppingClock RewritingClock(const std::string& path,
                                    const std::vector<std::string>& versions) {
    std::vector<std::function<void()>> steps;
    for (const std::string& version : versions)
        steps.push_back([path, version] { WriteFile(path, version); });
    return SteppingClock(std::move(steps));
}

}  // namespace varnix::test
