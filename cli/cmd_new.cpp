// varnix new: builds a job file from the command line.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/cli_ui.h"
#include "cli/command.h"
#include "cli/common.h"
#include "cli/job_common.h"
#include "help/varnix_help.h"
#include "job/job_file.h"
#include "job/local_items.h"
#include "job/names.h"
#include "job/record_fields.h"
#include "job/request.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace varnix::cli {

namespace {

// Pairs a word accepted by --type with the job type it sets. RunNew compares the word exactly, so
// "Data" is refused, and it reuses the word in its message about absent paths: "a data job needs
// at least one PATH".
struct TypeName {
    const char* name;
    JobType type;
};
constexpr TypeName kTypes[] = {
    {"data", Data}, {"audio", Audio}, {"image", Image}, {"print", PrintOnly}};

// Maps a switch to the option it writes. The target is a byte offset because the option fields of
// the packed record cannot be bound to references. A value of 0 lets a switch turn off what
// StartingJob had set.
struct OptionFlag {
    const char* flag;
    std::size_t field;  // offset in JobOptions
    std::int32_t value;
};
// RunNew applies the rows from top to bottom, so of two switches for one field the lower row wins:
// --delete-files with --keep-files leaves DeleteFolder at 0, whatever their order on the command
// line.
constexpr OptionFlag kOptionFlags[] = {
    {"--dvd", offsetof(JobOptions, DVD), 1},
    {"--close-disc", offsetof(JobOptions, CloseDisc), 1},
    {"--delete-files", offsetof(JobOptions, DeleteFolder), 1},
    {"--keep-files", offsetof(JobOptions, DeleteFolder), 0},
    {"--reject-not-blank", offsetof(JobOptions, RejectNotBlank), 1},
    {"--verify", offsetof(JobOptions, VerifyDisc), 1},
    {"--set-now", offsetof(JobOptions, SetNow), 1},
    {"--mode2", offsetof(JobOptions, Mode2), 1},
    {"--sao", offsetof(JobOptions, SessionAtOnce), 1},
    {"--notify", offsetof(JobOptions, ClientNotify), 1},
    {"--no-notify", offsetof(JobOptions, ClientNotify), 0},
};

// An index into a table given as its index or its shown name ("52x", "UDF").
std::optional<int> TableIndex(const std::string& text, const char* const* names, int count) {
    // Names are tried first and must match exactly. Anything else has to be a whole number from 0
    // to count - 1, so "52x" is found by name, while a bare "2" means row 2 of the table and not a
    // speed of 2x.
    for (int i = 0; i < count; ++i)
        if (text == names[i]) return i;
    return WholeNumber(text, 0, count - 1);
}

// A local text as a record holds it, in the server's code page; a text the code
// page cannot hold is refused, naming it.
std::optional<std::string> Held(const std::string& text) {
    std::optional<std::string> held = platform::ToCodePage(text);
    if (!held) Fail(platform::OutsideCodePageMessage(text));
    return held;
}

// The window's job name field takes no more than this.
constexpr std::size_t kMaxJobNameChars = 31;

std::string FieldTooLongMessage(const char* flag, const char* field, std::size_t limit,
                                std::size_t size) {
    return std::string(flag) + ": " + FieldTooLongText(field, limit, size);
}

// A local path, made absolute, into its field of the job in the server's code
// page; one the code page cannot hold or the field cannot hold whole is refused.
bool TakePath(JobDescription& job, PathField field, const char* flag, const std::string& path) {
    // The path is made absolute before it is converted, so the limit applies to the full converted
    // path and not to the short form typed. A false result has already been explained to the user;
    // callers only return an exit code.
    const auto held = Held(std::filesystem::absolute(path).string());
    if (!held) return false;
    if (!SetPath(job, field, *held)) {
        Fail(FieldTooLongMessage(flag, PathFieldName(field), kMaxPathChars, held->size()));
        return false;
    }
    return true;
}

// Held for a text that is only sent as it stands and never names a file; one
// longer than its field is refused, naming the field and its limit.
std::optional<std::string> HeldText(const char* flag, const char* field, std::size_t limit,
                                    const std::string& text) {
    // The length is checked after conversion, in bytes. A text of exactly limit bytes passes; one
    // byte more empties the result, which callers treat like a failed conversion.
    std::optional<std::string> held = platform::ToCodePageText(text);
    if (!held) {
        Fail(std::string(flag) + ": " + platform::OutsideCodePageMessage(text));
    } else if (held->size() > limit) {
        Fail(FieldTooLongMessage(flag, field, limit, held->size()));
        held.reset();
    }
    return held;
}

// Checks the arguments while filling a job record and its entry list, and saves both as the last
// step, so an early return leaves the job file unwritten. Usage mistakes return kExitUsage; a path
// that does not exist or a failed save returns kExitFailure.
int RunNew(const Args& args) {
    const auto typeName = args.Get("--type");
    const auto out = args.Get("-o");
    if (!typeName || !out) {
        Fail("--type and -o JOBFILE are needed");
        return kExitUsage;
    }
    const TypeName* type = nullptr;
    for (const TypeName& t : kTypes)
        if (*typeName == t.name) type = &t;
    if (!type) {
        Fail("--type takes data, audio, image or print");
        return kExitUsage;
    }
    if (args.Has("--label-text") && args.Has("--print-file")) {
        Fail("give --label-text or --print-file, not both");
        return kExitUsage;
    }

    // The submission would refuse these names; say so before a job file holds them.
    std::vector<std::string> paths = args.positionals;
    // Option paths join a copy of the positionals, so one loop checks both kinds while
    // args.positionals keeps only the job's own entries for the checks further down.
    for (const char* option : {"--image", "--print-file", "--merge-file"})
        if (const auto path = args.Get(option)) paths.push_back(*path);
    for (const std::string& path : paths) {
        std::error_code error;
        // The absolute form is tested too, because the current folder becomes part of what is
        // sent: "a.txt" is refused if a folder above it has a line break in its name.
        if (platform::HoldsControlCharacter(path) ||
            platform::HoldsControlCharacter(std::filesystem::absolute(path, error).string())) {
            Fail(path +
                 ": a name with a line break or another control character cannot be sent "
                 "to the server");
            return kExitUsage;
        }
    }
    if (platform::HoldsControlCharacter(args.Get("--volume").value_or(""))) {
        Fail("--volume: a line break or another control character cannot be sent to the server");
        return kExitUsage;
    }

    Files files;
    // Options only replace single values of this record, so the server, switches and speed not
    // named on the command line stay as StartingJob left them.
    JobDescription job = StartingJob(files);
    job.JobType = type->type;
    if (args.Has("--server")) {
        const auto server = ChosenServer(args);
        if (!server) return kExitUsage;
        SetField(job.Server, *server);
    }
    // The name is judged as a share name, then converted, and only then measured, so 31 bytes in
    // the code page pass and 32 are refused.
    if (const auto name = args.Get("--name")) {
        if (!IsSafeShareName(*name)) {
            Fail(UnsafeNameMessage("job name", *name));
            return kExitUsage;
        }
        const auto held = Held(*name);
        if (!held) return kExitUsage;
        if (held->size() > kMaxJobNameChars) {
            Fail(FieldTooLongMessage("--name", "a job name", kMaxJobNameChars, held->size()));
            return kExitUsage;
        }
        SetField(job.JobID, *held);
    }
    if (const auto priority = args.Get("--priority")) {
        const auto value = WholeNumber(*priority, 0, 9);
        // Tests whether a number was accepted, not its value, so 0, the highest priority, gets
        // through.
        if (!value) {
            Fail("--priority takes 0 (highest) to 9");
            return kExitUsage;
        }
        job.Importance = *value;
    }
    if (const auto copies = args.Get("--copies")) {
        const auto value = WholeNumber(*copies, 1, 10000);
        if (!value) {
            Fail("--copies takes 1 to 10000");
            return kExitUsage;
        }
        job.Copies = *value;
    }
    // Either source turns printing on, whatever the job type. A print job that has neither falls
    // through to the last branch and is refused.
    if (const auto text = args.Get("--label-text")) {
        // The limit is one byte less than the array, so a text of full length still leaves a byte
        // free.
        const auto held = HeldText("--label-text", "a label text", sizeof job.LabelText - 1, *text);
        if (!held) return kExitUsage;
        job.PrintEnabled = 1;
        job.UseLabelText = 1;
        SetField(job.LabelText, *held);
    } else if (const auto print = args.Get("--print-file")) {
        if (!TakePath(job, PathField::PrintFile, "--print-file", *print)) return kExitUsage;
        job.PrintEnabled = 1;
        job.UseLabelText = 0;
        if (const auto merge = args.Get("--merge-file")) {
            if (!TakePath(job, PathField::MergeFile, "--merge-file", *merge)) return kExitUsage;
        }
    } else if (type->type == PrintOnly) {
        Fail("a print job needs --label-text or --print-file");
        return kExitUsage;
    }
    if (const auto volume = args.Get("--volume")) {
        const auto held =
            HeldText("--volume", "a volume name", sizeof job.Options.VolumeName - 1, *volume);
        if (!held) return kExitUsage;
        SetField(job.Options.VolumeName, *held);
    }
    for (const OptionFlag& flag : kOptionFlags)
        if (args.Has(flag.flag)) SetOption(job.Options, flag.field, flag.value);
    if (const auto speed = args.Get("--burn-speed")) {
        const auto index = TableIndex(*speed, kBurnSpeedNames, kBurnSpeedCount);
        if (!index) {
            Fail("--burn-speed takes Max, 52x ... 1x, or an index 0 to 11");
            return kExitUsage;
        }
        job.Options.BurnSpeed = *index;
    }
    if (const auto system = args.Get("--file-system")) {
        const auto index = TableIndex(*system, kFileSystemNames, kFileSystemCount);
        if (!index) {
            Fail("--file-system takes Joliet, \"ISO Level 1\" ... \"UDF 201\", or an index 0 to 5");
            return kExitUsage;
        }
        job.Options.FileSystem = *index;
    }

    std::uint64_t total = 0;
    // Each type finds its content elsewhere: an image job in --image, which goes into its own
    // field and not into files, a print job in its label alone, and data and audio jobs in the
    // positionals.
    if (type->type == Image) {
        const auto image = args.Get("--image");
        if (!image || !args.positionals.empty()) {
            Fail("an image job takes --image PATH and no other paths");
            return kExitUsage;
        }
        if (!TakePath(job, PathField::ImageFile, "--image", *image)) return kExitUsage;
        total = GetTreeSize(std::filesystem::absolute(*image).string());
    } else if (type->type == PrintOnly) {
        if (!args.positionals.empty()) {
            Fail("a print job takes no paths");
            return kExitUsage;
        }
    } else {
        if (args.positionals.empty()) {
            Fail(std::string("a ") + type->name + " job needs at least one PATH");
            return kExitUsage;
        }
        for (const std::string& path : args.positionals) {
            // The normal form drops "." and ".." by text alone, without following links: in
            // /home/u the path "./a/../b" becomes "/home/u/b".
            const std::string full = std::filesystem::absolute(path).lexically_normal().string();
            std::error_code error;
            // With the error code passed in, a path that cannot be examined counts as absent
            // instead of throwing.
            if (!std::filesystem::exists(full, error)) {
                Fail(path + ": no such file or folder");
                return kExitFailure;
            }
            if (type->type == Audio && !IsAudioFile(full)) {
                Fail(path + ": an audio job takes .mp3, .wav and .wma files only");
                return kExitUsage;
            }
            const auto held = Held(full);
            if (!held) return kExitUsage;
            files.push_back(*held);
            total += GetTreeSize(full);
        }
    }
    job.FileCount = static_cast<std::int32_t>(files.size());
    // The record holds the size as two 32-bit halves. A total of 5000000000 bytes gives a high
    // half of 1 and a low half of 705032704, since 4294967296 + 705032704 is the total; PrintText
    // joins them again.
    job.DataSizeLow = static_cast<std::uint32_t>(total);
    job.DataSizeHigh = static_cast<std::uint32_t>(total >> 32);
    SetField(job.DataSizeText, FormatSize(total));

    CliUi ui(args.Has("--force"), false);
    // Declined tells a refused replacement from other failures, so the hint about --force appears
    // only where that option would help.
    if (!SaveJobFileTo(*out, job, files, ui)) {
        if (ui.Declined()) Fail(*out + " already exists (--force replaces it)");
        return kExitFailure;
    }
    std::cerr << "Saved " << *out << " (" << files.size() << " entries, " << FormatSize(total)
              << ")\n";
    return kExitOk;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. In a pair, true marks an option whose value is read, false a bare switch tested with Has.
// A switch added to kOptionFlags needs its row here as well.
const Command& NewCommand() {
    static const Command command{"new",
                                 help::kNewUsage,
                                 {{"--type", true},
                                  {"--name", true},
                                  {"--server", true},
                                  {"--priority", true},
                                  {"--copies", true},
                                  {"--label-text", true},
                                  {"--print-file", true},
                                  {"--merge-file", true},
                                  {"--image", true},
                                  {"--volume", true},
                                  {"--burn-speed", true},
                                  {"--file-system", true},
                                  {"-o", true},
                                  {"--force", false},
                                  {"--dvd", false},
                                  {"--close-disc", false},
                                  {"--delete-files", false},
                                  {"--keep-files", false},
                                  {"--reject-not-blank", false},
                                  {"--verify", false},
                                  {"--set-now", false},
                                  {"--mode2", false},
                                  {"--sao", false},
                                  {"--notify", false},
                                  {"--no-notify", false}},
                                 RunNew,
                                 true};
    return command;
}

}  // namespace varnix::cli
