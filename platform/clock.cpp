/*
 * Blocks the calling thread for the asked milliseconds through one process-wide instance, built on
 * first use; zero or less returns at once.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace varnix::platform {

namespace {
class RealClock : public Clock {
  public:
    void SleepMs(int ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};
}  // namespace

Clock& SystemClock() {
    static RealClock clock;
    return clock;
}

}  // namespace varnix::platform
