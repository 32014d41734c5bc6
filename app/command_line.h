#pragma once

#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "job/job_description.h"

namespace varnix {

// What the command line asks of the program: the framework's standard
// switches and the job file to open.
struct ClientCommandLine {
    enum class ShellCommand {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister
    };
    ShellCommand command = ShellCommand::FileNew;
    std::string fileName;            // the first argument that is not a switch
    std::vector<std::string> files;  // every argument that is not a switch
    // --data, --audio, --image: the type of the job the files make.
    std::optional<JobType> jobType;
    // --new-window: a window of its own even when one is open.
    bool newWindow = false;
    bool showSplash = true;  // false after an automation or embedding switch
    // --status \\NAME (or NAME): only the status dialog, on that server (the
    // desktop notifications' "Show Status"). Empty: the wizard.
    std::string statusServer;

    bool OpensFile() const { return command == ShellCommand::FileOpen; }
    // Files for a new job (anything but job files alone, or a type asked).
    bool HandsFiles() const { return command == ShellCommand::FileNew && !files.empty(); }
};

// The arguments after the program name (Qt has taken its own out by then). An
// argument beginning with "-" is a switch. One beginning with "/" is a switch
// only when it is one of the standard ones: otherwise it is an absolute path.
// "--status" takes the next argument (or "--status=NAME") as its server. Job
// files alone open the first; other files, or a job type asked, make a job.
ClientCommandLine ParseClientCommandLine(const QStringList& arguments);

}  // namespace varnix
