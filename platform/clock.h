#pragma once

namespace varnix::platform {

// The fixed waits of the program go through this, so tests can shorten them.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual void SleepMs(int ms) = 0;
};

// Really sleeps.
Clock& SystemClock();

}  // namespace varnix::platform
