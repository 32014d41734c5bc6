#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "job/job_description.h"
#include "job/names.h"
#include "job/request.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ui.h"

// Hands a job to the server through its share: job folder, data and print
// files, then the request, placed last.
namespace varnix {

inline constexpr int kMaxImageParts = 10;

// What the submit page's three edits hold when the user submits.
struct SubmitEdits {
    std::string copies;
    std::string priority;
    std::string jobName;
};

// What the submission needs from the window (or the CLI) that runs it.
struct SubmitContext {
    platform::UserInterface& ui;
    std::string statusPath;                          // the server's status file
    std::optional<std::string> computerName;         // this computer's, nullopt when unknown
    platform::CopyObserver* copyObserver = nullptr;  // progress and questions of the data copy
    std::string howToChooseServer = kChooseServerInWindow;  // told when the job has no server
    // The submit flow calls it once the offline question let the submission go on.
    std::function<void()> beforeSubmit = nullptr;
    // A name the program chose (a default JobN) that is found taken (listed, its
    // request waiting, its folder in the share, another submission under way)
    // fails without a message and sets nameTaken, so the caller tries the next.
    bool nameChosenByProgram = false;
    bool nameTaken = false;
    // A job with client notification on is recorded here once submitted, for
    // the notification agent (PendingJobsPath()); empty: not recorded.
    std::string pendingJobsPath = {};
};

// The companion parts of a disc image ("disc (1).gi" beside "disc.gi"), sorted
// by name. nullopt when there are more than limit.
std::optional<std::vector<std::string>> FindImageParts(const std::string& imagePath,
                                                       int limit = kMaxImageParts);

// The message for a claim file that could not be made: a share that cannot be
// written is named as that (the claim file is the first thing written there).
std::string ClaimFailureMessage(const Placement& place, const std::string& claimPath, int error);

// Places the job in the share. The edits go into the job first, so the job
// keeps what was submitted even when the submission fails. Every failure is
// reported through ctx.ui once; true when the request was placed. A status
// file caught while the server rewrites it is read again (waits on clock).
bool SubmitJob(JobDescription& job, const Files& files, const SubmitEdits& edits,
               SubmitContext& ctx, platform::Clock& clock = platform::SystemClock());

enum class SubmitOutcome { NotSubmitted, Submitted, SubmittedViewStatus };

// The submit flow around SubmitJob: the offline question (once per run, kept
// in offlineAsked), the submission, and the offer to view the server status.
SubmitOutcome RunSubmitFlow(JobDescription& job, const Files& files, const SubmitEdits& edits,
                            SubmitContext& ctx, bool& offlineAsked,
                            platform::Clock& clock = platform::SystemClock());

}  // namespace varnix
