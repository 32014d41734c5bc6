#pragma once

#include <string>
#include <vector>

#include "cli/args.h"

namespace varnix::cli {

struct Command {
    const char* name;
    const char* usage;  // the full text of `varnix COMMAND --help`
    std::vector<OptionSpec> options;
    int (*run)(const Args& args);
    bool takesOperands = false;  // words that are not options (paths, identifiers)
};

const Command& SettingsCommand();
const Command& StatusCommand();
const Command& OnlineCommand();
const Command& NewCommand();
const Command& ShowCommand();
const Command& RequestCommand();
const Command& SubmitCommand();
const Command& ServersCommand();
const Command& AbortCommand();
const Command& LogCommand();
const Command& WaitCommand();
const Command& NotifyCommand();

}  // namespace varnix::cli
