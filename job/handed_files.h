#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job/job_description.h"

// Files handed to the window program (its command line, a second start, a
// file manager's action): which job they make and what that job cannot take.
namespace varnix {

struct HandedFiles {
    JobType type = Data;
    std::vector<std::string> taken;    // in the order handed
    std::vector<std::string> refused;  // each with why, ready to be listed
};

// A disc image the server writes: ".iso" or ".gi".
bool IsDiscImage(std::string_view path);

// A job file: ".qjb".
bool IsJobFile(std::string_view path);

// Sorts absolute paths for a job of the asked type, or, with none asked, of
// the type they make: all sound files an audio job, one disc image an image
// job, anything else a data job. A data job takes files and folders; an audio
// job sound files; an image job one disc image. Paths that do not exist are
// refused whatever the type.
HandedFiles SortHandedFiles(const std::vector<std::string>& paths, std::optional<JobType> asked);

}  // namespace varnix
