#include "submit/submit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "job/names.h"
#include "job/request.h"
#include "job/text_format.h"
#include "job/text_numbers.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/smb.h"
#include "platform/system.h"
#include "platform/text.h"
#include "server/pending_jobs.h"
#include "server/status.h"
#include "submit/job_claim.h"

namespace varnix {

namespace {

namespace fs = std::filesystem;
using platform::Answer;
using platform::Buttons;

constexpr int kMaxFilesNamedOnServer = 99;
constexpr const char* kSampleDesign = "VarnixSample.std";
constexpr const char* kSampleMerge = "VarnixSample.txt";
constexpr const char* kRequestWaiting = "A request for this job is already waiting on the server";
constexpr const char* kJobFolderLeft =
    "\n\nThe job folder %s, which holds part of this job, could not be removed (%s). Delete it "
    "once the share answers again, or submit the job again and let it replace the folder.";

bool Error(platform::UserInterface& ui, const std::string& text) {
    ui.Message(text, "Error", Buttons::Ok);
    return false;
}

// The job folder, named as a folder is, without its separator.
std::string FolderShown(const Placement& place) {
    std::string shown = place.jobFolder;
    while (shown.size() > 1 && (shown.back() == '\\' || shown.back() == '/')) shown.pop_back();
    return shown;
}

// Request values are written as they stand: a line break in one would add
// lines of its own to the request, and no control character belongs in a
// name the server makes files of.
std::optional<std::string> ValueWithControl(const JobDescription& job, const Files& files) {
    std::vector<std::string> values = {GetField(job.ImageFile), GetField(job.PrintLabel),
                                       GetField(job.MergeFile), GetField(job.Options.VolumeName)};
    values.insert(values.end(), files.begin(), files.end());
    for (const std::string& value : values)
        if (platform::HoldsControlCharacter(value)) return value;
    return std::nullopt;
}

// The server reads a request's value without its blanks: one of blanks alone
// names no file there.
bool Blank(std::string_view text) { return text.find_first_not_of(" \t") == text.npos; }

// An entry that names nothing to copy: the copy could only say it failed.
std::optional<std::string> EmptyEntryMessage(const JobDescription& job, const Files& files) {
    // On the server itself the request would name no file; elsewhere the copy would fail.
    if (job.PrintEnabled && !job.UseLabelText && Blank(GetField(job.PrintLabel)))
        return "The job names no label file to print. Choose the label file, or type the label "
               "text.";
    if (job.JobType == Image && Blank(GetField(job.ImageFile)))
        return "The job names no image file. Choose the disc image to burn.";
    if (job.JobType != Data && job.JobType != Audio) return std::nullopt;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (Blank(files[i]))
            return FormatText(files[i].empty()
                                  ? "Entry %i of the job's file list is empty. Remove it and try "
                                    "again."
                                  : "Entry %i of the job's file list holds only blanks. Remove "
                                    "it and try again.",
                              static_cast<int>(i + 1));
    return std::nullopt;
}

enum class FolderResult { Made, Failed };

bool DeleteJobFolder(const Placement& place, platform::UserInterface& ui) {
    if (const int error = platform::DeleteTree(place.shareRoot + place.jobKey))
        return Error(ui, FormatText("Error (%i) Deleting Directory: %s", error, place.jobFolder));
    (void)platform::RemoveFolder(place.jobFolder);  // only where it is left empty
    return true;
}

// unread: why the status file told nothing; empty when it was read.
FolderResult MakeJobFolder(const Placement& place, SubmitContext& ctx, const std::string& unread) {
    platform::UserInterface& ui = ctx.ui;
    for (;;) {
        const int error = platform::CreateFolder(place.jobFolder);
        if (error == 0) return FolderResult::Made;
        if (error != platform::kErrorAlreadyExists) {
            Error(ui, FormatText("Error (%i) Creating Directory: %s", error, place.jobFolder));
            return FolderResult::Failed;
        }
        // The folder belongs to another job: a name of the program's own moves on.
        if (ctx.nameChosenByProgram) {
            ctx.nameTaken = true;
            return FolderResult::Failed;
        }
        // Unread, the server's list may hold the job that uses the folder.
        if (!unread.empty()) {
            Error(ui, FormatText("The job folder %s already exists, and whether the server still "
                                 "uses it cannot be told: %s\nIt is left as it is: try again, or "
                                 "change your JobName and try again.",
                                 FolderShown(place), unread));
            return FolderResult::Failed;
        }
        const Answer answer = ui.Message(
            "That job Directory already exists.\nClick OK to overwrite the existing data and "
            "continue\nor click Cancel to rename your job and try again.",
            "Warning", Buttons::OkCancel);
        if (answer != Answer::Ok || !DeleteJobFolder(place, ui)) return FolderResult::Failed;
    }
}

// Whether the job folder is the one a killed submission made after it made the
// claim taken over: a folder older than the claim belongs to another job.
bool FolderLeftBehind(const Placement& place, std::time_t claimMade) {
    std::time_t changed = 0;
    return platform::ModificationTime(place.shareRoot + place.jobKey, changed) == 0 &&
           changed >= claimMade;
}

// Takes back what the submission put in the share when it fails after the job
// folder was made: a job without its request is of no use to the server.
class ShareCleanup {
  public:
    ShareCleanup(const Placement& place, platform::UserInterface& ui) : place_(place), ui_(ui) {}
    void JobFolderMade() { made_ = true; }

