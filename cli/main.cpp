#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/common.h"
#include "help/varnix_help.h"
#include "platform/process.h"
#include "server/settings.h"

using namespace varnix::cli;

namespace {

const std::vector<const Command*>& Commands() {
    static const std::vector<const Command*> commands = {
        &SettingsCommand(), &StatusCommand(),  &OnlineCommand(), &NewCommand(),
        &ShowCommand(),     &RequestCommand(), &SubmitCommand(), &ServersCommand(),
        &AbortCommand(),    &LogCommand(),     &WaitCommand(),   &NotifyCommand(),
    };
    return commands;
}

void PrintHelp(std::ostream& out) { out << varnix::help::kVarnixHelp; }

}  // namespace

int main(int argc, char** argv) {
    varnix::platform::IgnoreFileSizeSignal();
    varnix::ApplyNetworkSettings();
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        PrintHelp(std::cerr);
        return kExitUsage;
    }
    const std::string first = words.front();
    if (first == "--help" || first == "-h" || first == "help") {
        PrintHelp(std::cout);
        return kExitOk;
    }
    if (first == "--version") {
        std::cout << "varnix " << VARNIX_VERSION << "\n";
        return kExitOk;
    }
    for (const Command* command : Commands()) {
        if (first != command->name) continue;
        words.erase(words.begin());
        for (const std::string& word : words) {
            if (word == "--help" || word == "-h") {
                std::cout << command->usage;
                return kExitOk;
            }
        }
        std::string error;
        const auto args = ParseArgs(words, command->options, error);
        if (args && !command->takesOperands && !args->positionals.empty())
            error = "unexpected \"" + args->positionals.front() + "\"";
        if (!args || !error.empty()) {
            Fail(error);
            std::cerr << command->usage;
            return kExitUsage;
        }
        varnix::platform::RemoveStaleTemporaries(varnix::SettingsPath());
        return command->run(*args);
    }
    Fail("unknown command \"" + first + "\"");
    PrintHelp(std::cerr);
    return kExitUsage;
}
