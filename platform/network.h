#pragma once

#include <string>
#include <vector>

#include "share/share.h"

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
    // After EnumerateMachines() gave Error: where the machines were looked
    // for and how to give some, for the user; empty when there is nothing to add.
    virtual std::string EnumerationProblem() { return {}; }
    // Why the last probe since EnumerateMachines() that found no share where
    // one may be found none (a machine speaking only SMB1), for the search's
    // message; probes run on threads of their own.
    virtual share::Refusal ProbeRefusal() { return {}; }
};

// Machines are the folders of the network root (links to folders too; names
// starting with "." are left out), sorted by name without regard to case. A
// missing root is a network without machines (Ok, none); a root that cannot be
// read is Error. A share exists when <root>/machine/share is a folder; "no such
// entry" (also a machine or share that is a file) is NoSuchShare, any other
// failure, and a name that is not one plain path component, OtherError.
// While SMB is chosen, the one UseSmbNetwork() gave, where one was.
Network& LocalNetwork();

// The machines and shares over SMB of a program that reaches them so
// (share/smb gives it as the program starts).
void UseSmbNetwork(Network* network);

}  // namespace varnix::platform
