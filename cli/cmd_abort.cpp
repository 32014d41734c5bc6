#include <cstring>
#include <iostream>

#include "cli/cli_ui.h"
#include "cli/command.h"
#include "cli/common.h"
#include "help/varnix_help.h"
#include "job/job_description.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/smb.h"
#include "platform/text.h"
#include "server/abort.h"
#include "server/status.h"

namespace varnix::cli {

namespace {

int RunAbort(const Args& args) {
    if (args.positionals.size() != 1) {
        Fail("abort takes one job identifier (as `varnix status` lists it)");
        std::cerr << AbortCommand().usage;
        return kExitUsage;
    }
    const std::string& jobId = args.positionals.front();
    const auto server = ChosenServer(args);
    if (!server) return kExitFailure;

    JobDescription job = ZeroJob();
    SetField(job.Server, *server);
    SetField(job.ShareFolder, kShareFolder);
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
        case AbortResult::AlreadyPending:
        case AbortResult::Refused:
            break;  // the message said why
    }
    return kExitFailure;
}

int RunLog(const Args& args) {
    const auto server = ChosenServer(args);
    if (!server) return kExitFailure;
    const std::string path = ServerLogPath(*server, kShareFolder);
    if (!args.Has("--print")) {
        CliUi ui(false, false);
        return OpenServerLog(*server, kShareFolder, ui) == 0 ? kExitOk : kExitFailure;
    }
    std::string content;
    if (const int error = platform::ReadWholeFile(path, content); error != 0) {
        Fail("cannot read the server log " + platform::LocalPath(path) + ": " +
             std::strerror(error));
        return kExitFailure;
    }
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
