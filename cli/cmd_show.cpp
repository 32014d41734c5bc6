// varnix show: a job file's record and entries, as text or JSON.
#include <cstdint>
#include <iostream>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/job_common.h"
#include "cli/json.h"
#include "help/varnix_help.h"
#include "job/job_file.h"
#include "job/request.h"
#include "platform/text.h"

namespace varnix::cli {

namespace {

// Prints the whole record as one JSON object, with numbers as stored and no names added for them.
// Unlike PrintText it also shows the two markers and leaves the size in its two halves, so a
// reader has to compute high * 4294967296 + low.
void PrintJson(const JobDescription& job, const Files& files) {
    const JobOptions& o = job.Options;
    // Both helpers end with a comma, so they can be called in any order but must not write the
    // last member; the Files array does that.
    auto text = [](const char* key, const std::string& value) {
        std::cout << JsonString(key) << ": " << JsonString(value) << ", ";
    };
    // A long long holds the full range of the unsigned 32-bit size halves, so 4294967295 is not
    // printed as -1.
    auto number = [](const char* key, long long value) {
        std::cout << JsonString(key) << ": " << value << ", ";
    };
    std::cout << "{";
    // Exactly four bytes are taken, without looking for a terminating zero, so a zero byte inside
    // the marker is kept.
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
    // The separator goes before each entry but the first, so an empty list closes as [].
    for (std::size_t i = 0; i < files.size(); ++i)
        std::cout << (i ? ", " : "") << JsonString(files[i]);
    std::cout << "]}\n";
}

void PrintText(const JobDescription& job, const Files& files) {
    // The position is the JobType number, so the order must follow the type values; the range test
    // below has to grow with the list.
    static const char* const kTypeNames[] = {"Data", "Audio", "Image", "Print Only"};
    const JobOptions& o = job.Options;
    const auto yes = [](std::int32_t v) { return v ? "on" : "off"; };
    // A loaded record may hold numbers outside the name tables, so each index is tested before
    // use: a JobType of 7 prints without a name, and a BurnSpeed of 40 prints as "40 (Max)". The
    // high size half is widened to 64 bits before the shift, since shifting a 32-bit value by 32
    // is undefined; halves of 1 and 705032704 print as 5000000000 bytes.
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
    // The entries come from the list itself and FileCount from the record, so the two can be
    // compared in the output.
    for (const std::string& entry : files)
        std::cout << "  " << platform::TerminalText(entry) << "\n";
}

// Takes exactly one path, so several job files need several calls. Nothing is printed to standard
// output here until LoadJob has succeeded, which keeps a failed load from leaving half a JSON
// object behind.
int RunShow(const Args& args) {
    if (args.positionals.size() != 1) {
        Fail("show takes one JOBFILE");
        return kExitUsage;
    }
    Files files;
    JobDescription job;
    if (!LoadJob(args.positionals[0], job, files)) return kExitFailure;
    if (args.Has("--json"))
        PrintJson(job, files);
    else
        PrintText(job, files);
    return kExitOk;
}

}  // namespace

const Command& ShowCommand() {
    static const Command command{"show", help::kShowUsage, {{"--json", false}}, RunShow, true};
    return command;
}

}  // namespace varnix::cli
