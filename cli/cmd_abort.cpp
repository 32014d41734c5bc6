/*
 * Carries out two commands: one places an abort message for a job on a server's share, the other
 * opens or prints the server's log. The abort path first looks the job up in the server's status
 * and stops if it has ended or is not listed; then it hands RequestAbort a small job record and
 * turns the result into an exit code. The log path tries to open the log, or with --print reads it
 * whole and writes it to standard output.
 */
#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>

#include "cli/cli_ui.h"
#include "cli/command.h"
#include "cli/common.h"
#include "help/varnix_help.h"
#include "job/job_description.h"
#include "job/names.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "platform/smb.h"
#include "platform/text.h"
#include "server/abort.h"
#include "server/job_follow.h"
#include "server/status.h"

namespace varnix::cli {

namespace {

constexpr int kLookAgainMs = 1000;

// Why jobId is no job to abort: the server has ended it, or lists no such job
// (a request it has just taken may take a few seconds to be listed, as `wait`
// allows). nullopt for a job it lists or whose request waits, and when its
// status file cannot be read: the offline question decides then.
std::optional<std::string> NotAbortable(const std::string& jobId, const std::string& server) {
    if (!IsSafeShareName(jobId)) return std::nullopt;  // RequestAbort says why
    const std::string path = StatusFilePath(server);
    // Kept across the passes and given the time of each look, so that a job missing from one
    // reading can be waited for before it counts as vanished.
    JobFollower follower;
    for (;;) {
        const StatusSnapshot status = ReadStatusSnapshot(path);
        if (status.Error() != 0 || !StatusReadError(status, path).empty()) return std::nullopt;
        const ListedJobs listed(status);
        // Looked up after the status was read: a request taken in between shows as neither listed
        // nor waiting, and unless the follower reports an end the loop looks again.
        const bool waiting = platform::EntryExists(RequestPath(server, jobId));
        if (const auto end = follower.Look(server, jobId, &listed, waiting, SteadySeconds())) {
            if (end->end == JobEnd::Vanished)
                return server + " lists no job " + jobId + " (`varnix status` lists its jobs)";
            return jobId + " has already ended on " + server + ": " + end->word;
        }
        if (waiting || listed.Lists(jobId)) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(kLookAgainMs));
    }
}

int RunAbort(const Args& args) {
    if (args.positionals.size() != 1) {
        Fail("abort takes one job identifier (as `varnix status` lists it)");
        return kExitUsage;
    }
    const std::string& jobId = args.positionals.front();
    const auto server = ChosenServer(args);
    if (!server) return kExitFailure;
    if (const auto why = NotAbortable(jobId, *server)) {
        Fail(*why);
        return kExitFailure;
    }

    // RequestAbort gets its server and share from a job record; the other fields stay as ZeroJob
    // leaves them.
    JobDescription job = ZeroJob();
    SetField(job.Server, *server);
    SetField(job.ShareFolder, kShareFolder);
    // --yes covers Yes/No questions only; an OK/Cancel question would get Cancel.
    CliUi ui(args.Has("--yes"), false);
    switch (RequestAbort(jobId, job, StatusFilePath(*server), ui, platform::SystemClock())) {
        case AbortResult::Sent:
            std::cout << "abort message for " << platform::TerminalText(jobId) << " placed on "
                      << *server << "\n";
            return kExitOk;
        case AbortResult::WriteFailed:
            Fail("cannot write " +
                 platform::LocalPath(AbortMessagePath(jobId, *server, kShareFolder)) +
                 (platform::SmbChosen() ? " (does the server answer over SMB, and may you write?)"
                                        : " (is the server's share mounted and writable?)"));
            return kExitFailure;
        case AbortResult::Declined:
            Fail("the server " + *server +
                 " is offline (--yes sends the abort message all the same, for when it is back)");
            break;
        case AbortResult::AlreadyPending:
        case AbortResult::Refused:
            break;  // the message said why
    }
    return kExitFailure;
}

// The window's message, told with what the command line can do instead.
struct KeptMessage : platform::UserInterface {
    // Shows nothing and keeps the text for RunLog to reword; a second message would replace the
    // first.
    platform::Answer Message(const std::string& message, const std::string&,
                             platform::Buttons) override {
        text = message;
        return platform::Answer::Ok;
    }
    std::string text;
};

int RunLog(const Args& args) {
    const auto server = ChosenServer(args);
    if (!server) return kExitFailure;
    const std::string path = ServerLogPath(*server, kShareFolder);
    if (!args.Has("--print")) {
        KeptMessage failure;
        if (OpenServerLog(*server, kShareFolder, failure) == 0) return kExitOk;
        // The window's question to save a copy is --print's to answer here.
        std::string why = failure.text.substr(0, failure.text.find("\n\n"));
        // Only the part before the first blank line is kept, or the whole text if there is none.
        // The full stop goes because the sentence continues: "Cannot open it." becomes "Cannot
        // open it; varnix log --print ...".
        if (!why.empty() && why.back() == '.') why.pop_back();
        Fail(why + "; varnix log --print writes the log to standard output");
        return kExitFailure;
    }
    std::string content;
    if (const int error = platform::ReadWholeFile(path, content); error != 0) {
        Fail("cannot read the server log " + platform::LocalPath(path) + ": " +
             std::strerror(error));
        return kExitFailure;
    }
    // Goes through TerminalText even into a file or pipe, unlike the output of the request
    // command, so this is not a byte-exact copy of the log.
    std::cout << platform::TerminalText(content, "\t\r\n") << std::flush;
    return kExitOk;
}

}  // namespace

const Command& AbortCommand() {
    static const Command command{
        "abort", help::kAbortUsage, {{"--server", true}, {"--yes", false}}, RunAbort, true};
    return command;
}

const Command& LogCommand() {
    static const Command command{
        "log", help::kLogUsage, {{"--server", true}, {"--print", false}}, RunLog};
    return command;
}

}  // namespace varnix::cli
