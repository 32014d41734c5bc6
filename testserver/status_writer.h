#pragma once

#include <string>

#include "testserver/job_queue.h"

// The status file the clients read: the server's state, its job lists and one
// section per listed job.
namespace varnix::testserver {

inline constexpr const char* kIdle = "Idle";
inline constexpr const char* kBusy = "Busy";
inline constexpr const char* kOffline = "Offline";

struct SystemState {
    std::string description;
    std::string status;
    int driveSpaceMb = 0;
    int goodDiscsLife = 0;
    int badDiscsLife = 0;
    int goodDiscsLaunch = 0;
    int badDiscsLaunch = 0;
};

// The whole file, CR LF line ends: [System], [JobList], [CompletedJobs], then
// a section for every current and every completed job.
std::string FormatStatus(const SystemState& system, const JobQueue& queue);

struct LifeCounters {
    int goodDiscs = 0;
    int badDiscs = 0;
};

// The life counters of an earlier status file at path (local); zeros when it
// has none.
LifeCounters ReadLifeCounters(const std::string& path);

}  // namespace varnix::testserver
