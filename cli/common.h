#pragma once

#include <optional>
#include <string>

#include "cli/args.h"

namespace varnix::cli {

// Prints "varnix: message" to standard error, on one line (any further line of
// the message, such as why a share refused access, joins it).
void Fail(const std::string& message);
// message, and why a share refused access when one just did.
std::string WithAccessProblem(const std::string& message);

// A steady clock's reading in seconds, for JobFollower.
double SteadySeconds();

// This computer's name as the client sends it: at most 31 characters, "Unknown"
// when the system cannot tell.
std::string ClientName();

// The server of --server (given as \\NAME or NAME), else the current server of
// the settings file. nullopt, with the message printed, when there is none or
// the name cannot be a machine name.
std::optional<std::string> ChosenServer(const Args& args);

}  // namespace varnix::cli
