/*
 * Reads what a server publishes about itself and its jobs in the status file on its share. Most
 * functions work on a snapshot, so that several answers can come from one version of the file; the
 * overloads that take a path load a fresh snapshot on every call. Since the server may be
 * rewriting the file, ReadStatusReading and CheckServerOnline read again after short waits.
 * Missing texts become "Unknown" and missing numbers 0.
 */
#include "server/status.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "job/job_description.h"
#include "job/text_format.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace varnix {

namespace {

constexpr const char* kSystem = "System";
constexpr const char* kJobList = "JobList";
constexpr const char* kCompletedJobs = "CompletedJobs";
constexpr const char* kUnknownText = "Unknown";

// The lists count from zero: the first entry is "Job0".
std::string JobKey(std::size_t i) { return "Job" + std::to_string(i); }

// The array's size N is deduced and passed as the read limit, so the limit follows the field if
// its size changes.
template <std::size_t N>
void ReadText(char (&field)[N], const StatusSnapshot& status, std::string_view section,
              std::string_view key) {
    SetField(field, status.GetString(section, key, kUnknownText, N));
}

}  // namespace

std::string StatusFilePath(std::string_view server) {
    return std::string(server) + "\\VarnixJobsNW\\Status\\QZSTATUS.TXT";
}

StatusSnapshot ReadStatusSnapshot(const std::string& statusPath) {
    return StatusSnapshot::Load(statusPath);
}

// Speaks only of a file that is too big. Empty text does not mean the read succeeded: for other
// failures callers have to look at Error() themselves.
std::string StatusReadError(const StatusSnapshot& status, std::string_view statusPath) {
    if (status.Error() != EFBIG) return {};
    constexpr double kMiB = 1024.0 * 1024.0;
    char size[64];
    std::snprintf(size, sizeof size, "%llu bytes (%.1f MiB)",
                  static_cast<unsigned long long>(status.FileBytes()),
                  static_cast<double>(status.FileBytes()) / kMiB);
    // Shifting by 20 bits turns the byte limit into whole MiB.
    return FormatText("The status file %s is %s, too big to read: at most %i MiB is read.",
                      std::string(statusPath), std::string(size),
                      static_cast<int>(platform::kMaxProfileBytes >> 20));
}

// A missing file counts as a reading, because its absence is an answer that reading again soon
// would not improve. A file that was read but lacks SystemStatus does not count, as it may be half
// written.
bool IsStatusReading(const StatusSnapshot& status) {
    if (status.Error() == ENOENT) return true;
    return status.Error() == 0 && status.Find(kSystem, "SystemStatus").has_value();
}

// Reads at most five times with 100 ms between, so it waits 400 ms at the longest. The last
// snapshot is returned even if it is still no reading; callers check it with IsStatusReading.
StatusSnapshot ReadStatusReading(const std::function<StatusSnapshot()>& read,
                                 platform::Clock& clock) {
    constexpr int kReads = 5;
    StatusSnapshot status = read();
    // Only a file read whole can be caught half written; a failed read is not
    // mended by waiting, and a silent share would only be waited for again.
    for (int i = 1; i < kReads && status.Error() == 0 && !IsStatusReading(status); ++i) {
        clock.SleepMs(100);
        status = read();
    }
    return status;
}

StatusSnapshot ReadStatusReading(const std::string& statusPath, platform::Clock& clock) {
    return ReadStatusReading([&] { return ReadStatusSnapshot(statusPath); }, clock);
}

// Meant for a snapshot that IsStatusReading refused: it tells a failed read from a file that was
// read but holds no status.
std::string NoReadingMessage(const StatusSnapshot& status, std::string_view statusPath) {
    if (status.Error() != 0)
        return FormatText("The status file %s cannot be read (%s).", std::string(statusPath),
                          std::string(std::strerror(status.Error())));
    return FormatText(
        "The status file %s holds no server status ([System] SystemStatus): the "
        "server may be rewriting it.",
        std::string(statusPath));
}

ServerStatus ReadServerStatus(const StatusSnapshot& status) {
    ServerStatus server;
    ReadText(server.SystemDesc, status, kSystem, "SystemDesc");
    ReadText(server.SystemStatus, status, kSystem, "SystemStatus");
    server.GoodDiscsLife = status.GetInt(kSystem, "GoodDiscsLife", 0);
    server.BadDiscsLife = status.GetInt(kSystem, "BadDiscsLife", 0);
    server.GoodDiscsLaunch = status.GetInt(kSystem, "GoodDiscsLaunch", 0);
    server.BadDiscsLaunch = status.GetInt(kSystem, "BadDiscsLaunch", 0);
    server.DriveSpace = status.GetInt(kSystem, "DriveSpace", 0);
    return server;
}

