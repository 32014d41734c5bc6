#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "job/job_description.h"
#include "platform/ui.h"

// Job files (".qjb"): the raw record followed by the job's entries, each ended
// by a NUL; older files hold a larger record without markers or entries.
namespace varnix {

inline constexpr std::size_t kLegacyRecordSize = 27342;
inline constexpr int kLegacyMaxFiles = 99;

// The bytes of a job file: the record, with FileCount set to the number of
// entries, then each entry and a NUL.
std::string JobFileBytes(const JobDescription& job, const Files& files);

// Asks for the path with the save dialog, then saves as SaveJobFileTo does.
// False when the user cancelled or the job was not saved.
bool SaveJobFile(JobDescription& job, const Files& files, platform::UserInterface& ui);

// Saves the job to path. FileCount becomes the number of entries first. An
// existing file is replaced whole, only after the user agreed; every failure
// is reported through ui. True when the file holds the job.
bool SaveJobFileTo(const std::string& path, JobDescription& job, const Files& files,
                   platform::UserInterface& ui);

// Loads a current or legacy job file into job and files (files is replaced).
// Copies outside 1 to 10000 become 1, Importance outside 0 to 9 becomes 4.
// A file that cannot be read or does not hold what it claims is reported
// through ui, and then job and files are left as they were.
bool LoadJobFile(const std::string& path, JobDescription& job, Files& files,
                 platform::UserInterface& ui);

// What LoadJobFile does with a file already open for reading, without
// reporting: false, with job and files unchanged, when it is not a job file
// (why, when given, then says what is wrong where there is more to say than that).
// An empty entry is refused: it names nothing and would cost far more held than read.
bool ReadJobFile(std::FILE* file, JobDescription& job, Files& files, std::string* why = nullptr);

// Takes a legacy record (kLegacyRecordSize bytes) into the job: markers set,
// fields copied and cut to fit, Server, ShareFolder and Reserved kept; files
// becomes its first FileCount slots. False, with nothing changed, when its
// count is negative or above kLegacyMaxFiles.
bool ConvertLegacyJobRecord(const unsigned char* legacy, JobDescription& job, Files& files);

}  // namespace varnix
