#pragma once

#include <QStringList>
#include <string>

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
    std::string fileName;    // the first argument that is not a switch
    bool showSplash = true;  // false after an automation or embedding switch
    // --status \\NAME (or NAME): only the status dialog, on that server (the
    // desktop notifications' "Show Status"). Empty: the wizard.
    std::string statusServer;

    bool OpensFile() const { return command == ShellCommand::FileOpen; }
};

// The arguments after the program name (Qt has taken its own out by then). An
// argument beginning with "-" is a switch. One beginning with "/" is a switch
// only when it is one of the standard ones: otherwise it is an absolute path.
// "--status" takes the next argument (or "--status=NAME") as its server.
ClientCommandLine ParseClientCommandLine(const QStringList& arguments);

}  // namespace varnix
