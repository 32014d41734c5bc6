// Following jobs to their end: `varnix wait` and the notification agent.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <thread>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/wait.h"
#include "help/varnix_help.h"
#include "platform/files.h"
#include "platform/notify.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "server/job_follow.h"
#include "server/notify_agent.h"
#include "server/pending_jobs.h"

namespace varnix::cli {

namespace {

constexpr int kWaitPollMs = 1000;
// The agent's pause between rounds, and also the longest single wait while it stands in line for
// the bus name.
constexpr int kAgentRoundMs = 5000;
// One agent per desktop session tells the ends; others wait in line for the name.
constexpr const char* kAgentBusName = "org.varnix.NotifyAgent";

// Takes digits only, so a sign, a space or an empty text is refused. Nine digits at most keep the
// value within 999999999, which fits an int, so stoi cannot throw. "0" is valid and makes
// WaitForJobs look once before it times out.
std::optional<int> Seconds(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    return std::stoi(text);
}

int RunWait(const Args& args) {
    if (args.positionals.empty()) {
        Fail("wait takes at least one job identifier (as `varnix status` lists it)");
        return kExitUsage;
    }
    std::optional<int> timeout;
    if (const auto text = args.Get("--timeout")) {
        timeout = Seconds(*text);
        if (!timeout) {
            Fail("--timeout takes a whole number of seconds");
            return kExitUsage;
        }
    }
    const auto server = ChosenServer(args);
    if (!server) return kExitFailure;
    return WaitForJobs(*server, args.positionals, timeout);
}

// The window program beside this one (a build folder or an install), else on PATH.
std::string ClientProgram() {
    // A non-empty VARNIX_CLIENT wins over the search below and is not checked for being
    // executable.
    if (const char* chosen = std::getenv("VARNIX_CLIENT"); chosen && *chosen) return chosen;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        for (const char* near : {"varnix-client", "../app/varnix-client"}) {
            const std::filesystem::path candidate = self.parent_path() / near;
            // The first candidate that may be executed is taken. Its normal form turns
            // "/opt/v/bin/../app/varnix-client" into "/opt/v/app/varnix-client".
            if (access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal().string();
        }
    }
    return "varnix-client";
}

void OpenStatus(const std::string& server) {
    const std::string program = ClientProgram();
    // A nonzero result is an error number for strerror. The failure is only reported, so the agent
    // keeps running.
    if (const int error = platform::StartProgram({program, "--status", server}))
        Fail("cannot start " + program + ": " + std::strerror(error));
}

int RunNotify(const Args&) {
    std::string error;
    const auto notifier = platform::SessionNotifier::Connect(error);
    if (!notifier) {
        Fail(error);
        return kExitFailure;
    }
    platform::NoteInterrupts();
    // The status windows it opens are reaped by the system.
    signal(SIGCHLD, SIG_IGN);
    // False has two meanings: with an error text the request failed; with an empty one another
    // agent holds the name and this one waits for it.
    if (!notifier->RequestName(kAgentBusName, error)) {
        if (!error.empty()) {
            Fail(error);
            return kExitFailure;
        }
        std::cerr << "varnix notify: another agent tells this session's job ends; waiting to "
                     "take over\n";
        // A lost bus or an interrupt ends this wait too. The main loop tests both before its first
        // round, so in those cases no round is run.
        while (!notifier->Owned() && notifier->Connected() && !platform::Interrupted())
            notifier->WaitForActions(kAgentRoundMs);
    }
    const std::string path = PendingJobsPath();
    NotifyAgent agent(path, *notifier, [](const std::string& message) {
        std::cerr << "varnix notify: " << platform::TerminalText(message) << std::endl;
    });
    while (notifier->Connected() && !platform::Interrupted()) {
        agent.RunRound(static_cast<std::int64_t>(std::time(nullptr)), SteadySeconds());
        // Counted from the end of the round, so a slow round pushes the next one back instead of
        // having it follow at once.
        const auto next =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kAgentRoundMs);
        // WaitForActions can return before its time is up, so the time left is worked out again:
        // after a click at 2000 ms the next wait is 3000 ms. Clicks are answered between rounds
        // without bringing the next round forward.
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  next - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0 || !notifier->Connected() || platform::Interrupted()) break;
            for (const platform::ActionInvoked& action :
                 notifier->WaitForActions(static_cast<int>(left)))
                if (const auto server = agent.ServerOfAction(action)) OpenStatus(*server);
        }
    }
    if (!notifier->Connected()) {
        Fail("the session bus went away");
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace

// Reads the status once a round, puts it before one follower for each id still left, and drops the
// ids that have ended. The result is kExitOk only if no job ended other than Completed; a time-out
// gives kExitTimeout.
int WaitForJobs(const std::string& server, const std::vector<std::string>& ids,
                std::optional<int> timeoutSeconds) {
    const std::string path = StatusFilePath(server);
    const auto start = std::chrono::steady_clock::now();
    JobFollower follower;
    std::vector<std::string> left = ids;
    bool allCompleted = true;
    bool unreadableTold = false;
    for (;;) {
        const StatusSnapshot status = ReadStatusSnapshot(path);
        // An error text from StatusReadError ends the wait, while a nonzero status.Error() without
        // one is told once and tried again in the next round.
        if (const std::string error = StatusReadError(status, path); !error.empty()) {
            Fail(error);
            return kExitFailure;
        }
        std::optional<ListedJobs> listed;
        if (status.Error() == 0) {
            listed.emplace(status);
        } else if (!unreadableTold) {
            // Told once; the server may come back before the time-out.
            Fail("cannot read the status file " + platform::LocalPath(path) + " (" +
                 std::strerror(status.Error()) + "); still waiting");
            unreadableTold = true;
        }
        // The predicate also does the reporting: it prints an ended id and returns true to have it
        // removed, so its end is not printed again. Without a readable status the follower gets
        // null, and the request file is not looked for.
        std::erase_if(left, [&](const std::string& id) {
            const bool waiting = listed && platform::EntryExists(RequestPath(server, id));
            const auto end =
                follower.Look(server, id, listed ? &*listed : nullptr, waiting, SteadySeconds());
            if (!end) return false;
            std::cout << platform::TerminalText(id) << ": " << platform::TerminalText(end->word)
                      << std::endl;
            if (end->end != JobEnd::Completed) allCompleted = false;
            return true;
        });
        // Tested before the time-out, so jobs that end in the last round still count.
        if (left.empty()) return allCompleted ? kExitOk : kExitFailure;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (timeoutSeconds && waited >= std::chrono::seconds(*timeoutSeconds)) {
            std::string names;
            for (const std::string& id : left) names += (names.empty() ? "" : ", ") + id;
            Fail("timed out after " + std::to_string(*timeoutSeconds) +
                 " s; not ended yet: " + names);
            return kExitTimeout;
        }
        // Near the time-out the pause shrinks to what is left: with 5 s allowed and 4300 ms gone
        // it is 701 ms. The cast drops fractions of a millisecond, and the extra one makes the
        // sleep reach the limit instead of ending just short of it.
        auto pause = std::chrono::milliseconds(kWaitPollMs);
        if (timeoutSeconds)
            pause = std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::seconds(*timeoutSeconds) - waited) +
                                        std::chrono::milliseconds(1));
        std::this_thread::sleep_for(pause);
    }
}

const Command& WaitCommand() {
    static const Command command{
        "wait", help::kWaitUsage, {{"--server", true}, {"--timeout", true}}, RunWait, true};
    return command;
}

const Command& NotifyCommand() {
    static const Command command{"notify", help::kNotifyUsage, {}, RunNotify};
    return command;
}

}  // namespace varnix::cli
