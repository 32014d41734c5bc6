/*
 * Builds the status file as one string and reads the life totals back from an earlier one.
 * FormatStatus puts the system values first, then two numbered lists of job names, then the
 * section of each listed job. List entries and section heads both pass through ListedName, so a
 * reader can go from one to the other. ReadLifeCounters looks up the same section and key names
 * that FormatStatus writes, so they must change together.
 */
#include "testserver/status_writer.h"

#include <algorithm>

#include "platform/profile.h"
#include "testserver/request_parser.h"

namespace varnix::testserver {

namespace {

// Values are the clients' own texts: written so that they read back unchanged.
// A line break (or NUL) would end the value early and start lines of its own;
// no request can carry one, and the server's description is shown with '?'.
void Line(std::string& out, std::string_view key, std::string_view value) {
    std::string text(value);
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\0') c = '?';
    out.append(key).append("=").append(platform::ProfileValueText(text)).append("\r\n");
}

void Line(std::string& out, std::string_view key, int value) {
    Line(out, key, std::to_string(value));
}

void Section(std::string& out, std::string_view name) {
    // The blank line goes between sections only; the file starts directly with its first head.
    if (!out.empty()) out += "\r\n";
    out.append("[").append(name).append("]\r\n");
}

void JobSection(std::string& out, const Job& job, int jobsAhead, int discsAhead) {
    Section(out, ListedName(job.id));
    Line(out, "JobID", job.jobId);
    Line(out, "ClientID", job.clientId);
    Line(out, "CurrentStatus", StatusText(job));
    Line(out, "TimeCreated", job.timeCreated);
    Line(out, "TimeStarted", job.timeStarted);
    Line(out, "TimeCompleted", job.timeCompleted);
    Line(out, "JobsAhead", jobsAhead);
    Line(out, "DiscsAhead", discsAhead);
    Line(out, "DiscsRemaining", JobQueue::DiscsRemaining(job));
    Line(out, "GoodDiscs", job.goodDiscs);
    Line(out, "BadDiscs", job.badDiscs);
}

}  // namespace

std::string FormatStatus(const SystemState& system, const JobQueue& queue) {
    std::string out;
    Section(out, "System");
    Line(out, "SystemDesc", system.description);
    Line(out, "SystemStatus", system.status);
    Line(out, "DriveSpace", system.driveSpaceMb);
    Line(out, "GoodDiscsLife", system.goodDiscsLife);
    Line(out, "BadDiscsLife", system.badDiscsLife);
    Line(out, "GoodDiscsLaunch", system.goodDiscsLaunch);
    Line(out, "BadDiscsLaunch", system.badDiscsLaunch);

    Section(out, "JobList");
    // Numbers start at 0 without gaps in both lists, so the first entry is Job0.
    for (std::size_t i = 0; i < queue.Current().size(); ++i)
        Line(out, "Job" + std::to_string(i), ListedName(queue.Current()[i].id));
    Section(out, "CompletedJobs");
    for (std::size_t i = 0; i < queue.Completed().size(); ++i)
        Line(out, "Job" + std::to_string(i), ListedName(queue.Completed()[i].id));

    // The counts ahead depend on the place in the queue, so they are asked for by index; ended
    // jobs wait for nothing and get 0.
    for (std::size_t i = 0; i < queue.Current().size(); ++i)
        JobSection(out, queue.Current()[i], queue.JobsAhead(i), queue.DiscsAhead(i));
    for (const Job& job : queue.Completed()) JobSection(out, job, 0, 0);
    return out;
}

LifeCounters ReadLifeCounters(const std::string& path) {
    auto status = platform::ProfileSnapshot::Load(path);
    // A missing value counts as 0 and a negative one is raised to 0, so the totals never start
    // below zero.
    return {std::max(0, status.GetInt("System", "GoodDiscsLife", 0)),
            std::max(0, status.GetInt("System", "BadDiscsLife", 0))};
}

}  // namespace varnix::testserver
