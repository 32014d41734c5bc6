#pragma once

#include <string>

// A status file in the test server's layout (System, JobList, CompletedJobs,
// then a section per job, CR LF) listing current queued jobs and completed
// ones of client PC7, numbered on from 0: the size a long-running server
// reaches, made without queueing that many jobs. About 265 bytes a job, as the test server writes.
namespace varnix::test {

inline std::string BigStatusText(int current, int completed) {
    std::string out;
    out.reserve(static_cast<std::size_t>(current + completed) * 240 + 256);
    auto line = [&](const char* key, const std::string& value) {
        out.append(key).append("=").append(value).append("\r\n");
    };
    auto id = [](int i) { return "PC7_Job" + std::to_string(i); };
    out += "[System]\r\n";
    line("SystemDesc", "Test server");
    line("SystemStatus", "Busy");
    line("DriveSpace", "2048");
    line("GoodDiscsLife", std::to_string(completed));
    line("BadDiscsLife", "0");
    line("GoodDiscsLaunch", std::to_string(completed));
    line("BadDiscsLaunch", "0");
    out += "\r\n[JobList]\r\n";
    for (int i = 0; i < current; ++i) line(("Job" + std::to_string(i)).c_str(), id(i));
    out += "\r\n[CompletedJobs]\r\n";
    for (int i = 0; i < completed; ++i) line(("Job" + std::to_string(i)).c_str(), id(current + i));
    for (int i = 0; i < current + completed; ++i) {
        const bool done = i >= current;
        out += "\r\n[" + id(i) + "]\r\n";
        line("JobID", "Job" + std::to_string(i));
        line("ClientID", "PC7");
        line("CurrentStatus", done ? "Completed" : "Queued");
        line("TimeCreated", "2026-03-01 10:00:00");
        line("TimeStarted", done ? "2026-03-01 10:00:05" : "");
        line("TimeCompleted", done ? "2026-03-01 10:04:05" : "");
        line("JobsAhead", std::to_string(done ? 0 : i));
        line("DiscsAhead", std::to_string(done ? 0 : i));
        line("DiscsRemaining", done ? "0" : "1");
        line("GoodDiscs", done ? "1" : "0");
        line("BadDiscs", "0");
    }
    return out;
}

}  // namespace varnix::test