    // Removes the job folder when this submission made it, then reports text
    // and, when the folder could not be removed, what was left; false.
    bool Fail(const std::string& text) {
        if (!made_) return Error(ui_, text);
        const std::string folder = place_.shareRoot + place_.jobKey;
        const int error = platform::DeleteTree(folder);
        (void)platform::RemoveFolder(place_.jobFolder);  // only where it is left empty
        // A share that went away reads as an empty one: nothing seen is nothing removed.
        if (error == 0 || (error == ENOENT && platform::EntryExists(place_.shareRoot)))
            return Error(ui_, text);
        const std::string why =
            error == ENOENT ? "the share cannot be reached" : std::strerror(error);
        return Error(ui_, text + FormatText(kJobFolderLeft, FolderShown(place_), why));
    }

    // The request may be in the share: nothing is taken back, and what is
    // there is named.
    bool Uncertain(int error) {
        std::string text = FormatText(
            "The connection to the server was cut while the request %s was placed (%s), so "
            "whether the job was submitted cannot be told. Nothing was taken back",
            place_.requestPath, std::string(std::strerror(error)));
        if (made_) text += FormatText(": the job folder %s stays", FolderShown(place_));
        return Error(ui_, text + FormatText(".\nOnce the server answers, look at its status: if "
                                            "it lists %s, the job was submitted; if not, and the "
                                            "request is not in the share, submit the job again.",
                                            place_.jobKey));
    }

    // A copy of a print file into the share; a failure is reported naming the file.
    bool Copy(const std::string& from, const std::string& to) {
        if (platform::CopyFileNoReplace(from, to) == 0) return true;
        return Fail(
            FormatText("Failed to copy %s to the server.\nThe job will not be submitted.", from));
    }

