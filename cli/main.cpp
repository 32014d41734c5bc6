/*
 * Runs the command line: the first word picks a command from one table, the remaining words are
 * parsed against that command's options, and its function supplies the exit status. Help and
 * version requests are answered before any parsing. Usage errors found here and those a command
 * reports itself both end in UsageError, so the closing hint reads the same.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_ui.h"
#include "cli/command.h"
#include "cli/common.h"
#include "help/varnix_help.h"
#include "platform/process.h"
#include "server/settings.h"

using namespace varnix::cli;

namespace {

// Keeps addresses, so a command's function must return a reference to a lasting object, as
// StatusCommand does with its static. Both Find and the help command search this list, so a
// command left out of it cannot be reached.
const std::vector<const Command*>& Commands() {
    static const std::vector<const Command*> commands = {
        &SettingsCommand(), &StatusCommand(),  &OnlineCommand(), &NewCommand(),
        &ShowCommand(),     &RequestCommand(), &SubmitCommand(), &ServersCommand(),
        &AbortCommand(),    &LogCommand(),     &WaitCommand(),   &NotifyCommand(),
    };
    return commands;
}

const Command* Find(const std::string& name) {
    for (const Command* command : Commands())
        if (name == command->name) return command;
    return nullptr;
}

// Every command takes these besides its own.
const OptionSpec kVerbose{"--verbose", false};

// A usage error as GNU tools give it: what is wrong, then where help is.
int UsageError(const std::string& message, const std::string& helpCommand) {
    // An empty message means the command has already printed its own, and only the hint is still
    // due.
    if (!message.empty()) Fail(message);
    std::cerr << "Try '" << helpCommand << "' for more information.\n";
    return kExitUsage;
}

// varnix help [COMMAND], and help --options COMMAND for shell completion.
int RunHelp(const std::vector<std::string>& words) {
    if (words.empty()) {
        std::cout << varnix::help::kVarnixHelp;
        return kExitOk;
    }
    if (words.front() == "--help" || words.front() == "-h") {
        std::cout << varnix::help::kHelpUsage;
        return kExitOk;
    }
    const bool options = words.front() == "--options";
    // The flag counts as a word: "help status" has one, "help --options status" has two, and the
    // command is the last word in both.
    if (words.size() != (options ? 2u : 1u))
        return UsageError("help takes one command at most", "varnix --help");
    const Command* command = Find(words.back());
    if (!command) return UsageError("unknown command \"" + words.back() + "\"", "varnix --help");
    if (!options) {
        std::cout << command->usage;
        return kExitOk;
    }
    // One name to a line. The two added after the loop are accepted with any command but are not
    // in its own list.
    for (const OptionSpec& option : command->options) std::cout << option.name << "\n";
    std::cout << kVerbose.name << "\n--help\n";
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    varnix::platform::IgnoreFileSizeSignal();
    varnix::ApplyNetworkSettings();
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) return UsageError("no command given", "varnix --help");
    const std::string first = words.front();
    words.erase(words.begin());
    if (first == "--help" || first == "-h" || first == "help") return RunHelp(words);
    if (first == "--version") {
        std::cout << "varnix " << VARNIX_VERSION << "\n";
        return kExitOk;
    }
    const Command* command = Find(first);
    if (!command) {
        // rfind with start 0 can match only at the beginning, so this asks whether the word starts
        // with a dash.
        return UsageError(first.rfind('-', 0) == 0 ? "unknown option " + first
                                                   : "unknown command \"" + first + "\"",
                          "varnix --help");
    }
    const std::string commandHelp = "varnix " + first + " --help";
    // Looks for help before parsing, so it is given even beside a faulty option. Words after "--"
    // are operands, and a "--help" among them is left alone.
    for (const std::string& word : words) {
        if (word == "--") break;
        if (word == "--help" || word == "-h") {
            std::cout << command->usage;
            return kExitOk;
        }
    }
    // A copy, because the command's record is shared and constant.
    std::vector<OptionSpec> options = command->options;
    options.push_back(kVerbose);
    std::string error;
    const auto args = ParseArgs(words, options, error);
    // Tests args first, since a failed parse leaves no positionals to look at.
    if (args && !command->takesOperands && !args->positionals.empty())
        error = "unexpected \"" + args->positionals.front() + "\"";
    if (!args || !error.empty()) return UsageError(error, commandHelp);
    ShowAnswers(args->Has(kVerbose.name));
    (void)varnix::platform::RemoveStaleTemporaries(varnix::SettingsPath());  // tried again next run
    const int status = command->run(*args);
    // The command has said what is wrong.
    return status == kExitUsage ? UsageError("", commandHelp) : status;
}
