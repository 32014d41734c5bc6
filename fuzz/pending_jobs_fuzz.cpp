// Pending-jobs files from anywhere: every job taken names a server and a key
// that stay inside the share, and writing the jobs back reads as the same jobs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "server/pending_jobs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varnix;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<PendingJob> jobs = ParsePendingJobs(text);
    FUZZ_CHECK(jobs.size() <= size / 7 + 1);  // a job's line is at least "0\t\\\\A\tB\t\n"
    for (const PendingJob& job : jobs) {
        FUZZ_CHECK(job.server.size() > 2 && job.server.compare(0, 2, "\\\\") == 0);
        // Each becomes a path in the share: nothing that leads out of it.
        FUZZ_CHECK(job.server.find_first_of("\\/", 2) == std::string::npos);
        FUZZ_CHECK(!job.jobKey.empty() && job.jobKey.find_first_of("\\/") == std::string::npos);
        FUZZ_CHECK(job.jobKey != "." && job.jobKey != "..");
        for (const std::string* field : {&job.server, &job.jobKey, &job.name})
            FUZZ_CHECK(field->find_first_of("\t\r\n") == std::string::npos);
    }
    FUZZ_CHECK(ParsePendingJobs(FormatPendingJobs(jobs)) == jobs);
    return 0;
}
