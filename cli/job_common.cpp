/*
 * Checks number text against a range, and prepares the job that a job file is then read over.
 */
#include "cli/job_common.h"

#include "cli/cli_ui.h"
#include "cli/common.h"
#include "job/job_file.h"
#include "server/settings.h"

namespace varnix::cli {

std::optional<int> WholeNumber(const std::string& text, int low, int high) {
    std::size_t used = 0;
    try {
        const long value = std::stol(text, &used);
        // stol stops at the first character it cannot use: "12x" leaves used at 2 against a size
        // of 3 and is refused. Its exceptions also end in nullopt.
        if (used == text.size() && value >= low && value <= high) return static_cast<int>(value);
    } catch (...) {
    }
    return std::nullopt;
}

JobDescription StartingJob(Files& files) {
    JobDescription job = ZeroJob();
    ResetJob(job, files);
    SetField(job.Server, ReadCurrentServer());
    SetField(job.ShareFolder, kShareFolder);
    SetField(job.ClientID, ClientName());
    return job;
}

bool LoadJob(const std::string& path, JobDescription& job, Files& files) {
    CliUi ui(false, false);
    job = StartingJob(files);
    return LoadJobFile(path, job, files, ui);
}

}  // namespace varnix::cli
