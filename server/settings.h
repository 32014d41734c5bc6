#pragma once

#include <optional>
#include <string>
#include <vector>

#include "job/job_description.h"

namespace varnix {

inline constexpr const char* kSettingsFileName = "VarnixClient.ini";
inline constexpr const char* kOptionsSection = "OPTIONS";
inline constexpr const char* kSharedFolderSection = "SHARED_FOLDER";
inline constexpr const char* kUnknown = "Unknown";
inline constexpr int kDefaultServerSearchRetry = 40;

// The data folder from the machine-wide DataPath value, as stored (it ends with
// a separator). nullopt when it cannot be read.
std::optional<std::string> ReadDataPath();

// The data folder and the file name joined with nothing between; the bare file
// name when there is no data folder. Computed on every call.
std::string ComputeSettingsPath();

// The program's settings file: computed once, on first use, then fixed.
const std::string& SettingsPath();

// Makes job a new job with the option defaults of the settings file, writing
// missing defaults back; empties files. Server, ShareFolder, ClientID, the data
// size fields and Reserved keep their values.
void ResetJob(JobDescription& job, Files& files, const std::string& settingsPath = SettingsPath());

// Stores options as the defaults of new jobs (an empty volume name leaves the
// stored one as it is); the keys named in keep are left as stored. False when
// the settings file could not be written.
bool SaveOptionDefaults(const JobOptions& options, const std::string& settingsPath = SettingsPath(),
                        const std::vector<std::string>& keep = {});

// The current server ("\\NAME"), at most 31 characters; "Unknown" when missing.
std::string ReadCurrentServer(const std::string& settingsPath = SettingsPath());
// False when the settings file could not be written.
bool SaveCurrentServer(const std::string& server, const std::string& settingsPath = SettingsPath());

// How the servers' shares are reached, from the settings file's NETWORK
// section: NetworkRoot ("smb://" for SMB without a mount), SmbPort, SmbTimeout
// (seconds) and SmbServers (the machines a server search probes), each set
// into the environment (VARNIX_NETWORK_ROOT, VARNIX_SMB_PORT, VARNIX_SMB_TIMEOUT,
// VARNIX_SMB_SERVERS) where the environment has none: a user's or a script's
// own setting wins. No password is ever read from here. Call before any thread starts.
inline constexpr const char* kNetworkSection = "NETWORK";
void ApplyNetworkSettings(const std::string& settingsPath = SettingsPath());

// How many 20 ms waits the server search grants each machine.
int ReadServerSearchRetry(const std::string& settingsPath = SettingsPath());

}  // namespace varnix
