/*
 * The hook runs on the caller's thread, before SleepMs returns.
 */
#include "helpers/test_clock.h"

namespace varnix::testing {

void TestClock::SleepMs(int ms) {
    sleeps_.push_back(ms);
    if (hook_) hook_(ms);
}

}  // namespace varnix::testing
