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

}  // namespace varnix
