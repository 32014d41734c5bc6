/*
 * Loads the settings into a fresh job record, stores the current server and prints the result as
 * KEY=value lines. With --server the given server is checked first and then saved, so the printed
 * Computer line shows the new choice. The values come from the record after ResetJob has filled
 * it, not straight from the file.
 */
#include <iostream>

#include "cli/command.h"
#include "cli/common.h"
#include "help/varnix_help.h"
#include "job/job_description.h"
#include "platform/profile.h"
#include "server/settings.h"

namespace varnix::cli {

namespace {

int Run(const Args& args) {
    // What the program does with its settings at start, without a server search.
    const std::string& path = SettingsPath();
    JobDescription job = ZeroJob();
    Files files;
    ResetJob(job, files, path);
    std::string server = ReadCurrentServer(path);
    if (args.Has("--server")) {
        // A server that is refused returns here, before anything is saved, so the stored one stays
        // current.
        const auto chosen = ChosenServer(args);
        if (!chosen) return kExitUsage;
        server = *chosen;
    }
    // The server is saved on each run, but a failed save matters only when --server asked for a
    // change; otherwise the settings are still printed.
    if (!SaveCurrentServer(server, path) && args.Has("--server")) {
        Fail("cannot write the settings file " + platform::ProfileLocalPath(path) +
             "; the current server stays " + ReadCurrentServer(path));
        return kExitFailure;
    }

    const JobOptions& o = job.Options;
    std::cout << "SettingsPath=" << platform::ProfileLocalPath(path) << "\n"
              << "Computer=" << server << "\n"
              << "VolumeName=" << GetField(o.VolumeName) << "\n"
              << "FileSystem=" << o.FileSystem << "\n"
              << "BurnSpeed=" << o.BurnSpeed << "\n";
    // Copied by value: the option fields of the packed record cannot be bound to references.
    struct Truth {
        const char* key;
        std::int32_t value;
    };
    const Truth truths[] = {
        {"DVD", o.DVD},
        {"CloseDisc", o.CloseDisc},
        {"RejectNotBlank", o.RejectNotBlank},
        {"DeleteFolder", o.DeleteFolder},
        {"VerifyDisc", o.VerifyDisc},
        {"SetNow", o.SetNow},
        {"Mode2", o.Mode2},
        {"SessionAtOnce", o.SessionAtOnce},
        {"ClientNotify", o.ClientNotify},
        {"UseMergeFile", o.UseMergeFile},
    };
    // Any nonzero value prints as TRUE.
    for (const auto& [key, value] : truths)
        std::cout << key << "=" << (value ? "TRUE" : "FALSE") << "\n";
    std::cout << "ServerSearchRetry=" << ReadServerSearchRetry(path) << "\n";
    return kExitOk;
}

}  // namespace

const Command& SettingsCommand() {
    static const Command command{"settings", help::kSettingsUsage, {{"--server", true}}, Run};
    return command;
}

}  // namespace varnix::cli
