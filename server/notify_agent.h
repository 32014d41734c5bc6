#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/notify.h"
#include "server/job_follow.h"
#include "server/pending_jobs.h"

// The notification agent's work, a round at a time: reads the servers that
// have pending jobs, tells each job's end once and takes it off the list.
namespace varnix {

inline constexpr const char* kShowStatusAction = "show-status";

// What a notification of a job's end says.
platform::Notification EndNotification(const PendingJob& job, const JobEndReport& end);

class NotifyAgent {
  public:
    // report receives the agent's messages for its user (errors, jobs given up),
    // each once.
    NotifyAgent(std::string statePath, platform::Notifier& notifier,
                std::function<void(const std::string&)> report);

    struct Round {
        int serversRead = 0;
        int told = 0;
    };
    // wallNow: seconds since the epoch (for expiry); steadyNow: a steady clock
    // in seconds (for jobs gone missing).
    Round RunRound(std::int64_t wallNow, double steadyNow);

    // The server whose status an action of one of this agent's notifications
    // asks for.
    std::optional<std::string> ServerOfAction(const platform::ActionInvoked& action) const;

  private:
    void ReportOnce(const std::string& key, const std::string& message);
    void Clear(const std::string& key);

    std::string statePath_;
    platform::Notifier& notifier_;
    std::function<void(const std::string&)> report_;
    JobFollower follower_;
    std::map<std::uint32_t, std::string> actionServers_;
    std::map<std::string, std::string> reported_;  // what each problem last said
};

}  // namespace varnix
