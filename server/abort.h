#pragma once

#include <functional>
#include <string>

#include "job/job_description.h"
#include "job/names.h"
#include "platform/clock.h"
#include "platform/opener.h"
#include "platform/ui.h"

namespace varnix {

// Server + shareFolder + jobId + ".qzm": the file that asks the server to abort a job.
std::string AbortMessagePath(const std::string& jobId, const std::string& server,
                             const std::string& shareFolder);
// Server + shareFolder + "Log\QZLog.txt".
std::string ServerLogPath(const std::string& server, const std::string& shareFolder);

// Writes "Message=Abort" and "ClientID=" with this computer's name (at most 31
// characters, "Unknown" when it has none), each line ended by CR LF, replacing
// any earlier file. The program does not report a failure; the result says
// whether the file was written. Unsafe names are refused (false, nothing written).
bool WriteAbortMessage(const std::string& jobId, const std::string& server,
                       const std::string& shareFolder);

enum class AbortResult {
    Sent,            // the abort message is in the share
    Declined,        // the server is offline and the user chose not to send it
    AlreadyPending,  // an abort message for the job is still waiting
    Refused,         // the identifier or the server cannot name a file in the share, or
                     // the status file is too big to tell whether the server runs
    WriteFailed,     // the message could not be written (not reported to the user)
};

// Asks the server of job (its Server and ShareFolder) to abort jobId, the
// identifier as the status file lists it. Every outcome but WriteFailed is shown
// to the user through ui; clock paces the online test.
AbortResult RequestAbort(const std::string& jobId, const JobDescription& job,
                         const std::string& statusPath, platform::UserInterface& ui,
                         platform::Clock& clock);

// Why the viewer program did not show the server log at logPath, in plain words.
std::string LogViewerFailure(const std::string& logPath, const std::string& program,
                             const platform::ViewerOutcome& outcome);

// Tells failure and offers to save a copy of the server's log, to be read
// another way; a copy that cannot be made is told too.
void OfferServerLogCopy(const std::string& failure, const std::string& server,
                        const std::string& shareFolder, platform::UserInterface& ui);

// Opens the server's log with the desktop's viewer. 0 when the viewer started,
// else the system's error number of the start, or the failure status of a
// viewer that ended with one at once; either has been reported through ui,
// with the offer of a copy. Waits a few seconds for a viewer that keeps
// running; when it fails later, lateFailure is given the words for it, on a
// thread of its own.
[[nodiscard]] int OpenServerLog(const std::string& server, const std::string& shareFolder,
                                platform::UserInterface& ui,
                                std::function<void(const std::string& failure)> lateFailure = {});

}  // namespace varnix
