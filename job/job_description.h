#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace varnix {

enum JobType : std::int32_t { Data = 0, Audio = 1, Image = 2, PrintOnly = 3 };

// The record is a file format (job files store it raw), so it is packed and its
// integers are the machine's own, which must be little-endian.
static_assert(std::endian::native == std::endian::little, "job records are little-endian");

#pragma pack(push, 1)
struct JobOptions {
    char VolumeName[32];
    std::int32_t BurnSpeed;
    std::int32_t DVD;
    std::int32_t CloseDisc;
    std::int32_t DeleteFolder;
    std::int32_t RejectNotBlank;
    std::int32_t VerifyDisc;
    std::int32_t SetNow;
    std::int32_t Mode2;
    std::int32_t SessionAtOnce;
    std::int32_t FileSystem;
    std::int32_t ClientNotify;
    std::int32_t UseMergeFile;
};

struct JobDescription {
    char LeadMarker[4];
    std::int32_t JobType;
    char JobID[100];
    std::uint32_t DataSizeLow;
    std::uint32_t DataSizeHigh;
    char DataSizeText[30];
    char ImageFile[260];
    std::int32_t FileCount;
    char LabelText[256];
    char MergeFile[260];
    char PrintLabel[260];
    std::int32_t UseLabelText;
    std::int32_t PrintEnabled;
    std::int32_t Importance;
    std::int32_t Copies;
    char Server[32];
    char ShareFolder[260];
    char ClientID[32];
    JobOptions Options;
    std::uint32_t Reserved;
    char TrailMarker[4];
};
#pragma pack(pop)

static_assert(std::is_standard_layout_v<JobDescription>);
static_assert(std::is_trivially_copyable_v<JobDescription>);
static_assert(sizeof(JobOptions) == 80);
static_assert(sizeof(JobDescription) == 1614);
static_assert(offsetof(JobDescription, JobType) == 4);
static_assert(offsetof(JobDescription, JobID) == 8);
static_assert(offsetof(JobDescription, DataSizeLow) == 108);
static_assert(offsetof(JobDescription, DataSizeHigh) == 112);
static_assert(offsetof(JobDescription, DataSizeText) == 116);
static_assert(offsetof(JobDescription, ImageFile) == 146);
static_assert(offsetof(JobDescription, FileCount) == 406);
static_assert(offsetof(JobDescription, LabelText) == 410);
static_assert(offsetof(JobDescription, MergeFile) == 666);
static_assert(offsetof(JobDescription, PrintLabel) == 926);
static_assert(offsetof(JobDescription, UseLabelText) == 1186);
static_assert(offsetof(JobDescription, PrintEnabled) == 1190);
static_assert(offsetof(JobDescription, Importance) == 1194);
static_assert(offsetof(JobDescription, Copies) == 1198);
static_assert(offsetof(JobDescription, Server) == 1202);
static_assert(offsetof(JobDescription, ShareFolder) == 1234);
static_assert(offsetof(JobDescription, ClientID) == 1494);
static_assert(offsetof(JobDescription, Options) == 1526);
static_assert(offsetof(JobDescription, Options.BurnSpeed) == 1558);
static_assert(offsetof(JobDescription, Options.DVD) == 1562);
static_assert(offsetof(JobDescription, Options.CloseDisc) == 1566);
static_assert(offsetof(JobDescription, Options.DeleteFolder) == 1570);
static_assert(offsetof(JobDescription, Options.RejectNotBlank) == 1574);
static_assert(offsetof(JobDescription, Options.VerifyDisc) == 1578);
static_assert(offsetof(JobDescription, Options.SetNow) == 1582);
static_assert(offsetof(JobDescription, Options.Mode2) == 1586);
static_assert(offsetof(JobDescription, Options.SessionAtOnce) == 1590);
static_assert(offsetof(JobDescription, Options.FileSystem) == 1594);
static_assert(offsetof(JobDescription, Options.ClientNotify) == 1598);
static_assert(offsetof(JobDescription, Options.UseMergeFile) == 1602);
static_assert(offsetof(JobDescription, Reserved) == 1606);
static_assert(offsetof(JobDescription, TrailMarker) == 1610);

// The job's source paths, kept beside the record.
using Files = std::vector<std::string>;

inline constexpr const char* kShareFolder = "\\VarnixJobsNW\\";
inline constexpr const char* kShareName = "VarnixJobsNW";

// Copies text into a fixed field, cut to fit and always terminated; the rest
// of the field is zeroed.
template <std::size_t N>
void SetField(char (&field)[N], std::string_view text) {
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// The text of a fixed field, up to its terminator (or the whole field).
template <std::size_t N>
std::string GetField(const char (&field)[N]) {
    const void* nul = std::memchr(field, 0, N);
    return std::string(field, nul ? static_cast<const char*>(nul) - field : N);
}

// An option's whole-number field by its offset (offsetof(JobOptions, DVD)):
// fields of a packed record cannot be reached through plain pointers.
inline std::int32_t GetOption(const JobOptions& options, std::size_t offset) {
    std::int32_t value;
    std::memcpy(&value, reinterpret_cast<const char*>(&options) + offset, sizeof value);
    return value;
}
inline void SetOption(JobOptions& options, std::size_t offset, std::int32_t value) {
    std::memcpy(reinterpret_cast<char*>(&options) + offset, &value, sizeof value);
}

// A record whose every byte is zero; ResetJob then makes it a new job.
inline JobDescription ZeroJob() {
    JobDescription job;
    std::memset(&job, 0, sizeof job);
    return job;
}

}  // namespace varnix
