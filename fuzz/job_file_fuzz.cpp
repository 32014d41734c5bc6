// Job files from anywhere: whatever is taken is a sound job, and saving it
// again gives back the same job.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/check.h"
#include "fuzz/job_input.h"
#include "job/job_file.h"

namespace {

using namespace varnix;
using fuzz::Holder;
using fuzz::ReadJobBytes;

// The search stops at the field's own size N, so a field filled to its last byte without a NUL is
// reported as unterminated and not read past its end.
template <std::size_t N>
bool Terminated(const char (&field)[N]) {
    return std::memchr(field, 0, N) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const JobDescription holder = Holder();
    JobDescription job = holder;
    // The one made-up entry shows whether a refused read cleared or appended to the list.
    Files files{"left over"};
    if (!ReadJobBytes(data, size, job, files)) {
        // Nothing changes when the file is refused.
        FUZZ_CHECK(std::memcmp(&job, &holder, sizeof job) == 0);
        FUZZ_CHECK(files.size() == 1 && files[0] == "left over");
        return 0;
    }

    // The size test comes first because the second marker is read at its offset in the full
    // record. Input that is accepted without both markers must be a legacy record.
    const bool current = size >= sizeof(JobDescription) && std::memcmp(data, "    ", 4) == 0 &&
                         std::memcmp(data + offsetof(JobDescription, TrailMarker), "////", 4) == 0;
    FUZZ_CHECK(current || size >= kLegacyRecordSize);
    FUZZ_CHECK(std::memcmp(job.LeadMarker, "    ", 4) == 0);
    FUZZ_CHECK(std::memcmp(job.TrailMarker, "////", 4) == 0);
    // The sign is tested before the cast, since -1 would turn into a huge unsigned count.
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
        // Copied out because the fuzzer's bytes need not be aligned for a JobDescription.
        std::memcpy(&raw, data, sizeof raw);
        constexpr std::size_t options = offsetof(JobDescription, Options.BurnSpeed);
        FUZZ_CHECK(std::memcmp(reinterpret_cast<const char*>(&job) + options,
                               reinterpret_cast<const char*>(&raw) + options, 12 * 4) == 0);
        FUZZ_CHECK(job.JobType == raw.JobType && job.FileCount == raw.FileCount);
        for (const std::string& entry : files) FUZZ_CHECK(!entry.empty());
        // The last byte is left out of the comparison, as a terminator may have replaced it.
        FUZZ_CHECK(std::strncmp(job.JobID, raw.JobID, sizeof job.JobID - 1) == 0);
    }

    // Saved and read again: the same job, the same entries.
    const std::string bytes = JobFileBytes(job, files);
    // Starts from a fresh holder and not from job, so a value the saved bytes fail to carry shows
    // up as a difference wherever job differs from the holder.
    JobDescription again = Holder();
    Files againFiles;
    FUZZ_CHECK(ReadJobBytes(bytes.data(), bytes.size(), again, againFiles));
    // Compares the whole record, including what follows each field's terminator.
    FUZZ_CHECK(std::memcmp(&again, &job, sizeof job) == 0);
    FUZZ_CHECK(againFiles == files);
    return 0;
}
