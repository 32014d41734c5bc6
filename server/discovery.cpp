#include "server/discovery.h"

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "job/job_description.h"
#include "job/names.h"

namespace varnix {

namespace {

// Exit states of a probe thread.
constexpr int kProbeRunning = -1;
constexpr int kProbeNoServer = 0;
constexpr int kProbeServer = 1;

// The machines, or nothing after telling the user why.
bool Enumerate(platform::Network& network, platform::UserInterface& ui,
               std::vector<std::string>& names) {
    names.clear();
    switch (network.EnumerateMachines(names)) {
        case platform::EnumResult::Ok:
        case platform::EnumResult::MoreData:  // the part that came in is used as it is
            return true;
        case platform::EnumResult::Error:
            break;
    }
    names.clear();
    // The system's own sentence, then where the machines were looked for.
    const std::string where = network.EnumerationProblem();
    ui.Message(std::string("An error occured trying to enumerate the servers, please try again.") +
                   (where.empty() ? "" : "\n" + where),
               "Error", platform::Buttons::Ok);
    return false;
}

// A machine name becomes a folder below the network root ("\\NAME" maps to
// <root>/NAME): one that is not a plain file name would point somewhere else.
bool UsableMachineName(const std::string& name) { return IsSafeShareName(name); }

// A server found by the search goes into a job's Server field as it is; a
// longer name would be cut there and so name another machine. (A machine
// picked by hand is checked for its status file under the cut name instead.)
constexpr std::size_t kMaxServerName = sizeof(JobDescription::Server) - 3;  // "\\" and the NUL

// Starts the probe of one machine. The thread owns its copy of the name and
// shares only the state with the caller, so one that is given up on can run to
// its end without touching anything of the search. nullptr when no thread starts.
std::shared_ptr<std::atomic<int>> StartProbe(platform::Network& network, std::string machine,
                                             const ThreadStarter& startThread) {
    auto state = std::make_shared<std::atomic<int>>(kProbeRunning);
    auto task = [&network, state, machine = std::move(machine)] {
        const bool shared = !machine.empty() && ProbeShare(network, kShareName, machine, 1);
        state->store(shared ? kProbeServer : kProbeNoServer);
    };
    if (!startThread(std::move(task))) return nullptr;
    return state;
}

}  // namespace

bool ProbeShare(platform::Network& network, const std::string& share, const std::string& machine,
                int attempts) {
    int asked = 0;
    do {
        switch (network.Probe(machine, share)) {
            case platform::ProbeResult::Shared:
                return true;
            case platform::ProbeResult::NoSuchShare:
                return false;
            case platform::ProbeResult::OtherError:
                break;
        }
    } while (++asked < attempts);
    return false;
}

bool StartDetachedThread(std::function<void()> task) {
    try {
        std::thread(std::move(task)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

ServerSearch FindServers(std::size_t capacity, int retries, platform::Network& network,
                         platform::Clock& clock, platform::UserInterface& ui,
                         const ThreadStarter& startThread) {
    ServerSearch search;
    std::vector<std::string> machines;
    if (!Enumerate(network, ui, machines)) return search;

    for (const std::string& machine : machines) {
        if (!UsableMachineName(machine) || machine.size() > kMaxServerName) continue;
        const auto state = StartProbe(network, machine, startThread);
        if (!state) break;  // no thread to be had: keep what was found

        int exitCode = state->load();
        for (int waits = 0; exitCode == kProbeRunning && waits < retries; ++waits) {
            clock.SleepMs(kProbeWaitMs);
            exitCode = state->load();
        }
        if (exitCode != kProbeServer) continue;  // not a server, or given up on

        if (search.servers.size() >= capacity) {
            search.full = true;
            break;
        }
        search.servers.push_back("\\\\" + machine);
    }
    // Why none answered where one may have, for the message of an empty search.
    if (search.servers.empty()) share::SetThreadRefusal(network.ProbeRefusal());
    return search;
}

std::vector<std::string> ListAllMachines(platform::Network& network, platform::UserInterface& ui) {
    std::vector<std::string> machines;
    if (!Enumerate(network, ui, machines)) return {};
    std::vector<std::string> usable;
    for (std::string& machine : machines)
        if (UsableMachineName(machine)) usable.push_back(std::move(machine));
    return usable;
}

}  // namespace varnix