  private:
    const Placement& place_;
    platform::UserInterface& ui_;
    bool made_ = false;
};

// Whether error may have come after the share did the work: the connection
// was cut, or went silent, before its answer came.
bool AnswerLost(int error) {
    switch (error) {
        case ETIMEDOUT:
        case ECONNRESET:
        case ECONNABORTED:
        case ENOTCONN:
        case ENETRESET:
        case ENETDOWN:
        case ENETUNREACH:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case EPIPE:
        case EIO:
            return true;
        default:
            return false;
    }
}

enum class Placed { Yes, No, Other, Unknown };

// After placing the request failed with error: whether it is there all the
// same. A request the server has already taken leaves no trace, so a missing
// one after a lost answer tells nothing.
Placed LookForOwnRequest(const std::string& requestPath, const std::string& text, int error) {
    std::string found;
    const int lookError = platform::ReadWholeFile(requestPath, found, text.size());
    if (lookError == 0) return found == text ? Placed::Yes : Placed::Other;
    if (lookError == EFBIG) return Placed::Other;
    if (lookError == ENOENT && !AnswerLost(error)) return Placed::No;
    return Placed::Unknown;
}

// Puts the sample design and its merge file, holding the typed label text, in
// the print folder.
bool PlaceSampleLabel(const JobDescription& job, const Placement& place, ShareCleanup& cleanup) {
    const platform::SampleFolder design = platform::FindSampleFolder(kSampleDesign);
    if (!design.folder) return cleanup.Fail("Error Finding Default Print File\n\n" + design.where);
    if (!cleanup.Copy(*design.folder + kSampleDesign, place.printFolder + kSampleDesign))
        return false;

    const platform::SampleFolder merge = platform::FindSampleFolder(kSampleMerge);
    if (!merge.folder) return cleanup.Fail("Error Finding Default Merge File\n\n" + merge.where);
    const std::string mergeCopy = place.printFolder + kSampleMerge;
    if (!cleanup.Copy(*merge.folder + kSampleMerge, mergeCopy)) return false;
    if (platform::WriteFileAtomic(mergeCopy, GetField(job.LabelText), false) != 0)
        return cleanup.Fail(FormatText(
            "Failed to write the label text to %s.\nThe job will not be submitted.", mergeCopy));
    return true;
}

// What the print step will copy, looked for before anything is made or copied:
// the message of the first that is missing.
std::optional<std::string> MissingPrintSource(const JobDescription& job, bool onServer) {
    if (!job.PrintEnabled) return std::nullopt;
    const auto missing = [](const std::string& file) -> std::optional<std::string> {
        if (platform::EntryExists(file)) return std::nullopt;
        return FormatText("Failed to copy %s to the server.\nThe job will not be submitted.", file);
    };
    if (job.UseLabelText) {
        const platform::SampleFolder design = platform::FindSampleFolder(kSampleDesign);
        if (!design.folder) return "Error Finding Default Print File\n\n" + design.where;
        const platform::SampleFolder merge = platform::FindSampleFolder(kSampleMerge);
        if (!merge.folder) return "Error Finding Default Merge File\n\n" + merge.where;
        if (auto message = missing(*design.folder + kSampleDesign)) return message;
        return missing(*merge.folder + kSampleMerge);
    }
    if (onServer) return std::nullopt;
    if (auto message = missing(GetField(job.PrintLabel))) return message;
    const std::string merge = GetField(job.MergeFile);
    return merge.empty() ? std::nullopt : missing(merge);
}

}  // namespace

std::optional<std::vector<std::string>> FindImageParts(const std::string& imagePath, int limit) {
    // Compared with the names on the disk, so taken as the disk has it.
    const std::string local = platform::LocalPath(imagePath);
    const std::string image = GetFileNamePart(local);
    const fs::path folder = fs::path(local).parent_path();
    const std::string prefix = image.size() >= 3 ? image.substr(0, image.size() - 3) : "";
    const std::size_t bracket = image.size() >= 2 ? image.size() - 2 : 0;

    std::vector<std::string> parts;
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.empty() || name[0] == '.' || it->is_directory(typeError)) continue;
        const std::size_t dot = name.rfind('.');
        if (dot == std::string::npos || name.size() - dot != 3 ||
            platform::AsciiLower(name[dot + 1]) != 'g' ||
            platform::AsciiLower(name[dot + 2]) != 'i')
            continue;
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() <= bracket ||
            name[bracket] != '(')
            continue;
        if (static_cast<int>(parts.size()) == limit) return std::nullopt;
        parts.push_back(it->path().string());
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

std::string ClaimFailureMessage(const Placement& place, const std::string& claimPath, int error) {
    if (error == EACCES || error == EPERM || error == EROFS) {
        return FormatText(
            "The server's share %s cannot be written from this computer (%s). "
            "Ask for write access to it, or choose another server.",
            place.shareRoot, std::string(std::strerror(error)));
    }
    return FormatText("Error Claiming Job: %s (%s)", claimPath, std::string(std::strerror(error)));
}

