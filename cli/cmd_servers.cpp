#include <iostream>

#include "cli/cli_ui.h"
#include "cli/command.h"
#include "cli/common.h"
#include "cli/json.h"
#include "help/varnix_help.h"
#include "platform/clock.h"
#include "platform/network.h"
#include "platform/paths.h"
#include "platform/smb.h"
#include "platform/text.h"
#include "server/discovery.h"
#include "server/settings.h"
#include "server/status.h"

namespace varnix::cli {

namespace {

// As many as the server list shows.
constexpr std::size_t kServerCapacity = 32;

int ListMachines(bool json) {
    CliUi ui(false, false);
    const auto machines = ListAllMachines(platform::LocalNetwork(), ui);
    if (json) std::cout << "[";
    for (std::size_t i = 0; i < machines.size(); ++i) {
        const std::string server = "\\\\" + machines[i];
        const bool hasStatus = HasStatusFile(server);
        if (json) {
            std::cout << (i ? ", " : "") << "{\"machine\": " << JsonString(machines[i])
                      << ", \"server\": " << JsonString(server)
                      << ", \"has_status_file\": " << (hasStatus ? "true" : "false") << "}";
        } else {
            std::cout << platform::TerminalText(machines[i]) << (hasStatus ? " (server)" : "")
                      << "\n";
        }
    }
    if (json) std::cout << "]\n";
    return ui.ShowedError() ? kExitFailure : kExitOk;
}

int SearchServers(bool json) {
    CliUi ui(false, false);
    // The probe threads given up on may outlive this call; the local network
    // lives as long as the program.
    const ServerSearch search = FindServers(kServerCapacity, ReadServerSearchRetry(),
                                            platform::LocalNetwork(), platform::SystemClock(), ui);
    if (json) std::cout << "[";
    bool tooBig = false;
    for (std::size_t i = 0; i < search.servers.size(); ++i) {
        const ServerSummary summary = ReadServerSummary(search.servers[i]);
        if (!summary.error.empty()) {
            Fail(summary.error);
            tooBig = true;
        }
        if (json) {
            std::cout << (i ? ", " : "") << "{\"server\": " << JsonString(search.servers[i])
                      << ", \"status\": " << JsonString(summary.status)
                      << ", \"drive_space\": " << summary.driveSpace << "}";
        } else {
            std::cout << platform::TerminalText(search.servers[i]) << "\t"
                      << platform::TerminalText(summary.status) << "\t" << summary.driveSpace
                      << "\n";
        }
    }
    if (json) std::cout << "]\n";
    if (search.servers.empty() && !ui.ShowedError()) {
        if (platform::SmbChosen())
            std::cerr << "No Varnix servers found over SMB among the machines named in "
                         "VARNIX_SMB_SERVERS and those announcing SMB on the network\n";
        else
            std::cerr << "No Varnix servers found under " << platform::NetworkRoot()
                      << " (each server's share is mounted there as NAME/VarnixJobsNW)\n";
    }
    if (search.full)
        Fail("more servers than " + std::to_string(kServerCapacity) +
             " answered; only the first are listed");
    return ui.ShowedError() || tooBig ? kExitFailure : kExitOk;
}

int Run(const Args& args) {
    const bool json = args.Has("--json");
    return args.Has("--all") ? ListMachines(json) : SearchServers(json);
}

}  // namespace

const Command& ServersCommand() {
    static const Command command{
        "servers", help::kServersUsage, {{"--all", false}, {"--json", false}}, Run};
    return command;
}

}  // namespace varnix::cli
