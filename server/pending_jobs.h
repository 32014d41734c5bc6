#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The jobs this computer submitted with client notification on and whose end
// has not been told yet: a small state file of this user, shared by every
// submitter (the CLI, the window) and the notification agent.
namespace varnix {

struct PendingJob {
    std::int64_t submitted = 0;  // seconds since the epoch
    std::string server;          // "\\NAME"
    std::string jobKey;          // the identifier the server lists: CLIENT_NAME
    std::string name;            // the job's name as the user gave it

    bool operator==(const PendingJob&) const = default;
};

// A pending job is no longer followed once it is this old.
inline constexpr std::int64_t kPendingExpirySeconds = std::int64_t{7} * 24 * 60 * 60;

// $XDG_STATE_HOME/varnix/pending-jobs, else ~/.local/state/varnix/pending-jobs.
std::string PendingJobsPath();

// One job a line: "SECONDS<TAB>\\SERVER<TAB>KEY<TAB>NAME". A line that does not
// read so is left out.
std::vector<PendingJob> ParsePendingJobs(std::string_view text);
std::string FormatPendingJobs(const std::vector<PendingJob>& jobs);

// Reads the file without a lock (it is only ever replaced whole). A missing
// file is no job. 0 or the error number.
[[nodiscard]] int ReadPendingJobs(const std::string& path, std::vector<PendingJob>& jobs);

// Holds the file's lock while edit changes the jobs read from it, then replaces
// the file with what edit left, unless it changed nothing. Writers on this
// computer wait for each other. 0 or the error number.
[[nodiscard]] int UpdatePendingJobs(const std::string& path,
                                    const std::function<void(std::vector<PendingJob>&)>& edit);

// Adds a submitted job (replacing an entry of the same server and key). Empty,
// or the message saying why the job could not be recorded.
std::string RecordPendingJob(const std::string& path, const PendingJob& job);

// Whether two server names or job keys are the same to the server (case aside).
bool SameServerName(std::string_view a, std::string_view b);

}  // namespace varnix
