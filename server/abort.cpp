#include "server/abort.h"

#include <cerrno>

#include "job/names.h"
#include "job/text_format.h"
#include "platform/files.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "server/status.h"

namespace varnix {

namespace {

constexpr std::size_t kComputerNameMax = 31;

// The message for the first part of the abort that cannot name a file in the
// share, or empty when all can.
std::string UnsafeAbortMessage(const std::string& jobId, const std::string& server,
                               const std::string& shareFolder) {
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
    if (!UnsafeAbortMessage(jobId, server, shareFolder).empty()) return false;
    std::string name = platform::ComputerName().value_or("Unknown");
    if (name.size() > kComputerNameMax) name.resize(kComputerNameMax);
    const std::string content = "Message=Abort\r\nClientID=" + name + "\r\n";
    // Whole or not at all: the server never finds half a message.
    return platform::WriteFileAtomic(AbortMessagePath(jobId, server, shareFolder), content) == 0;
}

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
        if (ui.Message(question, "Warning", platform::Buttons::YesNo) != platform::Answer::Yes)
            return AbortResult::Declined;
    }

    std::string pending;
    if (platform::ReadWholeFile(AbortMessagePath(jobId, server, shareFolder), pending) == 0) {
        ui.Message("This job is already in the process of being aborted.", "Warning",
                   platform::Buttons::Ok);
        return AbortResult::AlreadyPending;
    }

    return WriteAbortMessage(jobId, server, shareFolder) ? AbortResult::Sent
                                                         : AbortResult::WriteFailed;
}

int OpenServerLog(const std::string& server, const std::string& shareFolder,
                  platform::UserInterface& ui) {
    if (!IsSafeShareRoot(server, shareFolder)) {
        ui.Message(UnsafeAbortMessage("QZLog", server, shareFolder), "Error",
                   platform::Buttons::Ok);
        return EINVAL;
    }
    const platform::ViewerOutcome outcome =
        platform::OpenWithViewer(platform::LocalPath(ServerLogPath(server, shareFolder)));
    // A viewer that started and then failed has the number it ended with.
    const int error = outcome.startError != 0 ? outcome.startError : outcome.exitStatus;
    if (error != 0) {
        ui.Message(FormatText("Error %lu from CreateProcess", static_cast<unsigned long>(error)),
                   "Error", platform::Buttons::Ok);
    }
    return error;
}

}  // namespace varnix
