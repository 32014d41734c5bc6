#include "job/job_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "job/text_format.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace varnix {

namespace {

using platform::Answer;
using platform::Buttons;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool IsCurrentRecord(const unsigned char* bytes) {
    return std::memcmp(bytes, "    ", 4) == 0 &&
           std::memcmp(bytes + offsetof(JobDescription, TrailMarker), "////", 4) == 0;
}

// A field read from a file may lack its terminator; cut it so every reader of
// the record finds one inside the array.
template <std::size_t N>
void Terminate(char (&field)[N]) {
    if (!std::memchr(field, 0, N)) field[N - 1] = 0;
}

void TerminateTextFields(JobDescription& job) {
    Terminate(job.JobID);
    Terminate(job.DataSizeText);
    Terminate(job.ImageFile);
    Terminate(job.LabelText);
    Terminate(job.MergeFile);
    Terminate(job.PrintLabel);
    Terminate(job.Server);
    Terminate(job.ShareFolder);
    Terminate(job.ClientID);
    Terminate(job.Options.VolumeName);
}

// The legacy layout: offsets of its fields from the record's start.
namespace legacy {
constexpr std::size_t kJobType = 0;
constexpr std::size_t kJobID = 4;
constexpr std::size_t kSlots = 104;
constexpr std::size_t kSlotSize = 260;
constexpr std::size_t kDataSizeLow = 25844;
constexpr std::size_t kDataSizeHigh = 25848;
constexpr std::size_t kDataSizeText = 25852;
constexpr std::size_t kImageFile = 25882;
constexpr std::size_t kFileCount = 26142;
constexpr std::size_t kLabelText = 26146;
constexpr std::size_t kMergeFile = 26402;
constexpr std::size_t kPrintLabel = 26662;
constexpr std::size_t kUseLabelText = 26922;
constexpr std::size_t kPrintEnabled = 26926;
constexpr std::size_t kImportance = 26930;
constexpr std::size_t kCopies = 26934;
constexpr std::size_t kClientID = 27230;
constexpr std::size_t kVolumeName = 27262;
constexpr std::size_t kOptions = 27294;
static_assert(kSlots + kLegacyMaxFiles * kSlotSize == kDataSizeLow);
static_assert(kOptions + 12 * 4 == kLegacyRecordSize);
}  // namespace legacy

template <typename T>
T ReadInt(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::string ReadText(const unsigned char* at, std::size_t size) {
    const void* nul = std::memchr(at, 0, size);
    const std::size_t n = nul ? static_cast<const unsigned char*>(nul) - at : size;
    return std::string(reinterpret_cast<const char*>(at), n);
}

template <std::size_t N>
void CopyText(char (&field)[N], const unsigned char* record, std::size_t offset) {
    SetField(field, ReadText(record + offset, N));
}

void CorrectCounts(JobDescription& job) {
    if (job.Copies < 1 || job.Copies > 10000) job.Copies = 1;
    if (job.Importance < 0 || job.Importance > 9) job.Importance = 4;
}

// The entries after a current record: count of them, each ended by a NUL.
// Read in blocks, never more than the file holds; an entry costs far more held
// than read, so an empty one (a single NUL, naming nothing) is refused rather
// than kept: a file of millions of them would take gigabytes. False, with why
// set when there is more to say than that the file is broken.
bool ReadEntries(std::FILE* file, std::int32_t count, Files& entries, std::string& why) {
    struct stat st {};
    const int fd = ::fileno(file);
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Each entry is at least a character and its NUL.
        const long at = std::ftell(file);
        const std::uint64_t left =
            at >= 0 && st.st_size > at ? static_cast<std::uint64_t>(st.st_size - at) : 0;
        if (static_cast<std::uint64_t>(count) > left / 2) {
            why = "it counts " + std::to_string(count) + " entries, more than its " +
                  std::to_string(left) + " bytes after the record can hold";
            return false;
        }
        entries.reserve(static_cast<std::size_t>(count));
    }
    std::vector<char> block(64 * 1024);
    std::string entry;
    std::size_t have = 0, next = 0;
    while (entries.size() < static_cast<std::size_t>(count)) {
        if (next == have) {
            have = std::fread(block.data(), 1, block.size(), file);
            next = 0;
            if (have == 0) return false;  // fewer entries than counted, or one without its end
        }
        const char* start = block.data() + next;
        const void* nul = std::memchr(start, 0, have - next);
        if (!nul) {
            entry.append(start, have - next);
            next = have;
            continue;
        }
        const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nul) - start);
        entry.append(start, n);
        next += n + 1;
        if (entry.empty()) {
            why = "entry " + std::to_string(entries.size() + 1) + " of " + std::to_string(count) +
                  " is empty";
            return false;
        }
        entries.push_back(std::move(entry));
        entry.clear();
    }
    return true;
}

