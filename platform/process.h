#pragma once

#include <chrono>
#include <string>

// What a run of the program does about its surroundings at start.
namespace varnix::platform {

// A file-size limit (ulimit -f) makes a write beyond it fail with an error
// instead of ending the program, so the ordinary clean-up of a failed copy runs.
void IgnoreFileSizeSignal();

// From here on, a first interrupt or termination signal (SIGINT, SIGTERM,
// SIGHUP) is only noted, so that a long copy can stop and take back what it
// made; a second one ends the program as the signal would.
void NoteInterrupts();
// Whether such a signal has come.
bool Interrupted();

// Removes temporaries of this user that a killed run left behind: the hidden
// temporaries beside the settings file (settingsPath, mapped as profile paths
// are) older than settingsAge, and the "NEW" request temporaries in $TMPDIR
// older than requestAge that no live submission holds (HeldTempFile), and the
// copies of a log on a share shown to a viewer (kViewerCopyPrefix) older than
// viewAge (a viewer reads them when it starts; an editor left open on one may
// still show it). Anything else is left alone. Returns how many were removed.
[[nodiscard]] int RemoveStaleTemporaries(
    const std::string& settingsPath, std::chrono::seconds settingsAge = std::chrono::minutes(10),
    std::chrono::seconds requestAge = std::chrono::minutes(1),
    std::chrono::seconds viewAge = std::chrono::minutes(30));

}  // namespace varnix::platform