bool SubmitJob(JobDescription& job, const Files& files, const SubmitEdits& edits,
               SubmitContext& ctx, platform::Clock& clock) {
    platform::UserInterface& ui = ctx.ui;
    const bool onServer = ClientIsServer(job, ctx.computerName);

    job.Copies = static_cast<std::int32_t>(ReadUnsignedDecimal(edits.copies));
    job.Importance = static_cast<std::int32_t>(ReadUnsignedDecimal(edits.priority));
    SetField(job.JobID, edits.jobName);

    // The job's names become folders and files in the share, and a job file may
    // hold any of them: refuse all that could reach outside it.
    if (const auto unsafe = UnsafeJobPlaceMessage(job, ctx.howToChooseServer))
        return Error(ui, *unsafe);
    if (const auto broken = ValueWithControl(job, files))
        return Error(ui, FormatText("\"%s\" holds a line break or another control character and "
                                    "cannot be sent to the server.",
                                    *broken));
    if (const auto empty = EmptyEntryMessage(job, files)) return Error(ui, *empty);

    // The data's names are looked at in the walk before the copy; the print
    // files' before anything is made.
    if (job.PrintEnabled && !job.UseLabelText && !onServer && platform::SmbChosen()) {
        for (const std::string& file : {GetField(job.PrintLabel), GetField(job.MergeFile)}) {
            const std::string why = platform::ShareUnfitName(GetFileNamePart(file));
            if (!file.empty() && !why.empty())
                return Error(ui, FormatText("Failed to copy %s to the server: %s.\nThe job will "
                                            "not be submitted.",
                                            file, why));
        }
    }

    if (const auto missing = MissingPrintSource(job, onServer)) return Error(ui, *missing);

    // Known before anything is copied, so a failure leaves nothing in the share.
    // Held while the submission lives; removed once placed or given up.
    const platform::HeldTempFile request("NEW");
    if (request.path().empty())
        return Error(ui, FormatText("Error Creating JRQ File: %s", platform::TempFolder()));
    const Placement place = MakePlacement(job);
    const bool manyFiles = files.size() > kMaxFilesNamedOnServer;
    const bool copyData = job.JobType != PrintOnly && (!onServer || manyFiles);
    const bool makeJobFolder = !onServer || manyFiles || (job.PrintEnabled && job.UseLabelText);

    // A name found taken: told, or for a name of the program's own, passed over.
    const auto taken = [&](const std::string& text) {
        if (!ctx.nameChosenByProgram) return Error(ui, text);
        ctx.nameTaken = true;
        return false;
    };

    // Held from here until the request is placed or everything is taken back,
    // so that no other submission of this job touches its folder meanwhile.
    JobClaim claim(place, ctx.computerName.value_or(GetField(job.ClientID)));
    const JobClaim::State claimed = claim.Take();
    switch (claimed) {
        case JobClaim::State::Held:
        case JobClaim::State::TakenOver:
            break;
        case JobClaim::State::Busy:
            return taken(
                FormatText("Another submission of this job (%s) is under way: %s holds "
                           "%s.\nWait until it has ended, or change your JobName and "
                           "try again.",
                           place.jobKey, claim.owner(), claim.path()));
        case JobClaim::State::Failed:
            return Error(ui, ClaimFailureMessage(place, claim.path(), claim.error()));
    }
    RemoveStaleRequestCopies(place.shareRoot, GetField(job.ClientID));

    const StatusSnapshot status = ReadStatusReading(ctx.statusPath, clock);
    // Unread, the server's list would let a listed name through.
    if (std::string error = StatusReadError(status, ctx.statusPath); !error.empty())
        return Error(ui, error);
    if (JobIdInUse(status, place.jobKey)) {
        return taken(
            FormatText("Another job of the same ID (%s) already exists, please change "
                       "your JobName and try again.",
                       place.jobKey));
    }
    // The server has not taken the last request of this name yet; its job folder
    // is still needed as it is.
    if (platform::EntryExists(place.requestPath)) return taken(kRequestWaiting);

    if (claimed == JobClaim::State::TakenOver) {
        // A name the user chose asks before its folder is replaced; one the
        // program chose was passed over for good while its folder stayed, or
        // while a torn status file cannot tell that no job uses it.
        const bool folderLeft =
            ctx.nameChosenByProgram && platform::EntryExists(place.shareRoot + place.jobKey);
        if (folderLeft &&
            (!IsStatusReading(status) || !FolderLeftBehind(place, claim.takenOverSince())))
            return taken("");
        ui.Message(FormatText("A submission of this job (%s) by %s ended without finishing "
                              "and left %s%s behind. This submission takes its place.",
                              place.jobKey, claim.owner(), claim.path(),
                              folderLeft ? " and the job folder " + place.shareRoot + place.jobKey
                                         : std::string()),
                   "Warning", Buttons::Ok);
        if (folderLeft && !DeleteJobFolder(place, ui)) return false;
    }

    ShareCleanup cleanup(place, ui);
    if (makeJobFolder) {
        const std::string unread =
            IsStatusReading(status) ? "" : NoReadingMessage(status, ctx.statusPath);
        if (MakeJobFolder(place, ctx, unread) == FolderResult::Failed) return false;
        cleanup.JobFolderMade();
    }

    if (copyData) {
        if (const int error = platform::CreateFolder(place.dataFolder))
            return cleanup.Fail(
                FormatText("Error Creating Directory: %s (%i)", place.dataFolder, error));
        std::vector<std::string> sources;
        if (job.JobType == Image) {
            const std::string image = GetField(job.ImageFile);
            const auto parts = FindImageParts(image);
            if (!parts)
                return cleanup.Fail(
                    "Exceeded Max DVD files for one job.  The job will not be submitted.");
            sources.push_back(image);
            sources.insert(sources.end(), parts->begin(), parts->end());
        } else {
            sources = files;
        }
        platform::CopyFailure failure;
        if (platform::CopyTree(sources, place.dataFolder, ctx.copyObserver, &failure) != 0) {
            if (failure.reason.empty())
                return cleanup.Fail(
                    "Failed to write job data to the server.\nThe job will not be submitted.");
            return cleanup.Fail(
                FormatText("Failed to copy %s to the server: %s.\nThe job will not be submitted.",
                           failure.entry, failure.reason));
        }
    }

    std::ofstream out(request.path(), std::ios::binary | std::ios::app);
    if (!out) return cleanup.Fail(FormatText("Error Creating JRQ File: %s", request.path()));
    std::string text;
    WriteOptionLines(text, job);
    WriteIdentityLines(text, job);

    if (job.PrintEnabled) {
        if (!onServer || job.UseLabelText) {
            if (const int error = platform::CreateFolder(place.printFolder))
                return cleanup.Fail(
                    FormatText("Error Creating Directory: %s (%i)", place.printFolder, error));
        }
        WritePrintLabelLine(text, job, place, onServer);
        if (job.UseLabelText) {
            if (!PlaceSampleLabel(job, place, cleanup)) return false;
        } else if (!onServer) {
            const std::string label = GetField(job.PrintLabel);
            if (!cleanup.Copy(label, place.printFolder + GetFileNamePart(label))) return false;
            const std::string merge = GetField(job.MergeFile);
            if (!merge.empty() && !cleanup.Copy(merge, place.printFolder + GetFileNamePart(merge)))
                return false;
        }
    }
    WriteFileLines(text, job, files, place, onServer);
    out << text;
    out.close();
    if (!out) return cleanup.Fail(FormatText("Error Writing JRQ File: %s", request.path()));

    // The server takes a request as soon as it sees it, so it appears whole
    // and last, and never over one still waiting.
    const int placed = platform::PlaceFileNoReplace(request.path(), place.requestPath);
    if (placed == 0) return true;
    if (placed == EEXIST) return cleanup.Fail(kRequestWaiting);
    // Before anything is taken back: the share may have placed it and only its answer was lost.
    switch (LookForOwnRequest(place.requestPath, text, placed)) {
        case Placed::Yes:
            return true;
        case Placed::Unknown:
            return cleanup.Uncertain(placed);
        case Placed::Other:
            return cleanup.Fail(kRequestWaiting);
        case Placed::No:
            break;
    }
    return cleanup.Fail(FormatText("Error Placing JRQ File: %s (%s)", place.requestPath,
                                   std::string(std::strerror(placed))));
}

