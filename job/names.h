#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "job/job_description.h"

// Client names, job names and job identifiers become folder and file names in
// the server's share; these tests keep them from reaching outside it.
namespace varnix {

// False for a name that cannot be one file name inside the share: empty, only
// dots and blanks (".", ".."), a trailing dot or blank, a path separator, a
// control character, or one of < > : " | ? *.
bool IsSafeShareName(std::string_view name);

// The message for a refused name. what is the kind of name as the user knows
// it: "job name", "client name", "job identifier".
std::string UnsafeNameMessage(std::string_view what, std::string_view name);

// The message for the first name of the job that cannot be used (the client
// name, then the job name), or nullopt when both can.
std::optional<std::string> UnsafeJobNamesMessage(const JobDescription& job);

// How the user picks a server, for the message about a job without one.
inline constexpr const char* kChooseServerInWindow =
    "Choose one with \"Find Server...\" in \"Advanced Job Options...\".";
inline constexpr const char* kChooseServerOnCommandLine =
    "Choose one with --server \\\\NAME (varnix servers lists them).";

// "No server is chosen." and how to choose one.
std::string NoServerMessage(std::string_view howToChoose);

// Whether server ("\\NAME") and shareFolder ("\SHARE\...") name a place inside
// the network root, so that files below them stay in the server's share.
bool IsSafeShareRoot(std::string_view server, std::string_view shareFolder);

// The message for a server and share folder that no job or message may be
// written below: no server chosen (empty or "Unknown"), a server that is not
// \\NAME, or a share folder that leads elsewhere. nullopt when they are safe.
std::optional<std::string> UnsafeShareRootMessage(std::string_view server,
                                                  std::string_view shareFolder,
                                                  std::string_view howToChooseServer);

// Everything of the job that becomes a path in the share (server, share folder,
// client name, job name): the message for the first that would lead outside
// it, or nullopt when none does.
std::optional<std::string> UnsafeJobPlaceMessage(const JobDescription& job,
                                                 std::string_view howToChooseServer);

}  // namespace varnix
