#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/status.h"

// Following submitted jobs to their end through the server's status file: the
// logic shared by `varnix wait` and the notification agent, free of any wait
// or bus so that it is tested on its own.
namespace varnix {

enum class JobEnd { Completed, Aborted, Failed, Vanished };

struct JobEndReport {
    JobEnd end = JobEnd::Completed;
    std::string word;  // the server's CurrentStatus, or kNoLongerListed
};

inline constexpr const char* kNoLongerListed = "No longer listed";

// What the server's word for an ended job means: "Completed" and "Aborted"
// (any case) are theirs, any other word of an ended job a failure.
JobEnd ClassifyEnd(std::string_view word);

// The jobs one version of a server's status file lists, current and ended,
// each found without regard to case.
class ListedJobs {
  public:
    explicit ListedJobs(const StatusSnapshot& status);
    // The job's end when the server lists it among its completed jobs.
    std::optional<JobEndReport> EndOf(std::string_view jobKey) const;
    bool Lists(std::string_view jobKey) const;

  private:
    StatusSnapshot status_;
    std::unordered_map<std::string, std::string> current_, ended_;  // folded key -> listed key
};

// A job neither listed nor waiting as a request is taken as gone only once it
// has been missing for this long over at least two looks: a server lists a
// request it took only at its next write of the status file.
inline constexpr double kVanishSeconds = 5.0;

// Remembers, between looks, since when each job has been missing.
class JobFollower {
  public:
    // One look at a job: its end, or nullopt while it runs or may still appear.
    // listed is null when the server's status file could not be read this
    // time: that tells nothing. now is a steady clock's reading in seconds.
    std::optional<JobEndReport> Look(const std::string& server, const std::string& jobKey,
                                     const ListedJobs* listed, bool requestWaiting, double now);
    void Forget(const std::string& server, const std::string& jobKey);

  private:
    struct Missing {
        double since = 0;
        int looks = 0;
    };
    std::map<std::string, Missing> missing_;
};

// The share path of the job's request while it waits for the server.
std::string RequestPath(std::string_view server, std::string_view jobKey);

}  // namespace varnix
