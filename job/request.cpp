/*
 * Turns a job record into the request text for the server and works out the share paths that its
 * lines name. RequestText makes one Placement and hands it, with one growing string, to the
 * writers; they only append, so the order of the calls is the order of the lines. clientIsServer
 * chooses between the user's own paths and those of the copies in the share. Names enter the paths
 * as they stand.
 */
#include "job/request.h"

namespace varnix {

namespace {

// Runs parallel to kBurnSpeedNames: index 2 is "48x" there and 48 here, so a change to one table
// needs the same change in the other.
constexpr int kBurnSpeedValues[kBurnSpeedCount] = {0, 52, 48, 40, 32, 24, 16, 12, 8, 4, 2, 1};
constexpr const char* kFileSystemValues[kFileSystemCount] = {"JOLIET",    "ISOLEVEL1", "ISOLEVEL2",
                                                             "ISOLEVEL3", "UDF",       "UDF201"};

// More entries than this and even a job on the server itself gets its data
// copied and named by one folder line.
constexpr std::size_t kMaxListedEntries = 99;

void Line(std::string& out, std::string_view key, std::string_view value) {
    out.append(key);
    out += '=';
    out.append(value);
    out += "\r\n";
}

void Line(std::string& out, std::string_view key, std::int32_t value) {
    Line(out, key, std::to_string(value));
}

}  // namespace

const char* const kBurnSpeedNames[kBurnSpeedCount] = {"Max", "52x", "48x", "40x", "32x", "24x",
                                                      "16x", "12x", "8x",  "4x",  "2x",  "1x"};
// Each name must keep the index of its counterpart in kFileSystemValues, since the index alone
// links the two.
const char* const kFileSystemNames[kFileSystemCount] = {"Joliet",      "ISO Level 1", "ISO Level 2",
                                                        "ISO Level 3", "UDF",         "UDF 201"};

// Index 1 gives 52; -1 and 12 lie outside the table and give 0, the same as index 0, "Max".
int BurnSpeedValue(int index) {
    return index >= 0 && index < kBurnSpeedCount ? kBurnSpeedValues[index] : 0;
}

const char* FileSystemValue(int index) {
    return index >= 0 && index < kFileSystemCount ? kFileSystemValues[index] : "JOLIET";
}

// "C:\pics\a.iso" gives "a.iso"; a path that ends with a separator gives an empty text.
std::string GetFileNamePart(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool ClientIsServer(const JobDescription& job, const std::optional<std::string>& computerName) {
    if (!computerName) return false;
    // The left side holds at least the two backslashes, so a job with an empty Server never
    // matches.
    return "\\\\" + computerName->substr(0, 99) == GetField(job.Server);
}

// Server "\\SRV", ShareFolder "\JOBS\", client "ANN" and job "Disc1" give the key "ANN_Disc1", the
// data folder "\\SRV\JOBS\ANN_Disc1\Data\" and the request "\\SRV\JOBS\ANN_Disc1.jrq". Nothing is
// put between share root and key, so ShareFolder must bring its own closing backslash.
Placement MakePlacement(const JobDescription& job) {
    Placement p;
    p.jobKey = GetField(job.ClientID) + "_" + GetField(job.JobID);
    p.requestName = p.jobKey + ".jrq";
    p.shareRoot = GetField(job.Server) + GetField(job.ShareFolder);
    p.jobFolder = p.shareRoot + p.jobKey + "\\";
    p.dataFolder = p.jobFolder + "Data\\";
    p.printFolder = p.jobFolder + "Print\\";
    p.requestPath = p.shareRoot + p.requestName;
    return p;
}

void WriteOptionLines(std::string& out, const JobDescription& job) {
    const JobOptions& o = job.Options;
    if (o.DeleteFolder) Line(out, "DeleteFiles", "YES");
    if (o.RejectNotBlank) Line(out, "RejectIfNotBlank", "YES");
    if (o.VerifyDisc) Line(out, "VerifyDisc", "YES");
    Line(out, "BurnSpeed", BurnSpeedValue(o.BurnSpeed));
    // An image job gets no CloseDisc line, even with the option set.
    if (o.CloseDisc && (job.JobType == Data || job.JobType == Audio)) Line(out, "CloseDisc", "YES");
    if (job.JobType == Data) {
        // The flags join the file system in one value, separated by commas: UDF with SetNow and
        // SessionAtOnce gives "UDF,SETNOW,SAO".
        std::string type = FileSystemValue(o.FileSystem);
        if (o.SetNow) type += ",SETNOW";
        if (o.Mode2) type += ",MODE2";
        if (o.SessionAtOnce) type += ",SAO";
        Line(out, "DataImageType", type);
        const std::string volume = GetField(o.VolumeName);
        // "Unknown" counts as no volume name, just like an empty field.
        if (!volume.empty() && volume != "Unknown") Line(out, "VolumeName", volume);
    }
}

void WriteIdentityLines(std::string& out, const JobDescription& job) {
    Line(out, "ClientSW", "VarnixClient");
    Line(out, "ClientID", GetField(job.ClientID));
    Line(out, "JobID", GetField(job.JobID));
    Line(out, "Importance", job.Importance);
    Line(out, "Copies", job.Copies);
    if (job.Options.ClientNotify) Line(out, "NotifyClient", "Message");
}

std::string PrintLabelValue(const JobDescription& job, const Placement& placement,
                            bool clientIsServer) {
    // Tested before clientIsServer, because typed label text uses the design in the print folder
    // even on the server itself.
    if (job.UseLabelText) return placement.printFolder + "VarnixSample.std";
    if (clientIsServer) return GetField(job.PrintLabel);
    return placement.printFolder + GetFileNamePart(GetField(job.PrintLabel));
}

void WritePrintLabelLine(std::string& out, const JobDescription& job, const Placement& placement,
                         bool clientIsServer) {
    if (job.PrintEnabled) Line(out, "PrintLabel", PrintLabelValue(job, placement, clientIsServer));
}

void WriteFileLines(std::string& out, const JobDescription& job, const Files& files,
                    const Placement& placement, bool clientIsServer) {
    switch (job.JobType) {
        case Data:
            // On the server itself 99 entries are still listed one by one, and 100 give the single
            // folder line. From another computer it is the folder line for any number, even for
            // none.
            if (files.size() > kMaxListedEntries || !clientIsServer) {
                Line(out, "Data", placement.jobFolder + "Data");
            } else {
                for (const std::string& entry : files) Line(out, "Data", entry);
            }
            break;
        case Audio:
            // Unlike data entries, audio files have no limit on their number: each gets its own
            // line, in the order of the list.
            for (const std::string& entry : files) {
                Line(out, "AudioFile",
                     clientIsServer ? entry : placement.dataFolder + GetFileNamePart(entry));
            }
            break;
        case Image: {
            const std::string image = GetField(job.ImageFile);
            Line(out, "ImageFile",
                 clientIsServer ? image : placement.dataFolder + GetFileNamePart(image));
            break;
        }
        default:
            break;
    }
}

std::string RequestText(const JobDescription& job, const Files& files, bool clientIsServer) {
    const Placement placement = MakePlacement(job);
    std::string out;
    WriteOptionLines(out, job);
    WriteIdentityLines(out, job);
    WritePrintLabelLine(out, job, placement, clientIsServer);
    WriteFileLines(out, job, files, placement, clientIsServer);
    return out;
}

}  // namespace varnix
