#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "job/job_description.h"

// Client names, job names and job identifiers become folder and file names in
// the server's share; these tests keep them from reaching outside it.
namespace varnix {

// The rules a name must meet to be one file name inside the share and, as part
// of a job's key, one section name of the server's status file. The client and
// the test server both judge names by them.
enum class ShareNameRule {
    Met,
    Empty,
    DotsAndBlanksOnly,   // ".", "..": names of no file
    EndsWithDotOrBlank,  // Windows drops them, so the name would meet another
    BeginsWithBlank,     // read back as a section name, it would lose the blank
    ControlCharacter,    // would split the status file's lines
    ForbiddenCharacter,  // \ / : * ? " < > | and ], which would end a section name
};
struct ShareNameCheck {
    ShareNameRule broken = ShareNameRule::Met;
    char character = 0;  // the offending character, for the two character rules
};

// The first rule name breaks, checked in the order of ShareNameRule.
ShareNameCheck CheckShareName(std::string_view name);

// True for a character no name may hold anywhere (the two character rules).
bool IsForbiddenInShareName(char c);

// True when a job key (client name, "_", job name) would be the name of one of
// the status file's own sections: "System", "JobList", "CompletedJobs", in any
// case. A key the client makes always holds the '_', so this matters only for
// keys that come from elsewhere.
bool IsStatusSectionName(std::string_view key);

// False for a name that cannot be one file name inside the share: CheckShareName
// finds a rule broken.
bool IsSafeShareName(std::string_view name);

// The message for a refused name. what is the kind of name as the user knows
// it: "job name", "client name", "job identifier".
std::string UnsafeNameMessage(std::string_view what, std::string_view name);

// Whether a name in the code page reaches the share (made UTF-8 there) and
// comes back from the server's status file (in the code page) unchanged. Not
// so for a byte the code page has no character for, or bytes that read as
// UTF-8 ("Ã©" would come back as "é").
bool ReadsBackFromShare(std::string_view codePageName);

// The message for the first name of the job that cannot be used (the client
// name, then the job name): one IsSafeShareName refuses, or one that does not
// read back from the share. nullopt when both can be used.
std::optional<std::string> UnsafeJobNamesMessage(const JobDescription& job);

// How the user picks a server, for the message about a job without one.
inline constexpr const char* kChooseServerInWindow =
    "Choose one with \"Find Server...\" in \"Advanced Job Options...\".";
inline constexpr const char* kChooseServerOnCommandLine =
    "Choose one with --server \\\\NAME (varnix servers lists them).";

// "No server is chosen." and how to choose one.
std::string NoServerMessage(std::string_view howToChoose);

// The server text ("\\NAME") of a server name as a user gives it: \\NAME, \NAME
// (what a shell leaves of an unquoted \\NAME) or NAME. nullopt when NAME
// cannot be a machine name or the server text would be longer than 31 characters.
std::optional<std::string> ServerFromUserText(std::string_view given);

// The message for a server name ServerFromUserText refuses (without a period).
std::string NotServerNameMessage(std::string_view given);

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
