#pragma once

#include <chrono>
#include <string>

// What a run of the program does about its surroundings at start.
namespace varnix::platform {

// A file-size limit (ulimit -f) makes a write beyond it fail with an error
// instead of ending the program, so the ordinary clean-up of a failed copy runs.
void IgnoreFileSizeSignal();

// Removes temporaries of this user that a killed run left behind: the hidden
// temporaries beside the settings file (settingsPath, mapped as profile paths
// are) older than settingsAge, and the "NEW" request temporaries in $TMPDIR
// older than requestAge (a live submission holds its own for no longer than
// its copy takes), and the copies of a log on a share shown to a viewer
// (kViewerCopyPrefix) older than viewAge (a viewer reads them when it starts;
// an editor left open on one may still show it). Anything else is left alone.
// Returns how many were removed.
int RemoveStaleTemporaries(const std::string& settingsPath,
                           std::chrono::seconds settingsAge = std::chrono::minutes(10),
                           std::chrono::seconds requestAge = std::chrono::hours(24),
                           std::chrono::seconds viewAge = std::chrono::minutes(30));

}  // namespace varnix::platform
