#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "job/job_description.h"
#include "platform/text.h"

// What the commands on job files share.
namespace varnix::cli {

// The whole text as a number from low to high; nullopt for anything else.
std::optional<int> WholeNumber(const std::string& text, int low, int high);

// The job the program holds when it opens a job file: a new job on the current
// server, sent from this computer.
JobDescription StartingJob(Files& files);

// The job file read into a starting job, its faults told on standard error.
bool LoadJob(const std::string& path, JobDescription& job, Files& files);

// A record's text as the terminal may show it.
template <std::size_t N>
std::string Shown(const char (&field)[N]) {
    return platform::TerminalText(GetField(field));
}

}  // namespace varnix::cli