SubmitOutcome RunSubmitFlow(JobDescription& job, const Files& files, const SubmitEdits& edits,
                            SubmitContext& ctx, bool& offlineAsked, platform::Clock& clock) {
    const OnlineCheck check =
        offlineAsked ? OnlineCheck{true, {}} : CheckServerOnline(ctx.statusPath, clock);
    if (!check.error.empty()) {
        Error(ctx.ui, check.error);
        return SubmitOutcome::NotSubmitted;
    }
    if (!check.online) {
        const Answer answer = ctx.ui.Message(
            FormatText("The server %s is offline.  Are you sure you want to submit this job to it?",
                       GetField(job.Server)),
            "Warning", Buttons::YesNo);
        offlineAsked = true;
        if (answer != Answer::Yes) return SubmitOutcome::NotSubmitted;
    }
    if (ctx.beforeSubmit) ctx.beforeSubmit();
    if (!SubmitJob(job, files, edits, ctx, clock)) return SubmitOutcome::NotSubmitted;
    if (job.Options.ClientNotify && !ctx.pendingJobsPath.empty()) {
        const std::string key = GetField(job.ClientID) + "_" + GetField(job.JobID);
        const PendingJob pending{static_cast<std::int64_t>(std::time(nullptr)),
                                 GetField(job.Server), key, platform::ToUtf8(GetField(job.JobID))};
        if (const std::string error = RecordPendingJob(ctx.pendingJobsPath, pending);
            !error.empty())
            ctx.ui.Message(error, "Warning", Buttons::Ok);
    }
    const Answer view = ctx.ui.Message(
        FormatText("%s, your job has been submitted, would you like to view the server status?",
                   GetField(job.ClientID)),
        "Alert", Buttons::YesNo);
    return view == Answer::Yes ? SubmitOutcome::SubmittedViewStatus : SubmitOutcome::Submitted;
}

}  // namespace varnix
