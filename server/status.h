#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/profile.h"

namespace varnix {

struct ServerStatus {
    char SystemDesc[100];
    char SystemStatus[100];
    std::int32_t DriveSpace;
    std::int32_t GoodDiscsLife;
    std::int32_t BadDiscsLife;
    std::int32_t GoodDiscsLaunch;
    std::int32_t BadDiscsLaunch;
};

struct JobStatusEntry {
    char ClientID[32];
    char JobID[100];
    char CurrentStatus[100];
    std::int32_t JobsAhead;
    std::int32_t DiscsAhead;
    std::int32_t DiscsRemaining;
    std::int32_t GoodDiscs;
    std::int32_t BadDiscs;
    char TimeCreated[100];
    char TimeStarted[100];
    char TimeCompleted[100];
};

enum class JobListFilter { AllJobs = 0, CurrentJobs = 1, CompletedJobs = 2, MyJobs = 3 };

// One version of a status file. A caller that reads many values (a refresh of
// the status dialog) takes one snapshot and reads them all from it.
using StatusSnapshot = platform::ProfileSnapshot;

// "\\NAME" + "\VarnixJobsNW\Status\QZSTATUS.TXT".
std::string StatusFilePath(std::string_view server);
StatusSnapshot ReadStatusSnapshot(const std::string& statusPath);

// A missing or unreachable status file reads as the defaults, as a stopped
// server's would. One too big to read (platform::kMaxProfileBytes) is a fault
// of its own: this gives its message, naming the size; empty for any other.
std::string StatusReadError(const StatusSnapshot& status, std::string_view statusPath);

// Whether the snapshot tells the server's state. The server writes
// [System] SystemStatus into every version of its file, so a file without it
// was caught while being rewritten (empty or cut) and its lists tell nothing.
// A missing file is a reading: no server keeps its state there.
bool IsStatusReading(const StatusSnapshot& status);

// The status file, read again while it is read whole but is no reading: at
// most five reads, 100 ms apart. The last read when none is a reading.
StatusSnapshot ReadStatusReading(const std::string& statusPath,
                                 platform::Clock& clock = platform::SystemClock());
// The same with each read made by read.
StatusSnapshot ReadStatusReading(const std::function<StatusSnapshot()>& read,
                                 platform::Clock& clock);

// Why a snapshot that is no reading tells nothing, for a message naming the file.
std::string NoReadingMessage(const StatusSnapshot& status, std::string_view statusPath);

ServerStatus ReadServerStatus(const StatusSnapshot& status);
JobStatusEntry ReadJobStatus(const StatusSnapshot& status, std::string_view jobId);
bool JobIdInUse(const StatusSnapshot& status, std::string_view jobId);
// Current jobs first, then completed ones, in the server's order; at most capacity.
std::vector<std::string> ListJobNames(const StatusSnapshot& status, JobListFilter filter,
                                      std::string_view ownClientId, std::size_t capacity);

// The same, each reading the file once.
ServerStatus ReadServerStatus(const std::string& statusPath);
JobStatusEntry ReadJobStatus(const std::string& statusPath, std::string_view jobId);

struct ServerSummary {
    std::string status;  // at most 255 characters
    int driveSpace = 0;
    std::string error;  // StatusReadError's message
};
ServerSummary ReadServerSummary(std::string_view server);

struct OnlineCheck {
    bool online = false;
    std::string error;  // the status file is too big to tell: neither online nor offline
};
// Online unless SystemStatus reads "Offline" (any case) five times, 100 ms
// apart; a file unchanged since the last look is not read again. A missing or
// unreachable status file counts as offline.
OnlineCheck CheckServerOnline(const std::string& statusPath,
                              platform::Clock& clock = platform::SystemClock());

// Whether a machine runs the server: its status file can be opened for reading.
bool HasStatusFile(std::string_view server);

}  // namespace varnix
