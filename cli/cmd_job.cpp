// Commands on job files: build one, show one, print its request, submit it.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <unordered_set>

#include "cli/cli_ui.h"
#include "cli/command.h"
#include "cli/common.h"
#include "cli/json.h"
#include "cli/progress.h"
#include "cli/wait.h"
#include "help/varnix_help.h"
#include "job/job_claim.h"
#include "job/job_file.h"
#include "job/local_items.h"
#include "job/names.h"
#include "job/request.h"
#include "job/submit.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/text.h"
#include "server/pending_jobs.h"
#include "server/settings.h"
#include "server/status.h"

namespace varnix::cli {

namespace {

struct TypeName {
    const char* name;
    JobType type;
};
constexpr TypeName kTypes[] = {
    {"data", Data}, {"audio", Audio}, {"image", Image}, {"print", PrintOnly}};

// One flag that stores a fixed value in one field of JobOptions. Because the value is part of the
// entry, two flags can write opposite values to the same field, as --delete-files and --keep-files
// do.
struct OptionFlag {
    const char* flag;
    std::size_t field;  // offset in JobOptions
    std::int32_t value;
};
// RunNew applies the entries in table order, not in the order typed. With both --delete-files and
// --keep-files given, DeleteFolder is set to 1 and then to 0, so keeping wins; --no-notify wins
// over --notify the same way. Moving an entry can change that.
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

// The whole text has to be a number within low and high, both included. "12x" is refused because
// std::stol stops after 2 of its 3 characters. An empty text or one too large for a long makes
// std::stol throw, and the catch turns that into the same nullopt.
std::optional<int> WholeNumber(const std::string& text, int low, int high) {
    std::size_t used = 0;
    try {
        const long value = std::stol(text, &used);
        if (used == text.size() && value >= low && value <= high) return static_cast<int>(value);
    } catch (...) {
    }
    return std::nullopt;
}

// An index into a table given as its index or its shown name ("52x", "UDF").
std::optional<int> TableIndex(const std::string& text, const char* const* names, int count) {
    // Names are tried first and must match exactly, including case. Whatever is no name has to be
    // an index from 0 to count - 1, so the result can be used on the table without another check.
    for (int i = 0; i < count; ++i)
        if (text == names[i]) return i;
    return WholeNumber(text, 0, count - 1);
}

// The job the program holds when it opens a job file: a new job on the current
// server, sent from this computer.
JobDescription StartingJob(Files& files) {
    // The server, share and client are set after ResetJob, so that the reset cannot replace them.
    // A job file loaded over this record starts from these values.
    JobDescription job = ZeroJob();
    ResetJob(job, files);
    SetField(job.Server, ReadCurrentServer());
    SetField(job.ShareFolder, kShareFolder);
    SetField(job.ClientID, ClientName());
    return job;
}

// A local text as a record holds it, in the server's code page; a text the code
// page cannot hold is refused, naming it.
std::optional<std::string> Held(const std::string& text) {
    // The caller gets nullopt after the reason has been reported, so it only has to return its
    // exit code.
    std::optional<std::string> held = platform::ToCodePage(text);
    if (!held) Fail(platform::OutsideCodePageMessage(text));
    return held;
}

// The window's job name field takes no more than this.
constexpr std::size_t kMaxJobNameChars = 31;

std::string FieldTooLongMessage(const char* flag, const char* field, std::size_t limit,
                                std::size_t size) {
    return std::string(flag) + ": " + field + " holds at most " + std::to_string(limit) +
           " characters; this one has " + std::to_string(size) + ".";
}

// Held for a text that is only sent as it stands and never names a file; one
// longer than its field is refused, naming the field and its limit.
std::optional<std::string> HeldText(const char* flag, const char* field, std::size_t limit,
                                    const std::string& text) {
    // The length is measured after the conversion, because the converted bytes are what the field
    // stores. A text that is too long is refused rather than cut, and the caller sees the same
    // nullopt as for a failed conversion.
    std::optional<std::string> held = platform::ToCodePageText(text);
    if (!held) {
        Fail(std::string(flag) + ": " + platform::OutsideCodePageMessage(text));
    } else if (held->size() > limit) {
        Fail(FieldTooLongMessage(flag, field, limit, held->size()));
        held.reset();
    }
    return held;
}

// Replaces whatever job held with a fresh starting job before reading the file. The CliUi made
// here answers No or Cancel, so no flag of the command can say yes to a question asked during
// loading.
bool Load(const std::string& path, JobDescription& job, Files& files) {
    CliUi ui(false, false);
    job = StartingJob(files);
    return LoadJobFile(path, job, files, ui);
}

// Loads the job file for a command that sends it (or shows what it would send):
// --server replaces its server, and a server, share folder or name that would
// lead outside the share is refused before anything is read from or made in it.
// An empty job name is one the submission chooses.
bool LoadForServer(const Args& args, JobDescription& job, Files& files) {
    if (!Load(args.positionals[0], job, files)) return false;
    // The count is taken from the list just loaded, so the two agree whatever number the job file
    // recorded.
    job.FileCount = static_cast<std::int32_t>(files.size());
    if (args.Has("--server")) {
        const auto server = ChosenServer(args);
        if (!server) return false;
        SetField(job.Server, *server);
    }
    // The check needs a name, so an empty one is filled in on a copy. The job itself keeps its
    // empty name, which is how RunSubmit later knows that it has to choose one.
    JobDescription named = job;
    if (GetField(named.JobID).empty()) SetField(named.JobID, "Job0");
    if (const auto unsafe = UnsafeJobPlaceMessage(named, kChooseServerOnCommandLine)) {
        Fail(*unsafe);
        return false;
    }
    return true;
}

// Checks the arguments, fills a job record step by step and saves it at the very end, so a refused
// argument leaves no job file behind. Bad arguments give kExitUsage; a missing input path or a
// failed save gives kExitFailure.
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
    // The option paths join the positional ones, so a single loop checks every path that may end
    // up in the job.
    for (const char* option : {"--image", "--print-file", "--merge-file"})
        if (const auto path = args.Get(option)) paths.push_back(*path);
    for (const std::string& path : paths) {
        std::error_code error;
        // The absolute form is checked as well, because the current directory becomes part of the
        // stored path: a harmless "a.iso" is refused in a folder whose name holds a line break.
        // The error_code form of absolute reports failure without throwing.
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
    JobDescription job = StartingJob(files);
    job.JobType = type->type;
    if (args.Has("--server")) {
        const auto server = ChosenServer(args);
        if (!server) return kExitUsage;
        SetField(job.Server, *server);
    }
    if (const auto name = args.Get("--name")) {
        // The name becomes part of a folder name and a request file name in the share, so it has
        // to be safe there before it is converted or measured.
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
    if (const auto text = args.Get("--label-text")) {
        // One byte of the field is left for the closing zero, so the limit is one less than its
        // size.
        const auto held = HeldText("--label-text", "a label text", sizeof job.LabelText - 1, *text);
        if (!held) return kExitUsage;
        job.PrintEnabled = 1;
        job.UseLabelText = 1;
        SetField(job.LabelText, *held);
    } else if (const auto print = args.Get("--print-file")) {
        // Paths are stored absolute because the job file may be loaded later from another
        // directory. A label file turns UseLabelText off, so the record names one source for the
        // label.
        const auto held = Held(std::filesystem::absolute(*print).string());
        if (!held) return kExitUsage;
        job.PrintEnabled = 1;
        job.UseLabelText = 0;
        SetField(job.PrintLabel, *held);
        // A merge file is taken only along with a print file, since it is looked up inside this
        // branch.
        if (const auto merge = args.Get("--merge-file")) {
            const auto heldMerge = Held(std::filesystem::absolute(*merge).string());
            if (!heldMerge) return kExitUsage;
            SetField(job.MergeFile, *heldMerge);
        }
    } else if (type->type == PrintOnly) {
        // Reached only when neither label option was given. The other job types may go without a
        // label; for a print job it is the whole content.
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
            // The message spells out names and range by hand while the check uses kBurnSpeedCount,
            // so a change to the table has to be made in both places. The file system message
            // below works the same way.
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

    // Summed in 64 bits, as a job can be larger than a 32-bit field holds; it is split into two
    // fields once all paths are counted.
    std::uint64_t total = 0;
    if (type->type == Image) {
        const auto image = args.Get("--image");
        if (!image || !args.positionals.empty()) {
            Fail("an image job takes --image PATH and no other paths");
            return kExitUsage;
        }
        const std::string full = std::filesystem::absolute(*image).string();
        const auto held = Held(full);
        if (!held) return kExitUsage;
        SetField(job.ImageFile, *held);
        // The size is measured with the local path, not with the converted one in held, whose
        // bytes may differ from the name on this computer.
        total = GetTreeSize(full);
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
            // Folds "." and ".." parts by text alone: in /home/u, "a/../b" becomes "/home/u/b".
            // The disk is not consulted, so a symbolic link at "a" is not followed.
            const std::string full = std::filesystem::absolute(path).lexically_normal().string();
            std::error_code error;
            // With the error_code form, a path that cannot be examined counts as missing instead
            // of throwing.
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
            // The record's list gets the converted path, while the checks before and the size
            // after use the local one.
            files.push_back(*held);
            total += GetTreeSize(full);
        }
    }
    // For image and print jobs the list stays empty, so the count is 0; an image is named by
    // ImageFile instead.
    job.FileCount = static_cast<std::int32_t>(files.size());
    // The low field keeps the lower 32 bits and the high field the rest: 5000000000 bytes are
    // stored as low 705032704 and high 1. PrintText joins them again.
    job.DataSizeLow = static_cast<std::uint32_t>(total);
    job.DataSizeHigh = static_cast<std::uint32_t>(total >> 32);
    SetField(job.DataSizeText, FormatSize(total));

    // --force answers a Yes/No question with Yes. Without it the question is refused, and Declined
    // below tells that refusal from other failures, for which no hint about --force is added.
    CliUi ui(args.Has("--force"), false);
    if (!SaveJobFileTo(*out, job, files, ui)) {
        if (ui.Declined()) Fail(*out + " already exists (--force replaces it)");
        return kExitFailure;
    }
    // Written to standard error, so that standard output stays empty for this command.
    std::cerr << "Saved " << *out << " (" << files.size() << " entries, " << FormatSize(total)
              << ")\n";
    return kExitOk;
}

// Writes the whole record as one line of JSON. Each helper ends its pair with a comma, which is
// right only because "Files" follows last, even when the list is empty; a new field has to go
// before it.
void PrintJson(const JobDescription& job, const Files& files) {
    const JobOptions& o = job.Options;
    auto text = [](const char* key, const std::string& value) {
        std::cout << JsonString(key) << ": " << JsonString(value) << ", ";
    };
    // long long holds the unsigned 32-bit size fields unchanged, where an int could turn a large
    // one negative.
    auto number = [](const char* key, long long value) {
        std::cout << JsonString(key) << ": " << value << ", ";
    };
    std::cout << "{";
    // The markers are copied by their length of 4, so they need no closing zero and GetField is
    // not used for them.
    text("LeadMarker", std::string(job.LeadMarker, 4));
    number("JobType", job.JobType);
    text("JobID", GetField(job.JobID));
    number("DataSizeLow", job.DataSizeLow);
    number("DataSizeHigh", job.DataSizeHigh);
    text("DataSizeText", GetField(job.DataSizeText));
    text("ImageFile", GetField(job.ImageFile));
    number("FileCount", job.FileCount);
    text("LabelText", GetField(job.LabelText));
    text("MergeFile", GetField(job.MergeFile));
    text("PrintLabel", GetField(job.PrintLabel));
    number("UseLabelText", job.UseLabelText);
    number("PrintEnabled", job.PrintEnabled);
    number("Importance", job.Importance);
    number("Copies", job.Copies);
    text("Server", GetField(job.Server));
    text("ShareFolder", GetField(job.ShareFolder));
    text("ClientID", GetField(job.ClientID));
    text("VolumeName", GetField(o.VolumeName));
    number("BurnSpeed", o.BurnSpeed);
    number("DVD", o.DVD);
    number("CloseDisc", o.CloseDisc);
    number("DeleteFolder", o.DeleteFolder);
    number("RejectNotBlank", o.RejectNotBlank);
    number("VerifyDisc", o.VerifyDisc);
    number("SetNow", o.SetNow);
    number("Mode2", o.Mode2);
    number("SessionAtOnce", o.SessionAtOnce);
    number("FileSystem", o.FileSystem);
    number("ClientNotify", o.ClientNotify);
    number("UseMergeFile", o.UseMergeFile);
    number("Reserved", job.Reserved);
    text("TrailMarker", std::string(job.TrailMarker, 4));
    std::cout << "\"Files\": [";
    for (std::size_t i = 0; i < files.size(); ++i)
        std::cout << (i ? ", " : "") << JsonString(files[i]);
    std::cout << "]}\n";
}

// A record's text as the terminal may show it.
template <std::size_t N>
std::string Shown(const char (&field)[N]) {
    return platform::TerminalText(GetField(field));
}

// Shows the record for reading. The numbers come from a file and may lie outside the tables, so
// each index is checked first: a JobType of 7 is shown without a name, and a BurnSpeed of 99 as
// "99 (Max)".
void PrintText(const JobDescription& job, const Files& files) {
    static const char* const kTypeNames[] = {"Data", "Audio", "Image", "Print Only"};
    const JobOptions& o = job.Options;
    const auto yes = [](std::int32_t v) { return v ? "on" : "off"; };
    // The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
    // undefined. High 1 and low 705032704 give 5000000000 bytes.
    std::cout
        << "JobType: " << job.JobType
        << (job.JobType >= 0 && job.JobType <= 3 ? std::string(" (") + kTypeNames[job.JobType] + ")"
                                                 : "")
        << "\nJobID: " << Shown(job.JobID) << "\nServer: " << Shown(job.Server)
        << "\nShareFolder: " << Shown(job.ShareFolder) << "\nClientID: " << Shown(job.ClientID)
        << "\nImportance: " << job.Importance << "\nCopies: " << job.Copies
        << "\nDataSize: " << Shown(job.DataSizeText) << " ("
        << ((std::uint64_t{job.DataSizeHigh} << 32) | job.DataSizeLow) << " bytes)"
        << "\nImageFile: " << Shown(job.ImageFile) << "\nPrintEnabled: " << yes(job.PrintEnabled)
        << "\nUseLabelText: " << yes(job.UseLabelText) << "\nLabelText: " << Shown(job.LabelText)
        << "\nPrintLabel: " << Shown(job.PrintLabel) << "\nMergeFile: " << Shown(job.MergeFile)
        << "\nVolumeName: " << Shown(o.VolumeName) << "\nBurnSpeed: " << o.BurnSpeed << " ("
        << (o.BurnSpeed >= 0 && o.BurnSpeed < kBurnSpeedCount ? kBurnSpeedNames[o.BurnSpeed]
                                                              : "Max")
        << ")\nFileSystem: " << o.FileSystem << " ("
        << (o.FileSystem >= 0 && o.FileSystem < kFileSystemCount ? kFileSystemNames[o.FileSystem]
                                                                 : "Joliet")
        << ")\nDVD: " << yes(o.DVD) << "\nCloseDisc: " << yes(o.CloseDisc)
        << "\nDeleteFolder: " << yes(o.DeleteFolder)
        << "\nRejectNotBlank: " << yes(o.RejectNotBlank) << "\nVerifyDisc: " << yes(o.VerifyDisc)
        << "\nSetNow: " << yes(o.SetNow) << "\nMode2: " << yes(o.Mode2)
        << "\nSessionAtOnce: " << yes(o.SessionAtOnce) << "\nClientNotify: " << yes(o.ClientNotify)
        << "\nUseMergeFile: " << yes(o.UseMergeFile) << "\nReserved: " << job.Reserved
        << "\nFileCount: " << job.FileCount << "\n";
    for (const std::string& entry : files)
        std::cout << "  " << platform::TerminalText(entry) << "\n";
}

// Uses Load rather than LoadForServer: showing a job needs no check of its server or share, and
// FileCount appears as loading left it instead of being counted anew.
int RunShow(const Args& args) {
    if (args.positionals.size() != 1) {
        Fail("show takes one JOBFILE");
        return kExitUsage;
    }
    Files files;
    JobDescription job;
    if (!Load(args.positionals[0], job, files)) return kExitFailure;
    if (args.Has("--json"))
        PrintJson(job, files);
    else
        PrintText(job, files);
    return kExitOk;
}

int RunRequest(const Args& args) {
    if (args.positionals.size() != 1) {
        Fail("request takes one JOBFILE");
        return kExitUsage;
    }
    Files files;
    JobDescription job;
    // The same loading and checks as for submit, so a job refused there for its server, share or
    // name is refused here too. An empty name is not filled in.
    if (!LoadForServer(args, job, files)) return kExitFailure;
    const std::string text = RequestText(job, files, ClientIsServer(job, platform::ComputerName()));
    // Byte for byte into a file or a pipe; readable, and harmless, on a terminal.
    std::cout << (isatty(STDOUT_FILENO) ? platform::TerminalText(text, "\r\n") : text);
    return kExitOk;
}

// Default job names for one submission, from one look at the status file.
class DefaultNames {
  public:
    // The job must already carry its final server and client, because the share paths and the list
    // of taken names are fixed here and not read again.
    DefaultNames(const JobDescription& job, const std::string& statusPath)
        : client_(GetField(job.ClientID)),
          shareRoot_(GetField(job.Server) + GetField(job.ShareFolder)) {
        const StatusSnapshot status = ReadStatusReading(statusPath);
        error_ = StatusReadError(status, statusPath);
        // Names are stored case-folded, and Next folds its candidate the same way, so "JOB1" in
        // the list also blocks "Job1".
        for (const std::string& id : ListJobNames(status, JobListFilter::AllJobs, "", SIZE_MAX))
            listed_.insert(platform::FoldedCase(id));
    }

    // Not empty when the server's list could not be read: no name is safe then.
    const std::string& Error() const { return error_; }

    // Returns the first free JobN from next_ on. For client PC7 with PC7_Job0 listed and a folder
    // PC7_Job1 that has no claim beside it, the result is Job2 and next_ becomes 3. Stepping past
    // the returned number matters: if that name is lost to another submitter, the next call must
    // not offer it again.
    std::string Next() {
        for (;; ++next_) {
            std::string name = "Job" + std::to_string(next_);
            // The full name as the share uses it, with the client in front. Only the lookup in the
            // server's list cuts it to 99 characters; the request and folder checks use it whole.
            const std::string key = client_ + "_" + name;
            // A folder beside a claim may be what a killed submission left:
            // the submission judges the claim and clears it, or moves on.
            if (listed_.count(platform::FoldedCase(key.substr(0, 99))) ||
                platform::EntryExists(shareRoot_ + key + ".jrq") ||
                (platform::EntryExists(shareRoot_ + key) &&
                 !platform::EntryExists(ClaimPath(shareRoot_, key))))
                continue;
            ++next_;
            return name;
        }
    }

  private:
    std::string client_, shareRoot_, error_;
    std::unordered_set<std::string> listed_;
    int next_ = 0;
};

// Loads and checks the job, submits it, and tries further names while a default one is lost to
// another submitter. Whether the name was chosen here or came from the job file decides if a
// second attempt can help.
int RunSubmit(const Args& args) {
    if (args.positionals.size() != 1) {
        Fail("submit takes one JOBFILE");
        return kExitUsage;
    }
    std::optional<int> timeout;
    if (const auto text = args.Get("--timeout")) {
        timeout = WholeNumber(*text, 0, 999999999);
        // A timeout without --wait would have nothing to limit, so it is refused as a usage error
        // before the job file is read. 0 is accepted.
        if (!timeout || !args.Has("--wait")) {
            Fail("--timeout takes a whole number of seconds, with --wait");
            return kExitUsage;
        }
    }
    Files files;
    JobDescription job;
    if (!LoadForServer(args, job, files)) return kExitFailure;

    // Taken from the loaded job, so it already follows --server.
    const std::string statusPath = StatusFilePath(GetField(job.Server));
    std::string name = GetField(job.JobID);
    const bool defaultName = name.empty();
    // Filled only for a default name; a job that brings its own name does not need the list of
    // taken ones, and an unreadable list does not stop it here.
    std::optional<DefaultNames> names;
    if (defaultName) {
        names.emplace(job, statusPath);
        if (!names->Error().empty()) {
            Fail(names->Error());
            return kExitFailure;
        }
    }
    // --overwrite answers the job folder's question only: two entries of the
    // same name in the copy would otherwise silently lose one.
    platform::NoteInterrupts();
    // The two flags answer different kinds of question: --yes the Yes/No one about an offline
    // server, --overwrite the OK/Cancel one about an existing folder. The messages after the loop
    // rely on this to tell from Declined which one stopped the submission.
    CliUi ui(args.Has("--yes"), args.Has("--overwrite"));
    ProgressBar progress(args.Has("--replace-same-name"));
    SubmitContext ctx{ui, statusPath, platform::ComputerName(), &progress,
                      kChooseServerOnCommandLine};
    // A default name never takes over a job folder already in the share, even
    // with --overwrite: the folder belongs to another job.
    ctx.nameChosenByProgram = defaultName;
    ctx.pendingJobsPath = PendingJobsPath();
    // Declared outside the loop and handed to each attempt, so that a retry under another name can
    // know the offline question was already asked.
    bool offlineAsked = false;
    SubmitOutcome outcome;
    for (;;) {
        // Like the wizard's default name: the first JobN the server does not list,
        // and never one whose folder or request is still in the share.
        if (names) name = names->Next();
        // The name travels in the edits, since the loaded record may have none; copies and
        // importance are passed as text along with it.
        const SubmitEdits edits{std::to_string(job.Copies), std::to_string(job.Importance), name};
        // Cleared before each attempt. A value left from an earlier one would make a later failure
        // of another kind look like a taken name and start the loop again.
        ctx.nameTaken = false;
        outcome = RunSubmitFlow(job, files, edits, ctx, offlineAsked);
        // Another submitter took the default name meanwhile: take the next one.
        if (outcome != SubmitOutcome::NotSubmitted || !ctx.nameTaken) break;
    }
    // Built from the name of the last attempt, in the same client_name form that DefaultNames
    // checks; the messages, the status lookup and the wait below all use it.
    const std::string key = GetField(job.ClientID) + "_" + name;
    if (outcome == SubmitOutcome::NotSubmitted) {
        // OkCancel can only be the folder question here, and another refused kind is taken as the
        // offline one. With nothing refused, no further reason is added.
        if (ui.Declined() == platform::Buttons::OkCancel)
            Fail("the job's folder " + GetField(job.Server) + GetField(job.ShareFolder) + key +
                 " is already in the share (--overwrite replaces it)");
        else if (ui.Declined())
            Fail("the server " + GetField(job.Server) +
                 " is offline (--yes submits the job all the same)");
        return kExitFailure;
    }
    std::cout << "Submitted " << platform::TerminalText(key) << " to " << Shown(job.Server) << "\n";
    if (outcome == SubmitOutcome::SubmittedViewStatus) {
        const JobStatusEntry status = ReadJobStatus(statusPath, key);
        std::cout << platform::TerminalText(key) << ": " << Shown(status.CurrentStatus) << "\n";
    }
    // The result of waiting becomes the exit code, so with --wait a submission that went through
    // can still end in another code than kExitOk.
    if (args.Has("--wait")) return WaitForJobs(GetField(job.Server), {key}, timeout);
    return kExitOk;
}

}  // namespace

const Command& NewCommand() {
    // The options here have to match what RunNew looks up, including each flag in kOptionFlags:
    // one added there needs an entry here to be known to the parser. True marks an option that is
    // followed by a value.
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

const Command& ShowCommand() {
    static const Command command{"show", help::kShowUsage, {{"--json", false}}, RunShow, true};
    return command;
}

const Command& RequestCommand() {
    static const Command command{
        "request", help::kRequestUsage, {{"--server", true}}, RunRequest, true};
    return command;
}

const Command& SubmitCommand() {
    // --timeout is the only option besides --server that takes a value; RunSubmit itself checks
    // that it comes with --wait.
    static const Command command{"submit",
                                 help::kSubmitUsage,
                                 {{"--server", true},
                                  {"--overwrite", false},
                                  {"--replace-same-name", false},
                                  {"--yes", false},
                                  {"--wait", false},
                                  {"--timeout", true}},
                                 RunSubmit,
                                 true};
    return command;
}

}  // namespace varnix::cli
