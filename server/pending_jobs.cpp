/*
 * Keeps the user's pending jobs in a small text file that several processes read and change.
 * Reading takes no lock and skips lines that do not parse. Each change goes through
 * UpdatePendingJobs, which locks, reads, lets the caller edit the list and writes it back whole;
 * RecordPendingJob is one such edit. Server names and job keys are compared without regard to case
 * throughout.
 */
#include "server/pending_jobs.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "job/names.h"
#include "platform/fd.h"
#include "platform/files.h"

namespace varnix {

namespace {

// Empty fields are kept, so "a\t\tb" gives three fields and an empty line gives one. The views
// point into line and live no longer than its text.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

// Refuses control characters and empty text. Bytes from 0x80 up pass, which the unsigned type
// ensures, so names outside ASCII are kept.
bool Printable(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return !text.empty();
}

}  // namespace

bool SameServerName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string PendingJobsPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string folder;
    // A relative XDG_STATE_HOME is ignored, as if it were not set.
    if (state && state[0] == '/') {
        folder = state;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.local/state";
    }
    return folder + "/varnix/pending-jobs";
}

std::vector<PendingJob> ParsePendingJobs(std::string_view text) {
    std::vector<PendingJob> jobs;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may lack its newline; the rest of the text is then used up and the loop
        // ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const auto fields = SplitTabs(line);
        if (fields.size() != 4) continue;
        const std::string seconds(fields[0]);
        char* rest = nullptr;
        errno = 0;
        const long long submitted = std::strtoll(seconds.c_str(), &rest, 10);
        // Empty text needs its own test, since strtoll stops at its end without an error. errno
        // catches numbers out of range.
        if (seconds.empty() || *rest != '\0' || errno != 0) continue;
        if (!Printable(fields[1]) || !Printable(fields[2]) || !Printable(fields[3])) continue;
        // The server and the key become paths in the share: never beyond it.
        const std::string_view server = fields[1];
        if (server.substr(0, 2) != "\\\\" || !IsSafeShareName(server.substr(2)) ||
            !IsSafeShareName(fields[2]))
            continue;
        jobs.push_back(
            {submitted, std::string(fields[1]), std::string(fields[2]), std::string(fields[3])});
    }
    return jobs;
}

std::string FormatPendingJobs(const std::vector<PendingJob>& jobs) {
    std::string text;
    for (const PendingJob& job : jobs)
        text += std::to_string(job.submitted) + "\t" + job.server + "\t" + job.jobKey + "\t" +
                job.name + "\n";
    return text;
}

// On any error jobs comes back empty, and a file over 16 MiB is not taken in.
int ReadPendingJobs(const std::string& path, std::vector<PendingJob>& jobs) {
    std::string text;
    const int error = platform::ReadWholeFile(path, text, 16 * 1024 * 1024);
    jobs = error == 0 ? ParsePendingJobs(text) : std::vector<PendingJob>{};
    return error == ENOENT ? 0 : error;
}

int UpdatePendingJobs(const std::string& path,
                      const std::function<void(std::vector<PendingJob>&)>& edit) {
    std::error_code made;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::filesystem::create_directories(folder, made);
    if (made) return made.value();
    // The file itself is replaced whole on each write, so the lock lives beside it.
    const platform::internal::Fd lock(
        open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0) return errno;
    while (flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR) return errno;
    std::vector<PendingJob> jobs;
    // Returns before edit runs, so a list that could not be read is never replaced by an empty
    // one.
    if (const int error = ReadPendingJobs(path, jobs); error != 0) return error;
    const std::vector<PendingJob> before = jobs;
    edit(jobs);
    // Compares parsed jobs, so skipped lines alone cause no write; they do disappear with the next
    // real change.
    if (jobs == before) return 0;
    return platform::WriteFileAtomic(path, FormatPendingJobs(jobs));
}

std::string RecordPendingJob(const std::string& path, const PendingJob& job) {
    const int error = UpdatePendingJobs(path, [&](std::vector<PendingJob>& jobs) {
        // The submission time is left out of this comparison: a job submitted again takes the
        // place of its older entry and is followed from its new time.
        std::erase_if(jobs, [&](const PendingJob& old) {
            return SameServerName(old.server, job.server) && SameServerName(old.jobKey, job.jobKey);
        });
        jobs.push_back(job);
    });
    if (error == 0) return {};
    return "The job " + job.jobKey + " was submitted, but its end will not be told: " + path +
           " could not be written (" + std::strerror(error) + ").";
}

}  // namespace varnix
