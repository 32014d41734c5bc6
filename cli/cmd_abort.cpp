#include <cstring>
#include <iostream>

#include "cli/cli_ui.h"
#include "cli/command.h"
#include "cli/common.h"
#include "job/job_description.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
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
                 " (is the server's share mounted and writable?)");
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
        "abort",
        "ask a server to abort a job",
        "usage: varnix abort IDENTIFIER [--server \\\\NAME] [--yes]\n"
        "\n"
        "Places the abort message IDENTIFIER.qzm in the server's share, as the status\n"
        "window's Abort does. IDENTIFIER is the job's identifier as `varnix status` lists it.\n"
        "  --server \\\\NAME   the server (default: the current server of the settings file)\n"
        "  --yes             send it also when the server is offline (it is handled when the\n"
        "                    server next comes online); without it an offline server is left\n"
        "                    alone\n"
        "Exit status 0 when the message was placed, 1 when the server is offline (without\n"
        "--yes), an abort of the job is already waiting, or the message cannot be written.\n",
        {{"--server", true}, {"--yes", false}},
        RunAbort,
        true};
    return command;
}

const Command& LogCommand() {
    static const Command command{
        "log",
        "open a server's log with the desktop's viewer (or print it)",
        "usage: varnix log [--server \\\\NAME] [--print]\n"
        "\n"
        "Opens the server's log Log\\QZLog.txt in its share with the desktop's viewer\n"
        "($VARNIX_VIEWER, else xdg-open), without waiting for it.\n"
        "  --server \\\\NAME   the server (default: the current server of the settings file)\n"
        "  --print           write the log to standard output instead\n"
        "Exit status 1 when the viewer cannot be started or the log cannot be read.\n",
        {{"--server", true}, {"--print", false}},
        RunLog};
    return command;
}

}  // namespace varnix::cli
