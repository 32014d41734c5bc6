/*
 * Asks a server to abort a job by leaving a small message file in its share, and shows the
 * server's log in a viewer. RequestAbort goes through name checks, the online test and a look for
 * an earlier message before it writes. OpenServerLog starts the viewer, turns a failure into words
 * with LogViewerFailure and passes them to OfferServerLogCopy. Paths are plain concatenations of
 * server, share folder and file name, so names are checked before a message is written or the
 * viewer is started.
 */
#include "server/abort.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "job/names.h"
#include "job/text_format.h"
#include "platform/files.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "server/status.h"

namespace varnix {

namespace {

// Compared with std::string::size(), so it counts bytes.
constexpr std::size_t kComputerNameMax = 31;

// The message for the first part of the abort that cannot name a file in the
// share, or empty when all can.
std::string UnsafeAbortMessage(const std::string& jobId, const std::string& server,
                               const std::string& shareFolder) {
    // Server and folder are tested before the identifier, so when both are bad the message is
    // about the share.
    if (auto unsafe = UnsafeShareRootMessage(server, shareFolder, kChooseServerInWindow))
        return *unsafe;
    if (!IsSafeShareName(jobId)) return UnsafeNameMessage("job identifier", jobId);
    return {};
}

}  // namespace

std::string AbortMessagePath(const std::string& jobId, const std::string& server,
                             const std::string& shareFolder) {
    return server + shareFolder + jobId + ".qzm";
}

std::string ServerLogPath(const std::string& server, const std::string& shareFolder) {
    return server + shareFolder + "Log\\QZLog.txt";
}

bool WriteAbortMessage(const std::string& jobId, const std::string& server,
                       const std::string& shareFolder) {
    // Checked here as well as in RequestAbort, because this function can be called on its own. The
    // reason is dropped; the caller gets just false.
    if (!UnsafeAbortMessage(jobId, server, shareFolder).empty()) return false;
    std::string name = platform::ComputerName().value_or("Unknown");
    // A name of 40 bytes keeps its first 31.
    if (name.size() > kComputerNameMax) name.resize(kComputerNameMax);
    const std::string content = "Message=Abort\r\nClientID=" + name + "\r\n";
    // Whole or not at all: the server never finds half a message.
    return platform::WriteFileAtomic(AbortMessagePath(jobId, server, shareFolder), content) == 0;
}

// The order matters: the names are checked before any path is built from them, and the pending
// message is looked for before writing, since a write would replace it.
AbortResult RequestAbort(const std::string& jobId, const JobDescription& job,
                         const std::string& statusPath, platform::UserInterface& ui,
                         platform::Clock& clock) {
    const std::string server = GetField(job.Server);
    const std::string shareFolder = GetField(job.ShareFolder);
    // The identifier comes from the server's status file and becomes a file name.
    if (const std::string unsafe = UnsafeAbortMessage(jobId, server, shareFolder);
        !unsafe.empty()) {
        ui.Message(unsafe, "Error", platform::Buttons::Ok);
        return AbortResult::Refused;
    }

    // An error means the test could not decide, so it is handled before the online flag is looked
    // at.
    const OnlineCheck check = CheckServerOnline(statusPath, clock);
    if (!check.error.empty()) {
        ui.Message(check.error, "Error", platform::Buttons::Ok);
        return AbortResult::Refused;
    }
    if (!check.online) {
        const std::string question = FormatText(
            "The server %s is offline, Do you still want to send it an abort message? The "
            "message will be processed the next time the server comes online.",
            server);
        // Any answer but Yes counts as declining, and nothing has been written by then.
        if (ui.Message(question, "Warning", platform::Buttons::YesNo) != platform::Answer::Yes)
            return AbortResult::Declined;
    }

    std::string pending;
    // Success in reading is the whole test; the content is not looked at. A file that cannot be
    // read, for whatever reason, counts as no pending message, and the write below goes ahead.
    if (platform::ReadWholeFile(AbortMessagePath(jobId, server, shareFolder), pending) == 0) {
        ui.Message("This job is already in the process of being aborted.", "Warning",
                   platform::Buttons::Ok);
        return AbortResult::AlreadyPending;
    }

    return WriteAbortMessage(jobId, server, shareFolder) ? AbortResult::Sent
                                                         : AbortResult::WriteFailed;
}

std::string LogViewerFailure(const std::string& logPath, const std::string& program,
                             const platform::ViewerOutcome& outcome) {
    std::string why;
    // A start error comes first, because a program that did not start has no exit status to
    // explain.
    if (outcome.startError != 0) {
        why = FormatText("the program %s could not be started (%s)", program,
                         std::strerror(outcome.startError));
    } else if (outcome.exitStatus > 128) {
        // Follows the shell's convention of 128 plus the signal number: status 139 is reported as
        // signal 11. Status 128 itself falls to the branch below.
        why = FormatText("the program %s was stopped by signal %d", program,
                         outcome.exitStatus - 128);
    } else {
        // The number is given for every program, but the explanation is added just when the name
        // is exactly xdg-open, since another program may use the same numbers differently. Other
        // statuses of xdg-open keep the bare number.
        why = FormatText("the program %s ended with status %d", program, outcome.exitStatus);
        // xdg-open's own statuses.
        if (program == "xdg-open" && outcome.exitStatus == 3)
            why += ": no program is set up to show text files";
        else if (program == "xdg-open" && outcome.exitStatus == 2)
            why += ": the file was not found";
        else if (program == "xdg-open" && outcome.exitStatus == 4)
            why += ": the program it chose failed";
    }
    return FormatText("The server log %s could not be shown: %s.", logPath, why);
}

void OfferServerLogCopy(const std::string& failure, const std::string& server,
                        const std::string& shareFolder, platform::UserInterface& ui) {
    const std::string question =
        failure +
        "\n\nSave a copy of the log to read it another way? (In a terminal, \"varnix log "
        "--print\" prints it.)";
    // The failure is told in the same box as the offer, so a user who answers No has still seen
    // it.
    if (ui.Message(question, "Error", platform::Buttons::YesNo) != platform::Answer::Yes) return;
    const std::optional<std::string> target =
        ui.SaveFileName("QZLog.txt", "Text Files (*.txt)|*.txt");
    // Cancelling the file dialog ends the offer quietly, before the log is read.
    if (!target) return;
    const std::string path = ServerLogPath(server, shareFolder);
    std::string content;
    // Both file calls return 0 or an error number, which strerror turns into words. The log is
    // read whole into memory before the target is written, so a failed read leaves the target
    // untouched.
    if (const int error = platform::ReadWholeFile(path, content)) {
        ui.Message(FormatText("The server log %s could not be read (%s).",
                              platform::LocalPath(path), std::strerror(error)),
                   "Error", platform::Buttons::Ok);
        return;
    }
    if (const int error = platform::WriteFileAtomic(*target, content, false)) {
        ui.Message(FormatText("The copy of the server log could not be saved as %s (%s).", *target,
                              std::strerror(error)),
                   "Error", platform::Buttons::Ok);
    }
}

int OpenServerLog(const std::string& server, const std::string& shareFolder,
                  platform::UserInterface& ui,
                  std::function<void(const std::string& failure)> lateFailure) {
    if (!IsSafeShareRoot(server, shareFolder)) {
        // The share is what failed, and UnsafeAbortMessage tests it first; the fixed name just
        // fills the place of the job identifier.
        ui.Message(UnsafeAbortMessage("QZLog", server, shareFolder), "Error",
                   platform::Buttons::Ok);
        // No viewer was started, but the result must not be 0, which callers read as success.
        return EINVAL;
    }
    const std::string logPath = platform::LocalPath(ServerLogPath(server, shareFolder));
    // The one started now, whatever the environment says when it fails.
    const std::string program = platform::ViewerProgram();
    platform::LateViewerFailure late;
    // Without a callback from the caller, late stays empty.
    if (lateFailure) {
        // Everything is captured by value, because the callback can run on another thread after
        // this function has returned. It leaves ui alone for the same reason: the caller gets the
        // words and decides where to show them.
        late = [logPath, program,
                lateFailure = std::move(lateFailure)](const platform::ViewerOutcome& outcome) {
            lateFailure(LogViewerFailure(logPath, program, outcome));
        };
    }
    // Covers a failed start and a viewer that ended badly at once. The start error takes
    // precedence in the returned number too, as it does in LogViewerFailure.
    const platform::ViewerOutcome outcome = platform::OpenWithViewer(logPath, std::move(late));
    if (!outcome.Ok())
        OfferServerLogCopy(LogViewerFailure(logPath, program, outcome), server, shareFolder, ui);
    // A viewer that started and then failed has the number it ended with.
    return outcome.startError != 0 ? outcome.startError : outcome.exitStatus;
}

}  // namespace varnix
