#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "job/job_description.h"

// The job request: the key=value text that hands a job to the server, and the
// names in the share that its lines point to.
namespace varnix {

inline constexpr int kBurnSpeedCount = 12;
inline constexpr int kFileSystemCount = 6;

// What the options dialog lists, by index.
extern const char* const kBurnSpeedNames[kBurnSpeedCount];
extern const char* const kFileSystemNames[kFileSystemCount];

// The speed sent for a BurnSpeed index; 0 (the drive's maximum) out of range.
int BurnSpeedValue(int index);
// The DataImageType value for a FileSystem index; "JOLIET" out of range.
const char* FileSystemValue(int index);

// The part after the last '\' or '/' (the whole text when there is none).
std::string GetFileNamePart(std::string_view path);

// True when "\\" and this computer's name (as far as 99 characters of it) equal
// Server exactly, case included. An unknown name is never the server.
bool ClientIsServer(const JobDescription& job, const std::optional<std::string>& computerName);

// Where a job lives in the share. Every folder ends with a backslash.
struct Placement {
    std::string jobKey;       // ClientID_JobID
    std::string requestName;  // jobKey.jrq
    std::string shareRoot;    // Server + ShareFolder
    std::string jobFolder;    // shareRoot + jobKey + '\'
    std::string dataFolder;   // jobFolder + "Data\"
    std::string printFolder;  // jobFolder + "Print\"
    std::string requestPath;  // shareRoot + requestName
};

Placement MakePlacement(const JobDescription& job);

// Each writer appends its lines with CR LF ends; a line whose condition does
// not hold is left out.

// Lines 1 to 7: DeleteFiles, RejectIfNotBlank, VerifyDisc, BurnSpeed, CloseDisc,
// DataImageType, VolumeName.
void WriteOptionLines(std::string& out, const JobDescription& job);
// Lines 8 to 13: ClientSW, ClientID, JobID, Importance, Copies, NotifyClient.
void WriteIdentityLines(std::string& out, const JobDescription& job);
// Where the server finds the print file: the sample design in the print folder
// for typed label text, the user's own file on the server itself, else the
// copy in the print folder.
std::string PrintLabelValue(const JobDescription& job, const Placement& placement,
                            bool clientIsServer);
// Line 14, only when the job prints.
void WritePrintLabelLine(std::string& out, const JobDescription& job, const Placement& placement,
                         bool clientIsServer);
// Line 15 onward: the Data=, AudioFile= or ImageFile= lines of the job type.
void WriteFileLines(std::string& out, const JobDescription& job, const Files& files,
                    const Placement& placement, bool clientIsServer);

// The whole request, in line order.
std::string RequestText(const JobDescription& job, const Files& files, bool clientIsServer);

}  // namespace varnix
