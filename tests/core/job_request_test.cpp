/*
 * Checks the text of a job request, Key=value lines that each end in CR LF, as made from a
 * JobDescription and a list of files. The tests start from NewJob, change the fields in question
 * and compare exact text, first for RequestText and then for the writers of its option, identity,
 * label and file lines. MakePlacement supplies the share paths, and a flag telling whether the
 * client is the server helps decide between those and the local paths. The last tests cover the
 * helpers for names, tables and numbers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "job/request.h"
#include "job/text_numbers.h"

namespace varnix {
namespace {

// A new job of PC7 for the server SRV, with the default options.
JobDescription NewJob() {
    // The expected texts below rest on these values: ClientID and JobID make the folder PC7_Job0,
    // DeleteFolder gives DeleteFiles=YES and ClientNotify gives NotifyClient=Message. What is not
    // set here stays as ZeroJob leaves it, which comes out as BurnSpeed=0 and JOLIET.
    JobDescription job = ZeroJob();
    // Exactly four characters are copied, without the closing zero of the literal.
    std::memcpy(job.LeadMarker, "    ", 4);
    std::memcpy(job.TrailMarker, "////", 4);
    job.JobType = Data;
    SetField(job.JobID, "Job0");
    job.UseLabelText = 1;
    job.Importance = 4;
    job.Copies = 1;
    SetField(job.Server, "\\\\SRV");
    SetField(job.ShareFolder, kShareFolder);
    SetField(job.ClientID, "PC7");
    job.Options.DeleteFolder = 1;
    job.Options.ClientNotify = 1;
    return job;
}

std::string OptionLines(const JobDescription& job) {
    // The writers append to the string they are given, so it has to start empty to hold the option
    // lines alone.
    std::string out;
    WriteOptionLines(out, job);
    return out;
}

TEST(JobRequest, DataJobFromAnotherComputerWithTypedLabel) {
    JobDescription job = NewJob();
    job.PrintEnabled = 1;
    // The typed text does not appear in the request; the PrintLabel line names VarnixSample.std in
    // the job's Print folder instead.
    SetField(job.LabelText, "Holiday 2026");
    // Neither path turns up below: for a data job from another computer a single Data line names
    // the folder in the share.
    const Files files = {"/home/u/a.txt", "/home/u/photos"};

    EXPECT_EQ(RequestText(job, files, false),
              "DeleteFiles=YES\r\n"
              "BurnSpeed=0\r\n"
              "DataImageType=JOLIET\r\n"
              "ClientSW=VarnixClient\r\n"
              "ClientID=PC7\r\n"
              "JobID=Job0\r\n"
              "Importance=4\r\n"
              "Copies=1\r\n"
              "NotifyClient=Message\r\n"
              "PrintLabel=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Print\\VarnixSample.std\r\n"
              "Data=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Data\r\n");
}

TEST(JobRequest, RequestIsThePartsInLineOrder) {
    JobDescription job = NewJob();
    job.JobType = Audio;
    job.PrintEnabled = 1;
    job.UseLabelText = 0;
    // Printing from a label file, together with the audio track, makes each of the four writers
    // add something, so a swapped order cannot go unseen.
    SetField(job.PrintLabel, "/home/u/label.std");
    const Files files = {"/m/1.wav"};
    const Placement p = MakePlacement(job);
    std::string parts;
    WriteOptionLines(parts, job);
    WriteIdentityLines(parts, job);
    WritePrintLabelLine(parts, job, p, false);
    WriteFileLines(parts, job, files, p, false);
    // RequestText must add nothing of its own between or after the parts. The flag has to be the
    // same here as in the two writers above that take it, or the paths would differ.
    EXPECT_EQ(RequestText(job, files, false), parts);
}

struct OptionCase {
    const char* name;
    // Applied to a fresh NewJob, so a row states only what differs from the defaults.
    std::function<void(JobDescription&)> change;
    const char* lines;  // lines 1 to 7
};

TEST(JobRequest, OptionLines) {
    // BurnSpeed and FileSystem hold places in a table, not the values sent: speed 11 gives
    // BurnSpeed=1 and file system 5 gives UDF201. A place outside the table falls back to its
    // first entry, so speeds 12 and -1 give 0 and file system 6 gives JOLIET.
    const OptionCase cases[] = {
        {"new job", [](JobDescription&) {},
         "DeleteFiles=YES\r\nBurnSpeed=0\r\nDataImageType=JOLIET\r\n"},
        {"print only never has lines 5 to 7",
         [](JobDescription& j) {
             j.JobType = PrintOnly;
             // Options are switched on together so that a line which does not belong to a
             // print-only job would show. The values go by position, so moving a field of Options
             // shifts them. The speed here is place 1, sent as 52.
             j.Options = {"DISC", 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
         },
         "DeleteFiles=YES\r\nRejectIfNotBlank=YES\r\nVerifyDisc=YES\r\nBurnSpeed=52\r\n"},
        {"nothing optional on", [](JobDescription& j) { j.Options.DeleteFolder = 0; },
         "BurnSpeed=0\r\nDataImageType=JOLIET\r\n"},
        {"audio closes the disc",
         [](JobDescription& j) {
             j.JobType = Audio;
             j.Options.CloseDisc = 1;
             // Set but missing from the expected lines: an audio job sends no volume name.
             SetField(j.Options.VolumeName, "DISC");
         },
         "DeleteFiles=YES\r\nBurnSpeed=0\r\nCloseDisc=YES\r\n"},
        {"image does not close the disc",
         [](JobDescription& j) {
             // An image job has no DataImageType line either, although the file system keeps its
             // default.
             j.JobType = Image;
             j.Options.CloseDisc = 1;
         },
         "DeleteFiles=YES\r\nBurnSpeed=0\r\n"},
        {"data closes the disc", [](JobDescription& j) { j.Options.CloseDisc = 1; },
         "DeleteFiles=YES\r\nBurnSpeed=0\r\nCloseDisc=YES\r\nDataImageType=JOLIET\r\n"},
        {"volume name Unknown is not sent",
         [](JobDescription& j) { SetField(j.Options.VolumeName, "Unknown"); },
         "DeleteFiles=YES\r\nBurnSpeed=0\r\nDataImageType=JOLIET\r\n"},
        {"volume name in another case is sent",
         [](JobDescription& j) { SetField(j.Options.VolumeName, "unknown"); },
         "DeleteFiles=YES\r\nBurnSpeed=0\r\nDataImageType=JOLIET\r\nVolumeName=unknown\r\n"},
        {"burn speed 12 is the maximum", [](JobDescription& j) { j.Options.BurnSpeed = 12; },
         "DeleteFiles=YES\r\nBurnSpeed=0\r\nDataImageType=JOLIET\r\n"},
        {"burn speed -1 is the maximum", [](JobDescription& j) { j.Options.BurnSpeed = -1; },
         "DeleteFiles=YES\r\nBurnSpeed=0\r\nDataImageType=JOLIET\r\n"},
        {"burn speed 11 is 1x", [](JobDescription& j) { j.Options.BurnSpeed = 11; },
         "DeleteFiles=YES\r\nBurnSpeed=1\r\nDataImageType=JOLIET\r\n"},
        {"file system 6 is Joliet", [](JobDescription& j) { j.Options.FileSystem = 6; },
         "DeleteFiles=YES\r\nBurnSpeed=0\r\nDataImageType=JOLIET\r\n"},
        {"file system 5 is UDF 201", [](JobDescription& j) { j.Options.FileSystem = 5; },
         "DeleteFiles=YES\r\nBurnSpeed=0\r\nDataImageType=UDF201\r\n"},
        {"suffixes in order",
         [](JobDescription& j) {
             // The suffixes keep the order SETNOW, MODE2, SAO, each with its own comma, so leaving
             // out MODE2 in the next row leaves no gap.
             j.Options.FileSystem = 2;
             j.Options.SetNow = 1;
             j.Options.Mode2 = 1;
             j.Options.SessionAtOnce = 1;
         },
         "DeleteFiles=YES\r\nBurnSpeed=0\r\nDataImageType=ISOLEVEL2,SETNOW,MODE2,SAO\r\n"},
        {"two suffixes",
         [](JobDescription& j) {
             j.Options.FileSystem = 2;
             j.Options.SetNow = 1;
             j.Options.SessionAtOnce = 1;
         },
         "DeleteFiles=YES\r\nBurnSpeed=0\r\nDataImageType=ISOLEVEL2,SETNOW,SAO\r\n"},
    };
    for (const OptionCase& c : cases) {
        // Made anew for each row; otherwise the changes of earlier rows would pile up.
        JobDescription job = NewJob();
        c.change(job);
        EXPECT_EQ(OptionLines(job), c.lines) << c.name;
    }
}

// Importance and Copies are written even when they are 0, whereas the NotifyClient line disappears
// when ClientNotify is off.
TEST(JobRequest, IdentityLines) {
    JobDescription job = NewJob();
    job.Importance = 0;
    job.Copies = 0;
    job.Options.ClientNotify = 0;
    std::string out;
    WriteIdentityLines(out, job);
    EXPECT_EQ(
        out, "ClientSW=VarnixClient\r\nClientID=PC7\r\nJobID=Job0\r\nImportance=0\r\nCopies=0\r\n");
}

struct PrintCase {
    const char* name;
    int useLabelText;
    bool clientIsServer;
    const char* line;
};

// A label file keeps its own path only when the client is the server; from another computer the
// line names the Print folder with the file name cd.std. A typed label is in the Print folder in
// both cases, so the flag makes no difference to it.
TEST(JobRequest, PrintLabelLine) {
    const PrintCase cases[] = {
        {"typed label on another computer", 1, false,
         "PrintLabel=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Print\\VarnixSample.std\r\n"},
        {"typed label on the server", 1, true,
         "PrintLabel=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Print\\VarnixSample.std\r\n"},
        {"file on the server stays where it is", 0, true, "PrintLabel=/home/u/labels/cd.std\r\n"},
        {"file from another computer is copied", 0, false,
         "PrintLabel=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Print\\cd.std\r\n"},
    };
    for (const PrintCase& c : cases) {
        JobDescription job = NewJob();
        job.PrintEnabled = 1;
        job.UseLabelText = c.useLabelText;
        // Filled in for the typed labels too, which shows that the path is ignored while
        // UseLabelText is 1.
        SetField(job.PrintLabel, "/home/u/labels/cd.std");
        std::string out;
        WritePrintLabelLine(out, job, MakePlacement(job), c.clientIsServer);
        EXPECT_EQ(out, c.line) << c.name;
    }

    // PrintEnabled is left off, so no line comes out although UseLabelText is 1. It stands outside
    // the table because the loop switches printing on for its rows.
    JobDescription silent = NewJob();
    std::string out;
    WritePrintLabelLine(out, silent, MakePlacement(silent), false);
    EXPECT_EQ(out, "");
}

Files Numbered(int count, const std::string& prefix) {
    Files files;
    // Counting starts at 0, so 99 files end with f98.wav.
    for (int i = 0; i < count; ++i) files.push_back(prefix + std::to_string(i) + ".wav");
    return files;
}

// Gives the expected text for files that stay where they are: one line each, in list order, with
// the path unchanged.
std::string ListedLines(const char* key, const Files& files) {
    std::string out;
    for (const std::string& f : files) out += std::string(key) + "=" + f + "\r\n";
    return out;
}

TEST(JobRequest, FileLines) {
    const std::string data = "Data=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Data\r\n";
    // 99 and 100 stand on either side of a limit: on the server 99 data entries get a line each,
    // while 100 are replaced by the one line for the folder in the share.
    const Files ninetyNine = Numbered(99, "/home/u/f");
    const Files hundred = Numbered(100, "/home/u/f");
    // More than that limit, yet on the server each track still gets its own line with its own
    // path.
    const Files tracks = Numbered(120, "/music/t");
    // One path with slashes, one with backslashes and one without a folder, since all three must
    // be cut down to the bare file name behind the Data folder.
    const Files mixed = {"/music/one.mp3", "C:\\music\\two.wav", "three.wma"};
    struct Case {
        const char* name;
        JobType type;
        Files files;
        bool clientIsServer;
        std::string lines;
    };
    const Case cases[] = {
        {"99 entries on the server are listed", Data, ninetyNine, true,
         ListedLines("Data", ninetyNine)},
        {"100 entries on the server are copied", Data, hundred, true, data},
        {"entries from another computer are copied", Data, {"/a", "/b"}, false, data},
        {"no entries on the server", Data, {}, true, ""},
        {"tracks on the server keep their paths even when copied", Audio, tracks, true,
         ListedLines("AudioFile", tracks)},
        {"tracks from another computer are in the data folder", Audio, mixed, false,
         "AudioFile=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Data\\one.mp3\r\n"
         "AudioFile=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Data\\two.wav\r\n"
         "AudioFile=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Data\\three.wma\r\n"},
        {"image on the server", Image, {}, true, "ImageFile=/img/disc.gi\r\n"},
        {"image from another computer",
         Image,
         {},
         false,
         "ImageFile=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Data\\disc.gi\r\n"},
        {"print only", PrintOnly, {"/stale"}, false, ""},
    };
    for (const Case& c : cases) {
        JobDescription job = NewJob();
        job.JobType = c.type;
        // The image path comes from this field and not from the list, which is empty in the image
        // rows. The other rows show that it is ignored for their types.
        SetField(job.ImageFile, "/img/disc.gi");
        std::string out;
        // The print-only row has an entry in its list and must still write nothing.
        WriteFileLines(out, job, c.files, MakePlacement(job), c.clientIsServer);
        EXPECT_EQ(out, c.lines) << c.name;
    }
}

// The folders end in a backslash, so a name can be put right behind them, but the Data line of a
// request goes without it. The request file lies beside the job folder, not inside.
TEST(JobRequest, Placement) {
    const Placement p = MakePlacement(NewJob());
    EXPECT_EQ(p.jobKey, "PC7_Job0");
    EXPECT_EQ(p.requestName, "PC7_Job0.jrq");
    EXPECT_EQ(p.shareRoot, "\\\\SRV\\VarnixJobsNW\\");
    EXPECT_EQ(p.jobFolder, "\\\\SRV\\VarnixJobsNW\\PC7_Job0\\");
    EXPECT_EQ(p.dataFolder, "\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Data\\");
    EXPECT_EQ(p.printFolder, "\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Print\\");
    EXPECT_EQ(p.requestPath, "\\\\SRV\\VarnixJobsNW\\PC7_Job0.jrq");
}

// The server is stored as \\SRV and compared with the bare computer name, case included: "srv" is
// another computer. Without a computer name the answer is false.
TEST(JobRequest, ClientIsServer) {
    const JobDescription job = NewJob();
    EXPECT_TRUE(ClientIsServer(job, "SRV"));
    EXPECT_FALSE(ClientIsServer(job, "srv"));
    EXPECT_FALSE(ClientIsServer(job, "SRV2"));
    EXPECT_FALSE(ClientIsServer(job, std::nullopt));
    // Only 99 characters of the name count.
    JobDescription longName = job;
    // Two backslashes and 29 letters make the longest server name of 31 characters; one letter
    // more in the computer name must not match.
    SetField(longName.Server, "\\\\" + std::string(29, 'N'));
    EXPECT_TRUE(ClientIsServer(longName, std::string(29, 'N')));
    EXPECT_FALSE(ClientIsServer(longName, std::string(30, 'N')));
}

// The last slash of either kind decides, so "x\y/z" gives z. A path that ends in a slash gives an
// empty name, not that of the folder.
TEST(JobRequest, GetFileNamePart) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\music\\a.wav", "a.wav"},
        {"/home/u/a.wav", "a.wav"},
        {"a.wav", "a.wav"},
        {"/home/u/dir/", ""},
        {"x\\y/z", "z"},
        {"", ""},
    };
    for (const auto& [path, part] : cases) EXPECT_EQ(GetFileNamePart(path), part) << path;
}

// The names and the values sent share one numbering: place 11 is "1x" and sends 1, place 0 is
// "Max" and sends 0. An entry added to one must be added to the other at the same place.
TEST(JobRequest, SpeedAndFileSystemTables) {
    EXPECT_EQ(BurnSpeedValue(0), 0);
    EXPECT_EQ(BurnSpeedValue(1), 52);
    EXPECT_EQ(BurnSpeedValue(7), 12);
    EXPECT_EQ(BurnSpeedValue(12), 0);
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    EXPECT_STREQ(kBurnSpeedNames[0], "Max");
    EXPECT_STREQ(kBurnSpeedNames[11], "1x");
    EXPECT_STREQ(FileSystemValue(1), "ISOLEVEL1");
    EXPECT_STREQ(FileSystemValue(4), "UDF");
    EXPECT_STREQ(FileSystemValue(-1), "JOLIET");
    EXPECT_STREQ(kFileSystemNames[5], "UDF 201");
}

// Blanks around the digits are ignored, but anything else makes the whole text 0, so "12abc" is
// not 12 and a sign is refused. Leading zeros do not mean octal. A value above 4294967295 also
// gives 0 instead of wrapping, so a caller cannot tell a bad text from a real 0.
TEST(JobRequest, ReadUnsignedDecimal) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"", 0},           {"12", 12},
        {" 7 ", 7},        {"12abc", 0},
        {"-3", 0},         {"+3", 0},
        {"0x10", 0},       {"1 2", 0},
        {"007", 7},        {"4294967295", 4294967295u},
        {"4294967296", 0}, {"99999999999999999999", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ReadUnsignedDecimal(text), value) << text;
}

}  // namespace
}  // namespace varnix
