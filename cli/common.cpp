#include "cli/common.h"

#include <iostream>

#include "job/names.h"
#include "platform/smb.h"
#include "platform/system.h"
#include "platform/text.h"
#include "server/settings.h"

namespace varnix::cli {

std::string WithAccessProblem(const std::string& message) {
    const std::string problem = platform::SmbAccessProblem();
    return problem.empty() ? message : message + "\n" + problem;
}

void Fail(const std::string& message) {
    // Messages carry names from the command line, job files and the share.
    std::cerr << "varnix: " << platform::TerminalText(WithAccessProblem(message), "\n") << "\n";
}

std::string ClientName() { return platform::ComputerName().value_or(kUnknown).substr(0, 31); }

std::optional<std::string> ChosenServer(const Args& args) {
    std::string server = args.Get("--server").value_or(ReadCurrentServer());
    if (server == kUnknown || server.empty()) {
        Fail(NoServerMessage(kChooseServerOnCommandLine));
        return std::nullopt;
    }
    if (server.rfind("\\\\", 0) != 0) server = "\\\\" + server;
    const std::string name = server.substr(2);
    if (!IsSafeShareName(name) || server.size() > 31) {
        Fail("\"" + server + "\" is not a server name (\\\\NAME, at most 31 characters)");
        return std::nullopt;
    }
    return server;
}

}  // namespace varnix::cli
