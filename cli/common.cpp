#include "cli/common.h"

#include <chrono>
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

namespace {

// A sentence's end joins the next line with a blank, anything else with "; ";
// an empty line between them adds nothing.
std::string OneLine(const std::string& text) {
    std::string line;
    bool broken = false;
    for (char c : text) {
        if (c == '\n') {
            broken = !line.empty();
            continue;
        }
        if (broken) {
            const char last = line.back();
            line += last == '.' || last == '?' || last == '!' || last == ':' ? " " : "; ";
            broken = false;
        }
        line += c;
    }
    return line;
}

}  // namespace

void Fail(const std::string& message) {
    // Messages carry names from the command line, job files and the share.
    std::cerr << "varnix: " << platform::TerminalText(OneLine(WithAccessProblem(message))) << "\n";
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string ClientName() { return platform::ComputerName().value_or(kUnknown).substr(0, 31); }

std::optional<std::string> ChosenServer(const Args& args) {
    std::string server = args.Get("--server").value_or(ReadCurrentServer());
    if (server == kUnknown || server.empty()) {
        Fail(NoServerMessage(kChooseServerOnCommandLine));
        return std::nullopt;
    }
    auto text = ServerFromUserText(server);
    if (!text) Fail(NotServerNameMessage(server));
    return text;
}

}  // namespace varnix::cli
