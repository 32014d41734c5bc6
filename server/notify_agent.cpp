/*
 * Turns the list of pending jobs into desktop notifications, one round at a time. A round reads
 * the list, then the status file of each server named in it, and lets the follower judge whether a
 * job has ended. Ended and expired jobs are taken off the list before anything is told. Between
 * rounds the agent keeps the follower's memory, the problems already reported, and the server
 * behind each notification id, which ServerOfAction looks up after a click.
 */
#include "server/notify_agent.h"

#include <cstring>

#include "job/job_description.h"
#include "platform/files.h"
#include "platform/text.h"

namespace varnix {

namespace {

// Bounds the id-to-server map of an agent that runs for a long time.
constexpr std::size_t kActionsKept = 256;

// The submission time counts too: if a key submitted at 1000 is submitted again at 2000, the end
// of the first must not remove the second from the list.
bool SameJob(const PendingJob& a, const PendingJob& b) {
    return SameServerName(a.server, b.server) && SameServerName(a.jobKey, b.jobKey) &&
           a.submitted == b.submitted;
}

}  // namespace

platform::Notification EndNotification(const PendingJob& job, const JobEndReport& end) {
    platform::Notification note;
    note.summary = job.name.empty() ? job.jobKey : job.name;
    note.body = platform::ToUtf8(end.word) + "\nServer: " + platform::ToUtf8(job.server);
    // Only a failure is critical; aborted and vanished jobs are shown with the same urgency as
    // completed ones.
    note.urgency =
        end.end == JobEnd::Failed ? platform::Urgency::Critical : platform::Urgency::Normal;
    // "default" is what a click on the notification itself does.
    note.actions = {{"default", "Show Status"}, {kShowStatusAction, "Show Status"}};
    note.appIcon = "varnix-client";
    note.desktopEntry = VARNIX_APP_ID;  // the desktop file's name, without ".desktop"
    return note;
}

NotifyAgent::NotifyAgent(std::string statePath, platform::Notifier& notifier,
                         std::function<void(const std::string&)> report)
    : statePath_(std::move(statePath)), notifier_(notifier), report_(std::move(report)) {}

// Passes a message on when its key is new or its text differs from the last one under that key, so
// a problem that lasts over many rounds is reported once.
void NotifyAgent::ReportOnce(const std::string& key, const std::string& message) {
    auto [it, added] = reported_.try_emplace(key, message);
    if (!added && it->second == message) return;
    it->second = message;
    report_(message);
}

// Called when the problem is over, so that the same message is reported again if it comes back.
void NotifyAgent::Clear(const std::string& key) { reported_.erase(key); }

NotifyAgent::Round NotifyAgent::RunRound(std::int64_t wallNow, double steadyNow) {
    Round round;
    std::vector<PendingJob> pending;
    if (const int error = ReadPendingJobs(statePath_, pending); error != 0) {
        ReportOnce("state", "cannot read " + statePath_ + ": " + std::strerror(error));
        return round;
    }
    Clear("state");

    // Each server with a pending job is read once.
    std::map<std::string, std::optional<ListedJobs>> servers;
    std::vector<std::pair<PendingJob, JobEndReport>> ended;
    std::vector<PendingJob> expired;
    for (const PendingJob& job : pending) {
        // A job aged exactly 604800 seconds is still followed, one second more expires it. Expired
        // jobs are set aside before their server is read.
        if (wallNow - job.submitted > kPendingExpirySeconds) {
            expired.push_back(job);
            continue;
        }
        auto [it, added] = servers.try_emplace(job.server);
        if (added) {
            ++round.serversRead;
            const std::string path = StatusFilePath(job.server);
            const StatusSnapshot status = ReadStatusSnapshot(path);
            if (std::string error = StatusReadError(status, path); !error.empty()) {
                ReportOnce("server " + job.server, error);
            } else if (status.Error() == 0) {
                Clear("server " + job.server);
                it->second.emplace(status);
            }
        }
        const ListedJobs* listed = it->second ? &*it->second : nullptr;
        // The share is asked for the request only when the status file could be read; otherwise
        // the answer would be of no use to the follower.
        const bool waiting = listed && platform::EntryExists(RequestPath(job.server, job.jobKey));
        if (auto end = follower_.Look(job.server, job.jobKey, listed, waiting, steadyNow))
            ended.emplace_back(job, std::move(*end));
    }
    if (ended.empty() && expired.empty()) return round;

    // Taken off the list under its lock before telling: of several agents
    // (other sessions of this user) only the one that took a job tells it.
    std::vector<bool> taken(ended.size(), false);
    const int error = UpdatePendingJobs(statePath_, [&](std::vector<PendingJob>& jobs) {
        for (std::size_t i = 0; i < ended.size(); ++i) {
            const auto erased = std::erase_if(
                jobs, [&](const PendingJob& job) { return SameJob(job, ended[i].first); });
            taken[i] = erased > 0;
        }
        for (const PendingJob& old : expired)
            std::erase_if(jobs, [&](const PendingJob& job) { return SameJob(job, old); });
    });
    // Nothing is told when the list could not be written: the jobs would still be on it and would
    // be told again in the next round.
    if (error != 0) {
        ReportOnce("state", "cannot write " + statePath_ + ": " + std::strerror(error));
        return round;
    }
    for (const PendingJob& job : expired)
        report_("no longer following " + job.jobKey + " on " + job.server + ": submitted over " +
                std::to_string(kPendingExpirySeconds / 86400) + " days ago");
    for (std::size_t i = 0; i < ended.size(); ++i) {
        const PendingJob& job = ended[i].first;
        follower_.Forget(job.server, job.jobKey);
        // Another agent took this job off the list first and tells it.
        if (!taken[i]) continue;
        std::string why;
        const auto id = notifier_.Notify(EndNotification(job, ended[i].second), why);
        if (!id) {
            // Kept for the next round, so the end is told once the service answers.
            RecordPendingJob(statePath_, job);
            ReportOnce("notify", "cannot tell the end of " + job.jobKey + ": " + why);
            continue;
        }
        Clear("notify");
        ++round.told;
        report_("told the end of " + platform::ToUtf8(job.jobKey) + " on " + job.server + ": " +
                platform::ToUtf8(ended[i].second.word));
        // The map is ordered by id, so the smallest id makes room, and a later click on that
        // notification finds no server.
        if (actionServers_.size() >= kActionsKept) actionServers_.erase(actionServers_.begin());
        actionServers_[*id] = job.server;
    }
    return round;
}

// Gives nullopt for other action keys and for ids this agent does not hold, such as one dropped to
// make room.
std::optional<std::string> NotifyAgent::ServerOfAction(
    const platform::ActionInvoked& action) const {
    if (action.key != kShowStatusAction && action.key != "default") return std::nullopt;
    const auto it = actionServers_.find(action.id);
    if (it == actionServers_.end()) return std::nullopt;
    return it->second;
}

}  // namespace varnix
