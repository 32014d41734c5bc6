// Requests from anywhere, as the test server takes them: what it writes into
// its status file reads back, through the client's reader, exactly as it was.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "server/status.h"
#include "testserver/request_parser.h"
#include "testserver/status_writer.h"

namespace {

using namespace varnix;
using namespace varnix::testserver;

void CheckListed(const StatusSnapshot& status, const Job& job, const char* list) {
    // The job's name is a local name; the status file lists it in the code page.
    const std::string listedId = ListedName(job.id);
    bool listed = false;
    for (int i = 0;; ++i) {
        const auto id = status.Find(list, "Job" + std::to_string(i));
        if (!id || id->empty()) break;
        if (*id == listedId) listed = true;
    }
    FUZZ_CHECK(listed);
    auto read = [&](const char* key) {
        const auto value = status.Find(listedId, key);
        return value ? std::string(*value) : std::string("(missing)");
    };
    FUZZ_CHECK(read("JobID") == job.jobId);
    FUZZ_CHECK(read("ClientID") == job.clientId);
    FUZZ_CHECK(read("CurrentStatus") == StatusText(job));
    FUZZ_CHECK(read("TimeCreated") == job.timeCreated);
}

}  // namespace

// Input: the request file's base name on the first line, then its content.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string_view key = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);

    Intake intake = JobFromRequest(key, input);
    Job& job = intake.job;
    job.timeCreated = " 2026-01-01 \"noon\" ";
    // Whatever the request said, the job's name can only be one harmless entry.
    FUZZ_CHECK(JobKeyProblem(job.id).empty());
    FUZZ_CHECK(platform::ToCodePage(job.id).has_value());
    if (intake.problem.empty()) FUZZ_CHECK(job.id == key);

    JobQueue queue;
    Job other;
    other.id = "PC1_Job0";
    other.jobId = "Job0";
    other.clientId = "PC1";
    queue.Add(other);
    if (queue.FindCurrent(job.id)) return 0;  // the server refuses a second one
    if (intake.problem.empty()) {
        queue.Add(job);
    } else {
        job.state = JobState::Failed;
        job.reason = intake.problem;
        queue.AddEnded(job);
    }

    SystemState system;
    system.description = std::string(key);
    system.status = kIdle;
    const std::string text = FormatStatus(system, queue);
    const StatusSnapshot status = platform::ProfileSnapshot::Parse(text);
    CheckListed(status, other, "JobList");
    CheckListed(status, job, intake.problem.empty() ? "JobList" : "CompletedJobs");
    std::string shown(key);
    for (char& c : shown)
        if (c == '\r' || c == '\n' || c == '\0') c = '?';
    FUZZ_CHECK(status.Find("System", "SystemDesc") &&
               *status.Find("System", "SystemDesc") == shown);
    FUZZ_CHECK(status.Find("System", "SystemStatus") &&
               *status.Find("System", "SystemStatus") == kIdle);
    return 0;
}
