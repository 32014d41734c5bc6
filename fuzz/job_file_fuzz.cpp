// Job files from anywhere: whatever is taken is a sound job, and saving it
// again gives back the same job.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/check.h"
#include "job/job_file.h"

namespace {

using namespace varnix;

template <std::size_t N>
bool Terminated(const char (&field)[N]) {
    return std::memchr(field, 0, N) != nullptr;
}

bool Read(const void* data, std::size_t size, JobDescription& job, Files& files) {
    // fmemopen wants a non-empty buffer.
    static const char empty = 0;
    std::FILE* file = size ? fmemopen(const_cast<void*>(data), size, "rb")
                           : fmemopen(const_cast<char*>(&empty), 0, "rb");
    if (!file) return false;
    const bool read = ReadJobFile(file, job, files);
    std::fclose(file);
    return read;
}

// The job the program holds when it loads a file: its server and share are
// what a legacy record keeps.
JobDescription Holder() {
    JobDescription job = ZeroJob();
    std::memcpy(job.LeadMarker, "    ", 4);
    std::memcpy(job.TrailMarker, "////", 4);
    SetField(job.Server, "\\\\HOLDER");
    SetField(job.ShareFolder, "\\VarnixJobsNW\\");
    job.Reserved = 0x64767372;
    job.Copies = 1;
    job.Importance = 4;
    return job;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const JobDescription holder = Holder();
    JobDescription job = holder;
    Files files{"left over"};
    if (!Read(data, size, job, files)) {
        // Nothing changes when the file is refused.
        FUZZ_CHECK(std::memcmp(&job, &holder, sizeof job) == 0);
        FUZZ_CHECK(files.size() == 1 && files[0] == "left over");
        return 0;
    }

    const bool current = size >= sizeof(JobDescription) && std::memcmp(data, "    ", 4) == 0 &&
                         std::memcmp(data + offsetof(JobDescription, TrailMarker), "////", 4) == 0;
    FUZZ_CHECK(current || size >= kLegacyRecordSize);
    FUZZ_CHECK(std::memcmp(job.LeadMarker, "    ", 4) == 0);
    FUZZ_CHECK(std::memcmp(job.TrailMarker, "////", 4) == 0);
    FUZZ_CHECK(job.FileCount >= 0 && static_cast<std::size_t>(job.FileCount) == files.size());
    FUZZ_CHECK(job.Copies >= 1 && job.Copies <= 10000);
    FUZZ_CHECK(job.Importance >= 0 && job.Importance <= 9);
    FUZZ_CHECK(Terminated(job.JobID) && Terminated(job.DataSizeText) && Terminated(job.ImageFile) &&
               Terminated(job.LabelText) && Terminated(job.MergeFile) &&
               Terminated(job.PrintLabel) && Terminated(job.Server) &&
               Terminated(job.ShareFolder) && Terminated(job.ClientID) &&
               Terminated(job.Options.VolumeName));
    for (const std::string& entry : files) FUZZ_CHECK(entry.find('\0') == std::string::npos);
    if (!current) {
        FUZZ_CHECK(files.size() <= static_cast<std::size_t>(kLegacyMaxFiles));
        FUZZ_CHECK(std::memcmp(job.Server, holder.Server, sizeof job.Server) == 0);
        FUZZ_CHECK(std::memcmp(job.ShareFolder, holder.ShareFolder, sizeof job.ShareFolder) == 0);
        FUZZ_CHECK(job.Reserved == holder.Reserved);
        // A slot without its terminator is kept whole.
        for (const std::string& entry : files) FUZZ_CHECK(entry.size() <= 260);
    } else {
        // Only the fixes of a current record may differ from its bytes.
        JobDescription raw;
        std::memcpy(&raw, data, sizeof raw);
        constexpr std::size_t options = offsetof(JobDescription, Options.BurnSpeed);
        FUZZ_CHECK(std::memcmp(reinterpret_cast<const char*>(&job) + options,
                               reinterpret_cast<const char*>(&raw) + options, 12 * 4) == 0);
        FUZZ_CHECK(job.JobType == raw.JobType && job.FileCount == raw.FileCount);
        for (const std::string& entry : files) FUZZ_CHECK(!entry.empty());
        FUZZ_CHECK(std::strncmp(job.JobID, raw.JobID, sizeof job.JobID - 1) == 0);
    }

    // Saved and read again: the same job, the same entries.
    const std::string bytes = JobFileBytes(job, files);
    JobDescription again = Holder();
    Files againFiles;
    FUZZ_CHECK(Read(bytes.data(), bytes.size(), again, againFiles));
    FUZZ_CHECK(std::memcmp(&again, &job, sizeof job) == 0);
    FUZZ_CHECK(againFiles == files);
    return 0;
}
