/*
 * Connects the settings file with the program: job option defaults, the current server, the
 * network variables and the search retry count. ResetJob fills a new job from the file and writes
 * defaults that were missing back to it; SaveOptionDefaults stores a job's options for later jobs.
 * Both handle the truth values through one table of keys and field offsets. The functions take the
 * file's path as an argument, so they also work on a file other than the program's own.
 */
#include "server/settings.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>

#include "platform/profile.h"
#include "platform/system.h"

namespace varnix {

namespace {

using platform::ProfileSnapshot;
using platform::WriteProfileString;

// Ties a key in the file to its field by offset, so that one loop can read or write all truth
// values. The fallback applies when the key is missing or empty.
struct TruthKey {
    const char* key;
    std::size_t field;  // offset in JobOptions
    bool fallback;
};

// The order in which the keys are read, and so in which missing ones are written back.
constexpr TruthKey kTruthKeys[] = {
    {"DVD", offsetof(JobOptions, DVD), false},
    {"CloseDisc", offsetof(JobOptions, CloseDisc), false},
    {"RejectNotBlank", offsetof(JobOptions, RejectNotBlank), false},
    {"DeleteFolder", offsetof(JobOptions, DeleteFolder), true},
    {"VerifyDisc", offsetof(JobOptions, VerifyDisc), false},
    {"SetNow", offsetof(JobOptions, SetNow), false},
    {"Mode2", offsetof(JobOptions, Mode2), false},
    {"SessionAtOnce", offsetof(JobOptions, SessionAtOnce), false},
    {"ClientNotify", offsetof(JobOptions, ClientNotify), true},
    {"UseMergeFile", offsetof(JobOptions, UseMergeFile), false},
};

// The order in which the options dialog stores the truth values.
constexpr const char* kSaveOrder[] = {
    "DVD",    "CloseDisc", "DeleteFolder",  "RejectNotBlank", "VerifyDisc",
    "SetNow", "Mode2",     "SessionAtOnce", "ClientNotify",   "UseMergeFile"};

const char* TruthText(bool value) { return value ? "TRUE" : "FALSE"; }

}  // namespace

std::optional<std::string> ReadDataPath() { return platform::ReadRegistryDataPath(); }

std::string ComputeSettingsPath() { return ReadDataPath().value_or("") + kSettingsFileName; }

// The first call fixes the path for the life of the process; a data path changed later is not
// noticed.
const std::string& SettingsPath() {
    static const std::string path = ComputeSettingsPath();
    return path;
}

void ResetJob(JobDescription& job, Files& files, const std::string& settingsPath) {
    // The markers are exactly four characters, copied without a terminating null, so they must not
    // be read as C strings.
    std::memcpy(job.LeadMarker, "    ", 4);
    std::memcpy(job.TrailMarker, "////", 4);
    job.JobType = Data;
    SetField(job.JobID, "");
    SetField(job.ImageFile, "");
    SetField(job.LabelText, "");
    SetField(job.MergeFile, "");
    SetField(job.PrintLabel, "");
    SetField(job.Options.VolumeName, "");
    job.FileCount = 0;
    // Swapping with an empty temporary also releases the memory, which clear() would keep.
    Files().swap(files);
    job.UseLabelText = 1;
    job.Copies = 1;
    job.PrintEnabled = 0;
    job.Importance = 4;

    // One read of the file serves every key: the write-backs touch only keys
    // that were missing from it.
    const ProfileSnapshot settings = ProfileSnapshot::Load(settingsPath);
    JobOptions& options = job.Options;

    const std::string volume = settings.GetString(kOptionsSection, "VolumeName", "", 50);
    // The job's volume name was already emptied above, so only the key in the file has to be
    // created.
    if (volume.empty())
        WriteProfileString(kOptionsSection, "VolumeName", "", settingsPath);
    else
        SetField(options.VolumeName, volume);

    // Unlike the truth values, missing numbers are taken as 0 and not written back.
    options.FileSystem = settings.GetInt(kOptionsSection, "FileSystem", 0);
    options.BurnSpeed = settings.GetInt(kOptionsSection, "BurnSpeed", 0);

    for (const TruthKey& truth : kTruthKeys) {
        const std::string text = settings.GetString(kOptionsSection, truth.key, "", 10);
        if (text.empty()) {
            SetOption(options, truth.field, truth.fallback ? 1 : 0);
            WriteProfileString(kOptionsSection, truth.key, TruthText(truth.fallback), settingsPath);
        } else {
            // Only "TRUE", in any case, switches an option on; "1" or "yes" reads as off. An empty
            // DeleteFolder, by contrast, took its fallback above: the option becomes 1 and "TRUE"
            // is stored.
            SetOption(options, truth.field, strcasecmp(text.c_str(), "TRUE") == 0 ? 1 : 0);
        }
    }
}

bool SaveOptionDefaults(const JobOptions& options, const std::string& settingsPath,
                        const std::vector<std::string>& keep) {
    bool saved = true;
    const auto write = [&](const char* key, const std::string& value) {
        if (std::find(keep.begin(), keep.end(), key) != keep.end()) return;
        // The write stands before the && so that the remaining keys are still written after one
        // has failed; the result stays false from then on.
        saved = WriteProfileString(kOptionsSection, key, value, settingsPath) && saved;
    };
    const std::string volume = GetField(options.VolumeName);
    if (!volume.empty()) write("VolumeName", volume);
    // The saving order differs from the reading order, so each key is looked up in the table for
    // its offset. A new truth value has to be added to both lists, or it is read but not saved.
    for (const char* key : kSaveOrder) {
        for (const TruthKey& truth : kTruthKeys) {
            if (std::string_view(truth.key) == key)
                write(key, TruthText(GetOption(options, truth.field) != 0));
        }
    }
    write("FileSystem", std::to_string(options.FileSystem));
    write("BurnSpeed", std::to_string(options.BurnSpeed));
    return saved;
}

std::string ReadCurrentServer(const std::string& settingsPath) {
    // An empty value counts as missing.
    std::string server =
        platform::GetProfileString(kSharedFolderSection, "Computer", "", 32, settingsPath);
    return server.empty() ? kUnknown : server;
}

bool SaveCurrentServer(const std::string& server, const std::string& settingsPath) {
    return WriteProfileString(kSharedFolderSection, "Computer", server, settingsPath);
}

// Copies each setting that has a value into its environment variable, for example SmbPort into
// VARNIX_SMB_PORT. setenv is not thread-safe against readers of the environment, hence the call
// before any thread starts.
void ApplyNetworkSettings(const std::string& settingsPath) {
    static constexpr struct {
        const char* key;
        const char* variable;
    } kKeys[] = {{"NetworkRoot", "VARNIX_NETWORK_ROOT"},
                 {"SmbPort", "VARNIX_SMB_PORT"},
                 {"SmbTimeout", "VARNIX_SMB_TIMEOUT"},
                 {"SmbParallel", "VARNIX_SMB_PARALLEL"},
                 {"SmbServers", "VARNIX_SMB_SERVERS"}};
    const platform::ProfileSnapshot settings = platform::ProfileSnapshot::Load(settingsPath);
    for (const auto& [key, variable] : kKeys) {
        const char* current = std::getenv(variable);
        // A variable that is set but empty counts as not set, which is why setenv below is told to
        // overwrite.
        if (current && *current) continue;
        const std::optional<std::string_view> value = settings.Find(kNetworkSection, key);
        if (value && !value->empty()) ::setenv(variable, std::string(*value).c_str(), 1);
    }
}

// With the default of 40 and waits of 20 ms, a machine is granted 800 ms.
int ReadServerSearchRetry(const std::string& settingsPath) {
    return platform::GetProfileInt(kOptionsSection, "ServerSearchRetry", kDefaultServerSearchRetry,
                                   settingsPath);
}

}  // namespace varnix
