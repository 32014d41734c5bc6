/*
 * Finds machines and job servers on the network and prints them in one of three ways, which Run
 * picks from the switches. The plain search reads a status summary from each server it finds,
 * --all marks the machines that have a status file, and --names prints bare machine names for
 * completion. Each way hands its own CliUi to the network code and asks it afterwards whether an
 * error was shown, so a list may be printed and the command still return kExitFailure. Results go
 * to standard output, as text made fit for the terminal or as a JSON array.
 */
#include <cstdlib>
#include <iostream>
#include <string>

#include "cli/cli_ui.h"
#include "cli/command.h"
#include "cli/common.h"
#include "cli/json.h"
#include "help/varnix_help.h"
#include "job/job_description.h"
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

constexpr int kNamesBrowseMs = 1000;

int ListMachines(bool json) {
    CliUi ui(false, false);
    const auto machines = ListAllMachines(platform::LocalNetwork(), ui);
    if (json) std::cout << "[";
    for (std::size_t i = 0; i < machines.size(); ++i) {
        // Status files are looked up by server name, which is the machine name behind two
        // backslashes: PC1 becomes \\PC1.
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

// Names alone, at once, for shell completion: no status files are read and
// no share is probed over SMB; Avahi gets a second at most.
int ListNames() {
    CliUi ui(false, false);
    const bool smb = platform::SmbChosen();
    if (smb) {
        // The browse time is only ever lowered: unset, empty or 3000 becomes 1000, while 400
        // stays. It has to be set before ListAllMachines starts to browse.
        const char* wait = std::getenv("VARNIX_SMB_BROWSE_MS");
        if (!wait || !*wait || std::atoi(wait) > kNamesBrowseMs)
            ::setenv("VARNIX_SMB_BROWSE_MS", std::to_string(kNamesBrowseMs).c_str(), 1);
    }
    // Without SMB a machine is named only if its probe finds the share; with SMB the test stops at
    // smb and the probe is skipped.
    platform::Network& network = platform::LocalNetwork();
    for (const std::string& machine : ListAllMachines(network, ui))
        if (smb || network.Probe(machine, kShareName) == platform::ProbeResult::Shared)
            std::cout << platform::TerminalText(machine) << "\n";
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
        // A server whose summary has an error still gets its row; the flag makes the command
        // return kExitFailure once the list is complete.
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
    // This message does not change the exit code, which depends on ui and tooBig alone. If ui has
    // already shown an error, that error stands as the reason for the empty list.
    if (search.servers.empty() && !ui.ShowedError()) {
        // Not a failure: the network has none. A machine that speaks only SMB1 says so.
        if (platform::SmbChosen())
            Fail(
                "no Varnix servers found over SMB among the machines named in "
                "VARNIX_SMB_SERVERS and those announcing SMB on the network");
        else
            Fail("no Varnix servers found under " + platform::NetworkRoot() +
                 " (each server's share is mounted there as NAME/VarnixJobsNW)");
    }
    if (search.full)
        Fail("more servers than " + std::to_string(kServerCapacity) +
             " answered; only the first are listed");
    return ui.ShowedError() || tooBig ? kExitFailure : kExitOk;
}

// The switches are not exclusive: --names wins over --all, and it prints plain lines even when
// --json is given.
int Run(const Args& args) {
    const bool json = args.Has("--json");
    if (args.Has("--names")) return ListNames();
    return args.Has("--all") ? ListMachines(json) : SearchServers(json);
}

}  // namespace

const Command& ServersCommand() {
    static const Command command{"servers",
                                 help::kServersUsage,
                                 {{"--all", false}, {"--json", false}, {"--names", false}},
                                 Run};
    return command;
}

}  // namespace varnix::cli
