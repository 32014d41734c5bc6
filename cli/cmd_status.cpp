/*
 * Reports on a server from the status file in its share: either its state and job list, or just
 * whether it is online. RunStatus reads that file into one snapshot and takes the server record,
 * the job names and each job's record from it, so the parts of a report belong together. Both
 * commands find the server through ChosenServer, which has already printed the reason when it
 * returns nothing.
 */
#include <iostream>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/json.h"
#include "help/varnix_help.h"
#include "job/job_description.h"
#include "platform/paths.h"
#include "platform/smb.h"
#include "platform/text.h"
#include "server/status.h"

namespace varnix::cli {

namespace {

// The printed job count is the size of the list returned under this limit.
constexpr std::size_t kListCapacity = 99;

struct FilterName {
    const char* name;
    JobListFilter filter;
};
// Matched exactly, so "All" is refused. The message in RunStatus spells out the same words and has
// to change along with this table.
constexpr FilterName kFilters[] = {{"all", JobListFilter::AllJobs},
                                   {"current", JobListFilter::CurrentJobs},
                                   {"completed", JobListFilter::CompletedJobs},
                                   {"mine", JobListFilter::MyJobs}};

int RunStatus(const Args& args) {
    const std::string filterName = args.Get("--filter").value_or("all");
    const FilterName* filter = nullptr;
    for (const FilterName& f : kFilters)
        if (filterName == f.name) filter = &f;
    if (!filter) {
        Fail("--filter takes all, current, completed or mine");
        return kExitUsage;
    }
    const auto server = ChosenServer(args);
    if (!server) return kExitFailure;

    const std::string path = StatusFilePath(*server);
    const StatusSnapshot snapshot = ReadStatusReading(path);
    // Leaves before anything goes to standard output, so a JSON reader gets no half-written
    // object.
    if (const std::string error = StatusReadError(snapshot, path); !error.empty()) {
        Fail(error);
        return kExitFailure;
    }
    const ServerStatus status = ReadServerStatus(snapshot);
    const auto ids = ListJobNames(snapshot, filter->filter, ClientName(), kListCapacity);

    if (args.Has("--json")) {
        std::cout << "{\"server\": " << JsonString(*server)
                  << ", \"description\": " << JsonString(GetField(status.SystemDesc))
                  << ", \"status\": " << JsonString(GetField(status.SystemStatus))
                  << ", \"drive_space\": " << status.DriveSpace
                  << ", \"filter\": " << JsonString(filter->name) << ", \"jobs\": [";
        // The separator goes before each entry but the first: i is 0 there and gives an empty
        // string, so no comma trails the last job.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const JobStatusEntry job = ReadJobStatus(snapshot, ids[i]);
            std::cout << (i ? ", " : "") << "{\"id\": " << JsonString(ids[i])
                      << ", \"client\": " << JsonString(GetField(job.ClientID))
                      << ", \"status\": " << JsonString(GetField(job.CurrentStatus)) << "}";
        }
        std::cout << "]}\n";
    } else {
        using platform::TerminalText;
        // Text taken from the status file goes through TerminalText here, while the JSON branch
        // relies on the escaping in JsonString.
        std::cout << "Server: " << *server << " (" << TerminalText(GetField(status.SystemDesc))
                  << ")\n"
                  << "Status: " << TerminalText(GetField(status.SystemStatus)) << "\n"
                  << "Drive Space: " << status.DriveSpace << " MB\n"
                  << "Jobs (" << filter->name << "): " << ids.size() << "\n";
        for (const std::string& id : ids) {
            const JobStatusEntry job = ReadJobStatus(snapshot, id);
            std::cout << "  " << TerminalText(id) << "\t" << TerminalText(GetField(job.ClientID))
                      << "\t" << TerminalText(GetField(job.CurrentStatus)) << "\n";
        }
    }
    // Comes after the output, so a script can receive a complete JSON object and still a failing
    // exit status; it has to look at both.
    if (!HasStatusFile(*server)) {
        Fail("cannot read the status file " + platform::LocalPath(path) +
             (platform::SmbChosen() ? " (does the server answer over SMB on its share?)"
                                    : " (is the server's share mounted there?)"));
        return kExitFailure;
    }
    return kExitOk;
}

int RunOnline(const Args& args) {
    const auto server = ChosenServer(args);
    if (!server) return kExitFailure;
    const OnlineCheck check = CheckServerOnline(StatusFilePath(*server));
    if (!check.error.empty()) {
        Fail(check.error);
        return kExitFailure;
    }
    std::cout << *server << (check.online ? " is online\n" : " is offline\n");
    // Offline and a failed check share one exit status. They differ in where the words go: "is
    // offline" to standard output, an error to standard error.
    return check.online ? kExitOk : kExitFailure;
}

}  // namespace

const Command& StatusCommand() {
    // Static because callers keep the address of the returned record. The flag beside an option
    // tells whether it takes a value.
    static const Command command{"status",
                                 help::kStatusUsage,
                                 {{"--server", true}, {"--filter", true}, {"--json", false}},
                                 RunStatus};
    return command;
}

const Command& OnlineCommand() {
    static const Command command{"online", help::kOnlineUsage, {{"--server", true}}, RunOnline};
    return command;
}

}  // namespace varnix::cli
