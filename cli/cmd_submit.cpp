// varnix request and varnix submit: what a job file sends, and sending it.
#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <unordered_set>

#include "cli/cli_ui.h"
#include "cli/command.h"
#include "cli/common.h"
#include "cli/job_common.h"
#include "cli/progress.h"
#include "cli/wait.h"
#include "help/varnix_help.h"
#include "job/names.h"
#include "job/request.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/text.h"
#include "server/pending_jobs.h"
#include "server/settings.h"
#include "server/status.h"
#include "submit/job_claim.h"
#include "submit/submit.h"

namespace varnix::cli {

namespace {

// Loads the job file for a command that sends it (or shows what it would send):
// --server replaces its server, and a server, share folder or name that would
// lead outside the share is refused before anything is read from or made in it.
// An empty job name is one the submission chooses.
bool LoadForServer(const Args& args, JobDescription& job, Files& files) {
    if (!LoadJob(args.positionals[0], job, files)) return false;
    job.FileCount = static_cast<std::int32_t>(files.size());
    if (args.Has("--server")) {
        const auto server = ChosenServer(args);
        if (!server) return false;
        SetField(job.Server, *server);
    }
    JobDescription named = job;
    if (GetField(named.JobID).empty()) SetField(named.JobID, "Job0");
    if (const auto unsafe = UnsafeJobPlaceMessage(named, kChooseServerOnCommandLine)) {
        Fail(*unsafe);
        return false;
    }
    return true;
}

int RunRequest(const Args& args) {
    if (args.positionals.size() != 1) {
        Fail("request takes one JOBFILE");
        return kExitUsage;
    }
    Files files;
    JobDescription job;
    if (!LoadForServer(args, job, files)) return kExitFailure;
    const std::string text = RequestText(job, files, ClientIsServer(job, platform::ComputerName()));
    // Byte for byte into a file or a pipe; readable, and harmless, on a terminal.
    std::cout << (isatty(STDOUT_FILENO) ? platform::TerminalText(text, "\r\n") : text);
    return kExitOk;
}

// Default job names for one submission, from one look at the status file.
class DefaultNames {
  public:
    DefaultNames(const JobDescription& job, const std::string& statusPath)
        : client_(GetField(job.ClientID)),
          shareRoot_(GetField(job.Server) + GetField(job.ShareFolder)) {
        const StatusSnapshot status = ReadStatusReading(statusPath);
        error_ = StatusReadError(status, statusPath);
        for (const std::string& id : ListJobNames(status, JobListFilter::AllJobs, "", SIZE_MAX))
            listed_.insert(platform::FoldedCase(id));
    }

    // Not empty when the server's list could not be read: no name is safe then.
    const std::string& Error() const { return error_; }

    std::string Next() {
        for (;; ++next_) {
            const std::string name = "Job" + std::to_string(next_);
            const std::string key = client_ + "_" + name;
            // A folder beside a claim may be what a killed submission left:
            // the submission judges the claim and clears it, or moves on.
            if (listed_.count(platform::FoldedCase(key.substr(0, 99))) ||
                platform::EntryExists(shareRoot_ + key + ".jrq") ||
                (platform::EntryExists(shareRoot_ + key) &&
                 !platform::EntryExists(ClaimPath(shareRoot_, key))))
                continue;
            ++next_;
            return name;
        }
    }

  private:
    std::string client_, shareRoot_, error_;
    std::unordered_set<std::string> listed_;
    int next_ = 0;
};

int RunSubmit(const Args& args) {
    if (args.positionals.size() != 1) {
        Fail("submit takes one JOBFILE");
        return kExitUsage;
    }
    std::optional<int> timeout;
    if (const auto text = args.Get("--timeout")) {
        timeout = WholeNumber(*text, 0, 999999999);
        if (!timeout || !args.Has("--wait")) {
            Fail("--timeout takes a whole number of seconds, with --wait");
            return kExitUsage;
        }
    }
    Files files;
    JobDescription job;
    if (!LoadForServer(args, job, files)) return kExitFailure;

    const std::string statusPath = StatusFilePath(GetField(job.Server));
    std::string name = GetField(job.JobID);
    const bool defaultName = name.empty();
    std::optional<DefaultNames> names;
    if (defaultName) {
        names.emplace(job, statusPath);
        if (!names->Error().empty()) {
            Fail(names->Error());
            return kExitFailure;
        }
    }
    // --overwrite answers the job folder's question only: two entries of the
    // same name in the copy would otherwise silently lose one.
    platform::NoteInterrupts();
    CliUi ui(args.Has("--yes"), args.Has("--overwrite"));
    ProgressBar progress(args.Has("--replace-same-name"));
    SubmitContext ctx{ui, statusPath, platform::ComputerName(), &progress,
                      kChooseServerOnCommandLine};
    // A default name never takes over a job folder already in the share, even
    // with --overwrite: the folder belongs to another job.
    ctx.nameChosenByProgram = defaultName;
    ctx.pendingJobsPath = PendingJobsPath();
    bool offlineAsked = false;
    SubmitOutcome outcome;
    for (;;) {
        // Like the wizard's default name: the first JobN the server does not list,
        // and never one whose folder or request is still in the share.
        if (names) name = names->Next();
        const SubmitEdits edits{std::to_string(job.Copies), std::to_string(job.Importance), name};
        ctx.nameTaken = false;
        outcome = RunSubmitFlow(job, files, edits, ctx, offlineAsked);
        // Another submitter took the default name meanwhile: take the next one.
        if (outcome != SubmitOutcome::NotSubmitted || !ctx.nameTaken) break;
    }
    const std::string key = GetField(job.ClientID) + "_" + name;
    if (outcome == SubmitOutcome::NotSubmitted) {
        if (ui.Declined() == platform::Buttons::OkCancel)
            Fail("the job's folder " + GetField(job.Server) + GetField(job.ShareFolder) + key +
                 " is already in the share (--overwrite replaces it)");
        else if (ui.Declined())
            Fail("the server " + GetField(job.Server) +
                 " is offline (--yes submits the job all the same)");
        return kExitFailure;
    }
    std::cout << "Submitted " << platform::TerminalText(key) << " to " << Shown(job.Server) << "\n";
    if (outcome == SubmitOutcome::SubmittedViewStatus) {
        const JobStatusEntry status = ReadJobStatus(statusPath, key);
        std::cout << platform::TerminalText(key) << ": " << Shown(status.CurrentStatus) << "\n";
    }
    if (args.Has("--wait")) return WaitForJobs(GetField(job.Server), {key}, timeout);
    return kExitOk;
}

}  // namespace

const Command& RequestCommand() {
    static const Command command{
        "request", help::kRequestUsage, {{"--server", true}}, RunRequest, true};
    return command;
}

const Command& SubmitCommand() {
    static const Command command{"submit",
                                 help::kSubmitUsage,
                                 {{"--server", true},
                                  {"--overwrite", false},
                                  {"--replace-same-name", false},
                                  {"--yes", false},
                                  {"--wait", false},
                                  {"--timeout", true}},
                                 RunSubmit,
                                 true};
    return command;
}

}  // namespace varnix::cli
