#pragma once

#include <string>
#include <vector>

namespace varnix::platform {

enum class EnumResult { Ok, MoreData, Error };
enum class ProbeResult { Shared, NoSuchShare, OtherError };

// The machines of the local network and the share probe. Tests script their own.
// Probe() is called from worker threads and must be safe to call concurrently.
class Network {
public:
    virtual ~Network() = default;
    virtual EnumResult EnumerateMachines(std::vector<std::string>& names) = 0;
    virtual ProbeResult Probe(const std::string& machine, const std::string& share) = 0;
};

// Machines are the entries of the network root, sorted by name; a share exists
// when <root>/machine/share is a folder.
Network& LocalNetwork();

}  // namespace varnix::platform
