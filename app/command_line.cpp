/*
 * Turns the argument list into a ClientCommandLine in one pass and then settles what depends on
 * the whole list. The loop tries the long options first, then passes other switches to TakeSwitch
 * and keeps the rest as files. After it, a plain start with nothing but job files becomes
 * FileOpen, and the splash is decided. When options conflict the later one wins, but fileName
 * keeps the first file.
 */
#include "app/command_line.h"

#include <algorithm>

#include "job/handed_files.h"

namespace varnix {

namespace {

using Command = ClientCommandLine::ShellCommand;

// Takes the name without its slash and compares it whole: "/P" gives "P" and matches, while
// "/home/p" gives "home/p" and stays a path.
bool IsStandardSwitch(const QString& name) {
    static const QStringList kSwitches = {
        QStringLiteral("pt"),         QStringLiteral("p"),          QStringLiteral("dde"),
        QStringLiteral("automation"), QStringLiteral("embedding"),  QStringLiteral("register"),
        QStringLiteral("regserver"),  QStringLiteral("unregister"), QStringLiteral("unregserver")};
    return kSwitches.contains(name, Qt::CaseInsensitive);
}

// One leading character is already gone, so "-p" arrives as "p", but "--p" arrives as "-p" and
// matches nothing.
void TakeSwitch(const QString& name, ClientCommandLine& line, bool& automated) {
    const QString flag = name.toLower();
    if (flag == QLatin1String("pt")) {
        line.command = Command::FilePrintTo;
    } else if (flag == QLatin1String("p")) {
        line.command = Command::FilePrint;
    } else if (flag == QLatin1String("dde")) {
        line.command = Command::FileDDE;
    } else if (flag == QLatin1String("register") || flag == QLatin1String("regserver")) {
        line.command = Command::AppRegister;
    } else if (flag == QLatin1String("unregister") || flag == QLatin1String("unregserver")) {
        line.command = Command::AppUnregister;
    } else if (flag == QLatin1String("automation") || flag == QLatin1String("embedding")) {
        automated = true;
    }
    // Any other switch is accepted and changes nothing.
}

// --data, --audio, --image.
std::optional<JobType> JobTypeSwitch(const QString& argument) {
    static const std::pair<const char*, JobType> kTypes[] = {
        {"--data", Data}, {"--audio", Audio}, {"--image", Image}};
    for (const auto& [name, type] : kTypes) {
        if (argument == QLatin1String(name)) return type;
    }
    return std::nullopt;
}

}  // namespace

ClientCommandLine ParseClientCommandLine(const QStringList& arguments) {
    ClientCommandLine line;
    bool automated = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--status")) {
            // The next argument is consumed whatever it looks like, even with a leading dash; with
            // none left, statusServer keeps its value.
            if (i + 1 < arguments.size()) line.statusServer = arguments[++i].toStdString();
            continue;
        }
        if (argument.startsWith(QLatin1String("--status="))) {
            // Nine is the length of "--status=".
            line.statusServer = argument.mid(9).toStdString();
            continue;
        }
        if (const std::optional<JobType> type = JobTypeSwitch(argument)) {
            line.jobType = type;
            continue;
        }
        if (argument == QLatin1String("--new-window")) {
            line.newWindow = true;
            continue;
        }
        const bool dash = argument.startsWith(QLatin1Char('-'));
        const bool slashSwitch =
            argument.startsWith(QLatin1Char('/')) && IsStandardSwitch(argument.mid(1));
        if (dash || slashSwitch) {
            TakeSwitch(argument.mid(1), line, automated);
        } else {
            if (line.fileName.empty()) line.fileName = argument.toStdString();
            line.files.push_back(argument.toStdString());
        }
    }
    // The emptiness test is needed because all_of is true for an empty list.
    const bool jobFilesAlone =
        !line.files.empty() && std::all_of(line.files.begin(), line.files.end(),
                                           [](const std::string& f) { return IsJobFile(f); });
    // A print, DDE or register command stays as given, and a requested job type keeps the job
    // files as contents for a new job.
    if (line.command == Command::FileNew && jobFilesAlone && !line.jobType) {
        line.command = Command::FileOpen;
    }
    line.showSplash = !automated && line.statusServer.empty();
    return line;
}

}  // namespace varnix