// The job's id is the name of its section. A job without a section gives "Unknown" and zeros
// instead of an error, so use JobIdInUse to learn whether it is listed.
JobStatusEntry ReadJobStatus(const StatusSnapshot& status, std::string_view jobId) {
    JobStatusEntry job;
    ReadText(job.JobID, status, jobId, "JobID");
    ReadText(job.ClientID, status, jobId, "ClientID");
    ReadText(job.CurrentStatus, status, jobId, "CurrentStatus");
    ReadText(job.TimeStarted, status, jobId, "TimeStarted");
    ReadText(job.TimeCreated, status, jobId, "TimeCreated");
    ReadText(job.TimeCompleted, status, jobId, "TimeCompleted");
    job.BadDiscs = status.GetInt(jobId, "BadDiscs", 0);
    job.DiscsAhead = status.GetInt(jobId, "DiscsAhead", 0);
    job.DiscsRemaining = status.GetInt(jobId, "DiscsRemaining", 0);
    job.GoodDiscs = status.GetInt(jobId, "GoodDiscs", 0);
    job.JobsAhead = status.GetInt(jobId, "JobsAhead", 0);
    return job;
}

bool JobIdInUse(const StatusSnapshot& status, std::string_view jobId) {
    for (const char* list : {kJobList, kCompletedJobs}) {
        for (std::size_t i = 0;; ++i) {
            const std::string listed = status.GetString(list, JobKey(i), "", 100);
            // The first missing number ends a list: with Job0, Job1 and Job3 present, Job3 is not
            // seen.
            if (listed.empty()) break;
            if (platform::EqualNoCase(listed, jobId)) return true;
        }
    }
    return false;
}

// Current jobs come before completed ones, each in the order of the file. MyJobs searches both
// lists and keeps the entries whose ClientID equals ownClientId exactly, case included.
std::vector<std::string> ListJobNames(const StatusSnapshot& status, JobListFilter filter,
                                      std::string_view ownClientId, std::size_t capacity) {
    std::vector<std::string> names;
    if (capacity == 0) return names;
    const bool current = filter != JobListFilter::CompletedJobs;
    const bool completed = filter != JobListFilter::CurrentJobs;
    for (const char* list : {kJobList, kCompletedJobs}) {
        // Comparing pointers is enough here, as the loop runs over these very constants.
        if (list == kJobList ? !current : !completed) continue;
        for (std::size_t i = 0;; ++i) {
            const std::string id = status.GetString(list, JobKey(i), "", 256);
            if (id.empty()) break;
            if (filter == JobListFilter::MyJobs &&
                status.GetString(id, "ClientID", "", 32) != ownClientId)
                continue;
            // Shortened only now, because the ClientID lookup above needs the full id as its
            // section name. A name of 120 characters is returned as its first 99.
            names.push_back(id.substr(0, 99));
            if (names.size() >= capacity) return names;
        }
    }
    return names;
}

// Loads the whole file for this one answer; to ask for the server and its jobs together, load one
// snapshot and pass it to the other overloads.
ServerStatus ReadServerStatus(const std::string& statusPath) {
    return ReadServerStatus(ReadStatusSnapshot(statusPath));
}

JobStatusEntry ReadJobStatus(const std::string& statusPath, std::string_view jobId) {
    return ReadJobStatus(ReadStatusSnapshot(statusPath), jobId);
}

ServerSummary ReadServerSummary(std::string_view server) {
    const std::string path = StatusFilePath(server);
    const StatusSnapshot status = ReadStatusSnapshot(path);
    // The third value lets the caller tell a file too big to read from a server whose status is
    // merely unknown.
    return {status.GetString(kSystem, "SystemStatus", kUnknownText, 256),
            status.GetInt(kSystem, "DriveSpace", 0), StatusReadError(status, path)};
}

// Looks up to five times, 100 ms apart, and stops at the first status other than "Offline". A
// missing status counts as "Offline", so a file caught half written gets another chance.
OnlineCheck CheckServerOnline(const std::string& statusPath, platform::Clock& clock) {
    constexpr int kReads = 5;
    std::optional<platform::FileStamp> last;
    for (int read = 0; read < kReads; ++read) {
        if (read > 0) clock.SleepMs(100);
        // The same version of the file gives the same answer: a server that
        // wrote "Offline" into a large file is not read five times over.
        const std::optional<platform::FileStamp> stamp = platform::StampOf(statusPath);
        // A skipped look still uses up one of the five. Without a stamp the file is read anyway,
        // since nothing shows that it is unchanged.
        if (read > 0 && stamp && stamp == last) continue;
        // The stamp was taken before the read: if the file changes in between, the next stamp
        // differs and the new version is read too.
        last = stamp;
        const StatusSnapshot status = ReadStatusSnapshot(statusPath);
        // A file that is too big ends the check at once, with the reason.
        if (std::string error = StatusReadError(status, statusPath); !error.empty())
            return {false, std::move(error)};
        const std::string state = status.GetString(kSystem, "SystemStatus", "Offline", 100);
        if (strcasecmp(state.c_str(), "Offline") != 0) return {true, {}};
    }
    return {};
}

// Asks for zero bytes, so the check does not have to fetch the contents over the network.
bool HasStatusFile(std::string_view server) {
    std::string nothing;
    return platform::ReadFileStart(StatusFilePath(server), 0, nothing) == 0;
}

}  // namespace varnix