// Reads an open job file; false when it is not one.
bool ParseJobFile(std::FILE* file, JobDescription& job, Files& files, std::string& why) {
    std::vector<unsigned char> bytes(kLegacyRecordSize);
    const std::size_t head = std::fread(bytes.data(), 1, sizeof(JobDescription), file);
    if (std::ferror(file)) return false;

    if (head == sizeof(JobDescription) && IsCurrentRecord(bytes.data())) {
        JobDescription loaded;
        std::memcpy(&loaded, bytes.data(), sizeof loaded);
        if (loaded.FileCount < 0) return false;
        Files entries;
        if (!ReadEntries(file, loaded.FileCount, entries, why)) return false;
        TerminateTextFields(loaded);
        job = loaded;
        files = std::move(entries);
        return true;
    }

    const std::size_t rest = std::fread(bytes.data() + head, 1, kLegacyRecordSize - head, file);
    if (std::ferror(file) || head + rest < kLegacyRecordSize) return false;
    return ConvertLegacyJobRecord(bytes.data(), job, files);
}

void ReportUnsaved(const std::string& path, platform::UserInterface& ui) {
    ui.Message("Unable to save job file " + path + ".", "Error", Buttons::Ok);
}

}  // namespace

std::string JobFileBytes(const JobDescription& job, const Files& files) {
    JobDescription record = job;
    record.FileCount = static_cast<std::int32_t>(files.size());
    std::string bytes(reinterpret_cast<const char*>(&record), sizeof record);
    for (const std::string& entry : files) {
        // A NUL ends an entry in the file, so nothing after one can be kept.
        bytes.append(entry.c_str());
        bytes += '\0';
    }
    return bytes;
}

bool SaveJobFile(JobDescription& job, const Files& files, platform::UserInterface& ui) {
    const std::optional<std::string> path =
        ui.SaveFileName(GetField(job.JobID) + ".qjb", "Varnix Jobs (*.qjb)|*.qjb");
    if (!path) return false;
    return SaveJobFileTo(*path, job, files, ui);
}

bool SaveJobFileTo(const std::string& path, JobDescription& job, const Files& files,
                   platform::UserInterface& ui) {
    job.FileCount = static_cast<std::int32_t>(files.size());
    const std::string bytes = JobFileBytes(job, files);
    const std::string local = platform::LocalPath(path);

    if (std::FILE* created = std::fopen(local.c_str(), "wbxe")) {
        bool written = std::fwrite(bytes.data(), 1, bytes.size(), created) == bytes.size();
        written = std::fclose(created) == 0 && written;
        if (written) return true;
        // A half-written job file would load as garbage later; leave none.
        std::remove(local.c_str());
        ReportUnsaved(path, ui);
        return false;
    }
    // Only a file that is there is worth the question; any other failure is told as it is.
    if (const int error = errno; error != EEXIST) {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(local).parent_path();
        if (error == ENOENT && !folder.empty() && !std::filesystem::exists(folder, ec))
            ui.Message(FormatText("Unable to save job file %s: the folder %s does not exist.", path,
                                  folder.string()),
                       "Error", Buttons::Ok);
        else
            ui.Message(FormatText("Unable to save job file %s (%s).", path,
                                  std::string(std::strerror(error))),
                       "Error", Buttons::Ok);
        return false;
    }

    if (ui.Message("The job file " + path + " already exists would you like to overwrite it?",
                   "Error", Buttons::YesNo) != Answer::Yes) {
        return false;
    }
    // Replaced whole, so an interrupted save leaves the old file; but only a
    // file this user may write (a rename would replace even a read-only one).
    // One that has gone meanwhile is simply made anew.
    std::error_code ec;
    const bool writable =
        !std::filesystem::exists(local, ec) || FilePtr(std::fopen(local.c_str(), "r+be"));
    if (!writable || platform::WriteFileAtomic(path, bytes) != 0) {
        ReportUnsaved(path, ui);
        return false;
    }
    return true;
}

