#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/network.h"
#include "platform/ui.h"

namespace varnix {

// Milliseconds of one wait for a probe thread.
inline constexpr int kProbeWaitMs = 20;

// Asks machine whether it offers share. A missing share is a final no; any other
// failure is asked again until attempts are used up (at least one question).
bool ProbeShare(platform::Network& network, const std::string& share, const std::string& machine,
                int attempts);

// Runs task on a thread of its own that nobody joins. False when no thread can
// be started. The search takes it as a parameter so tests can follow the threads.
using ThreadStarter = std::function<bool(std::function<void()> task)>;
bool StartDetachedThread(std::function<void()> task);

struct ServerSearch {
    std::vector<std::string> servers;  // "\\NAME", in the order the network gave the machines
    bool full = false;                 // a server was found after capacity were listed
};

// Lists the machines of the network that offer the job share, probing one at a
// time; each probe gets at most retries waits of kProbeWaitMs (a single look when
// retries <= 0) and is then given up on. An enumeration failure is reported
// through ui and gives nothing.
//
// Probe threads given up on keep running until their question returns and then
// use network once more: network must outlive them, i.e. live to the end of the
// program (LocalNetwork() does) or until the test has let every probe finish.
ServerSearch FindServers(std::size_t capacity, int retries, platform::Network& network,
                         platform::Clock& clock, platform::UserInterface& ui,
                         const ThreadStarter& startThread = StartDetachedThread);

// Every machine of the network, by bare name, without probing. An enumeration
// failure is reported through ui and gives nothing.
std::vector<std::string> ListAllMachines(platform::Network& network, platform::UserInterface& ui);

}  // namespace varnix