bool ReadJobFile(std::FILE* file, JobDescription& job, Files& files, std::string* why) {
    JobDescription loaded = job;
    Files entries;
    std::string cause;
    if (!ParseJobFile(file, loaded, entries, cause)) {
        if (why) *why = cause;
        return false;
    }
    CorrectCounts(loaded);
    job = loaded;
    files = std::move(entries);
    return true;
}

bool LoadJobFile(const std::string& path, JobDescription& job, Files& files,
                 platform::UserInterface& ui) {
    FilePtr file(std::fopen(platform::LocalPath(path).c_str(), "rbe"));
    std::string why;
    if (!file || !ReadJobFile(file.get(), job, files, &why)) {
        ui.Message("Job file " + path + " is unreadable or has an invalid format" +
                       (why.empty() ? "" : ": " + why),
                   "Error", Buttons::Ok);
        return false;
    }
    return true;
}

bool ConvertLegacyJobRecord(const unsigned char* record, JobDescription& job, Files& files) {
    const auto count = ReadInt<std::int32_t>(record + legacy::kFileCount);
    if (count < 0 || count > kLegacyMaxFiles) return false;

    std::memcpy(job.LeadMarker, "    ", 4);
    std::memcpy(job.TrailMarker, "////", 4);
    job.JobType = ReadInt<std::int32_t>(record + legacy::kJobType);
    CopyText(job.JobID, record, legacy::kJobID);
    job.DataSizeLow = ReadInt<std::uint32_t>(record + legacy::kDataSizeLow);
    job.DataSizeHigh = ReadInt<std::uint32_t>(record + legacy::kDataSizeHigh);
    CopyText(job.DataSizeText, record, legacy::kDataSizeText);
    CopyText(job.ImageFile, record, legacy::kImageFile);
    job.FileCount = count;
    CopyText(job.LabelText, record, legacy::kLabelText);
    CopyText(job.MergeFile, record, legacy::kMergeFile);
    CopyText(job.PrintLabel, record, legacy::kPrintLabel);
    job.UseLabelText = ReadInt<std::int32_t>(record + legacy::kUseLabelText);
    job.PrintEnabled = ReadInt<std::int32_t>(record + legacy::kPrintEnabled);
    job.Importance = ReadInt<std::int32_t>(record + legacy::kImportance);
    job.Copies = ReadInt<std::int32_t>(record + legacy::kCopies);
    CopyText(job.ClientID, record, legacy::kClientID);

    JobOptions& o = job.Options;
    CopyText(o.VolumeName, record, legacy::kVolumeName);
    // The twelve options lie in the same order in both layouts.
    static_assert(offsetof(JobOptions, UseMergeFile) - offsetof(JobOptions, BurnSpeed) == 11 * 4);
    std::memcpy(reinterpret_cast<unsigned char*>(&o) + offsetof(JobOptions, BurnSpeed),
                record + legacy::kOptions, 12 * 4);

    files.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        files.push_back(
            ReadText(record + legacy::kSlots + legacy::kSlotSize * i, legacy::kSlotSize));
        // As in the current layout: saved again, it would not be read back.
        if (files.back().empty()) return false;
    }
    return true;
}

}  // namespace varnix
