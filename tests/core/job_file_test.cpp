/*
 * Checks that a job saved to a file loads back the same, and that damaged or older files are
 * handled without harm to the job in memory. A current file is a fixed record of 1614 bytes
 * followed by the entries, each ended by a NUL; a legacy file is one larger record with 99 fixed
 * slots. Tests build records with NewJob or SampleLegacy, write them through SaveJobFileTo or
 * directly with Put, and compare raw bytes. FakeUi supplies the answers and keeps the messages for
 * checking.
 */
#include "job/job_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "fake_ui.h"
#include "temp_dir.h"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using platform::Answer;
using platform::Buttons;
using test::FakeUi;
using test::ReadFile;
using test::TempDir;

// Writes a file below dir (making its folders) and gives its path.
std::string Put(const TempDir& dir, const std::string& name, const std::string& content) {
    test::WriteFile(dir / name, content);
    return dir / name;
}

// Starting from ZeroJob gives the bytes no test sets a known value, which the raw comparisons
// need. The markers are four characters without a terminator, hence memcpy instead of SetField.
// Tests pass another client or server to see whose value survives a load.
JobDescription NewJob(const char* client = "PC7", const char* server = "\\\\SRV") {
    JobDescription job = ZeroJob();
    std::memcpy(job.LeadMarker, "    ", 4);
    std::memcpy(job.TrailMarker, "////", 4);
    SetField(job.JobID, "Job0");
    job.UseLabelText = 1;
    job.Importance = 4;
    job.Copies = 1;
    SetField(job.Server, server);
    SetField(job.ShareFolder, kShareFolder);
    SetField(job.ClientID, client);
    job.Options.DeleteFolder = 1;
    job.Options.ClientNotify = 1;
    return job;
}

// Gives the record exactly as it stands at the start of a job file, so one comparison covers every
// field at once.
std::string Raw(const JobDescription& job) {
    return std::string(reinterpret_cast<const char*>(&job), sizeof job);
}

// The common part of the message; where the loader knows more, the reason follows directly after
// it.
std::string Unreadable(const std::string& path) {
    return "Job file " + path + " is unreadable or has an invalid format";
}

// Google Test makes a new fixture for each test, so the folder starts empty and message counts
// start at zero.
class JobFileTest : public ::testing::Test {
  protected:
    TempDir dir;
    FakeUi ui;
};

TEST_F(JobFileTest, DataJobRoundTrip) {
    JobDescription job = NewJob();
    job.DataSizeLow = 123456;
    SetField(job.DataSizeText, "0.11 MB");
    // A pattern with no meaning to the code, there to show that the field is carried through
    // unchanged.
    job.Reserved = 0xA5A5A5A5;
    const Files files = {"C:\\a.txt", "D:\\dir"};
    const std::string path = dir / "job.qjb";

    ASSERT_TRUE(SaveJobFileTo(path, job, files, ui));
    // Saving also writes the number of entries back into the caller's job. The unary plus makes a
    // copy of the field: the record's 1614 bytes are no multiple of 4, so it is packed, and
    // EXPECT_EQ could not bind a reference to a member of it.
    EXPECT_EQ(+job.FileCount, 2);
    // The length is given because the text holds NULs: 8 characters and a NUL make 9, 6 and a NUL
    // make 7, together 16.
    EXPECT_EQ(ReadFile(path), Raw(job) + std::string("C:\\a.txt\0D:\\dir\0", 16));
    EXPECT_EQ(fs::file_size(path), 1614u + 9 + 7);

    // Starts with another client and server, so the comparison fails if either is kept instead of
    // being read from the file.
    JobDescription loaded = NewJob("HERE", "\\\\ELSEWHERE");
    Files loadedFiles;
    ASSERT_TRUE(LoadJobFile(path, loaded, loadedFiles, ui));
    EXPECT_EQ(Raw(loaded), Raw(job));
    EXPECT_EQ(loadedFiles, files);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(JobFileTest, JobsWithoutEntriesAreTheRecordAlone) {
    for (JobType type : {PrintOnly, Image}) {
        JobDescription job = NewJob();
        job.JobType = type;
        job.FileCount = 5;  // stale; the file holds what is there
        SetField(job.ImageFile, "/img/disc.iso");
        // The type is part of the name so that the second save does not meet the first file and
        // ask about overwriting.
        const std::string path = dir / ("t" + std::to_string(type) + ".qjb");
        ASSERT_TRUE(SaveJobFileTo(path, job, {}, ui));
        EXPECT_EQ(fs::file_size(path), 1614u) << type;
        EXPECT_EQ(+job.FileCount, 0);
    }
}

TEST_F(JobFileTest, SaveAsksForThePathWithTheJobName) {
    JobDescription job = NewJob();
    // One name is queued for two saves; the second finds the queue empty, which FakeUi answers as
    // a cancelled dialog.
    ui.fileNames.push_back(dir / "picked.qjb");
    EXPECT_TRUE(SaveJobFile(job, {"/a"}, ui));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].kind, "save");
    EXPECT_EQ(ui.dialogs[0].argument, "Job0.qjb");
    EXPECT_EQ(ui.dialogs[0].filter, "Varnix Jobs (*.qjb)|*.qjb");
    EXPECT_EQ(fs::file_size(dir / "picked.qjb"), 1614u + 3);

    // Cancelled: nothing asked, nothing written.
    EXPECT_FALSE(SaveJobFile(job, {"/a"}, ui));
    EXPECT_TRUE(ui.messages.empty());
    // The folder still holds just the file of the first save.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(JobFileTest, OverwriteLeavesExactlyTheNewContent) {
    const std::string path = dir / "job.qjb";
    JobDescription job = NewJob();
    // Longer than what replaces it, so old bytes left behind would show up in the content and size
    // checks below.
    ASSERT_TRUE(SaveJobFileTo(path, job, {"/one/long/entry", "/two", "/three"}, ui));

    ui.answers.push_back(Answer::Yes);
    ASSERT_TRUE(SaveJobFileTo(path, job, {"/x"}, ui));
    // The first save found no file and asked nothing; the one message is the question of the
    // second.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "The job file " + path + " already exists would you like to overwrite it?");
    EXPECT_EQ(ui.messages[0].caption, "Error");
    EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
    EXPECT_EQ(ReadFile(path), JobFileBytes(job, {"/x"}));
    EXPECT_EQ(fs::file_size(path), 1614u + 3);
}

TEST_F(JobFileTest, AnsweringNoKeepsTheFile) {
    const std::string path = Put(dir, "job.qjb", "old content");
    JobDescription job = NewJob();
    ui.answers.push_back(Answer::No);
    EXPECT_FALSE(SaveJobFileTo(path, job, {}, ui));
    EXPECT_EQ(ReadFile(path), "old content");
    // The question is the only message: answering No is a choice, not a failure to report.
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(JobFileTest, ReadOnlyFileIsNotReplaced) {
    const std::string path = Put(dir, "job.qjb", "old content");
    fs::permissions(path, fs::perms::owner_read);
    JobDescription job = NewJob();
    ui.answers.push_back(Answer::Yes);
    EXPECT_FALSE(SaveJobFileTo(path, job, {}, ui));
    // The question comes first, then the failure, since the user agreed to the overwrite before
    // writing was tried.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, "Unable to save job file " + path + ".");
    EXPECT_EQ(ui.messages[1].caption, "Error");
    EXPECT_EQ(ui.messages[1].buttons, Buttons::Ok);
    EXPECT_EQ(ReadFile(path), "old content");
}

// Only a file that is there is asked about; any other failure is told as it is.
TEST_F(JobFileTest, FolderThatCannotBeWrittenIsReportedWithItsReason) {
    JobDescription job = NewJob();
    const std::string missing = dir / "no/such/folder/job.qjb";
    EXPECT_FALSE(SaveJobFileTo(missing, job, {}, ui));
    EXPECT_EQ(ui.Texts(),
              std::vector<std::string>{"Unable to save job file " + missing + ": the folder " +
                                       (dir / "no/such/folder") + " does not exist."});
    EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
    EXPECT_FALSE(fs::exists(missing));

    // Put returns the path of a plain file, so the longer path leads through something that is no
    // folder. The system's own reason is then given, as the folder message would not fit.
    const std::string inFile = Put(dir, "plain", "x") + "/job.qjb";
    EXPECT_FALSE(SaveJobFileTo(inFile, job, {}, ui));
    EXPECT_EQ(ui.Texts().back(), "Unable to save job file " + inFile + " (Not a directory).");
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(JobFileTest, CountsAreCorrectedOnLoad) {
    struct Case {
        std::int32_t copies, importance, loadedCopies, loadedImportance;
    };
    // Copies are valid from 1 to 10000 and become 1 outside that; importance is valid from 0 to 9
    // and becomes 4. So 10001 and 10 are both replaced, while 10000 and 9 are kept, as are 1 and
    // 0.
    const Case cases[] = {
        {0, 12, 1, 4}, {-5, -3, 1, 4}, {10001, 10, 1, 4}, {10000, 9, 10000, 9}, {1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        JobDescription job = NewJob();
        job.Copies = c.copies;
        job.Importance = c.importance;
        const std::string path = dir / "counts.qjb";
        // Written directly, so the bad values reach the file as they are and rewriting it in each
        // round raises no question.
        Put(dir, "counts.qjb", JobFileBytes(job, {}));
        JobDescription loaded = NewJob();
        Files files;
        ASSERT_TRUE(LoadJobFile(path, loaded, files, ui));
        EXPECT_EQ(+loaded.Copies, c.loadedCopies) << c.copies;
        EXPECT_EQ(+loaded.Importance, c.loadedImportance) << c.importance;
    }
}

TEST_F(JobFileTest, JobFromAnotherComputerKeepsItsClientAndServer) {
    JobDescription theirs = NewJob("OTHERPC", "\\\\FARSRV");
    const std::string path = dir / "theirs.qjb";
    ASSERT_TRUE(SaveJobFileTo(path, theirs, {"/data"}, ui));
    JobDescription mine = NewJob("PC7", "\\\\SRV");
    Files files;
    ASSERT_TRUE(LoadJobFile(path, mine, files, ui));
    // A current record brings its own server along, unlike a legacy one, which takes that of the
    // job it is loaded into.
    EXPECT_EQ(GetField(mine.ClientID), "OTHERPC");
    EXPECT_EQ(GetField(mine.Server), "\\\\FARSRV");
}

TEST_F(JobFileTest, LongEntriesAndUnterminatedFieldsDoNotOverrun) {
    JobDescription job = NewJob();
    // Fills the field to its last byte, leaving no terminator; the reader has to stop at 99
    // characters here and at 31 for the client, and not run on into the next field.
    std::memset(job.JobID, 'J', sizeof job.JobID);
    std::memset(job.ClientID, 'C', sizeof job.ClientID);
    // Far beyond the 260 bytes of a legacy slot, since entries in the current format have no fixed
    // size.
    const std::string longEntry(5000, 'e');
    const std::string path = Put(dir, "long.qjb", JobFileBytes(job, {longEntry}));

    JobDescription loaded = NewJob();
    Files files;
    ASSERT_TRUE(LoadJobFile(path, loaded, files, ui));
    EXPECT_EQ(files, Files{longEntry});
    EXPECT_EQ(GetField(loaded.JobID), std::string(99, 'J'));
    EXPECT_EQ(GetField(loaded.ClientID), std::string(31, 'C'));
}

// A legacy record: no markers, 99 fixed slots, no entries after it.
class LegacyRecord {
  public:
    // All zero at first, so unused slots are empty and a text shorter than its field is already
    // terminated.
    std::string bytes = std::string(kLegacyRecordSize, '\0');

    // Copied bytewise because some numbers lie at offsets that are no multiple of 4, such as
    // 26142.
    void Int(std::size_t offset, std::int32_t value) { std::memcpy(&bytes[offset], &value, 4); }
    // Adds no terminator, so a text as long as its field touches the next one; the tests of
    // cutting rely on that.
    void Text(std::size_t offset, const std::string& text) {
        std::memcpy(&bytes[offset], text.data(), text.size());
    }
};

LegacyRecord SampleLegacy() {
    // The slots start at 104 and take 260 bytes each, so 99 of them end at 104 + 25740 = 25844,
    // where the size begins. Three slots are filled but the count at 26142 is 2, so the third must
    // not turn up as an entry.
    LegacyRecord r;
    r.Int(0, Audio);
    r.Text(4, "Old Job");
    r.Text(104, "C:\\music\\one.wav");
    r.Text(104 + 260, "C:\\music\\two.wav");
    r.Text(104 + 2 * 260, "C:\\music\\not-counted.wav");
    // Low half of the size, with the high half after it: 4294967296 + 700000 bytes are 4096.667
    // MB, which the text gives as 4096.66, cut and not rounded.
    r.Int(25844, 700000);
    r.Int(25848, 1);
    r.Text(25852, "4096.66 MB");
    r.Text(25882, "C:\\img\\disc.iso");
    r.Int(26142, 2);
    r.Text(26146, "Label text");
    r.Text(26402, "C:\\labels\\merge.txt");
    r.Text(26662, "C:\\labels\\cd.std");
    r.Int(26922, 0);
    r.Int(26926, 1);
    r.Int(26930, 2);
    r.Int(26934, 25);
    r.Text(26938, "\\\\LEGACYSRV");
    r.Text(26970, "\\OldShare\\");
    r.Text(27230, "OLDPC");
    r.Text(27262, "MYDISC");
    // Twelve different values, 100 to 111, so that two options swapped in the conversion would be
    // noticed.
    for (int i = 0; i < 12; ++i) r.Int(27294 + 4 * i, 100 + i);
    return r;
}

TEST_F(JobFileTest, LegacyRecordLoadsWithTheCurrentServer) {
    const std::string path = Put(dir, "old.qjb", SampleLegacy().bytes);
    JobDescription job = NewJob();
    // The legacy record has no such field, so the value already in the job has to stay.
    job.Reserved = 77;
    // An entry from before the load must be replaced, not added to.
    Files files = {"/left over"};
    ASSERT_TRUE(LoadJobFile(path, job, files, ui));

    EXPECT_EQ(std::string(job.LeadMarker, 4), "    ");
    EXPECT_EQ(std::string(job.TrailMarker, 4), "////");
    EXPECT_EQ(+job.JobType, Audio);
    EXPECT_EQ(GetField(job.JobID), "Old Job");
    EXPECT_EQ(+job.DataSizeLow, 700000u);
    EXPECT_EQ(+job.DataSizeHigh, 1u);
    EXPECT_EQ(GetField(job.DataSizeText), "4096.66 MB");
    EXPECT_EQ(GetField(job.ImageFile), "C:\\img\\disc.iso");
    EXPECT_EQ(+job.FileCount, 2);
    EXPECT_EQ(GetField(job.LabelText), "Label text");
    EXPECT_EQ(GetField(job.MergeFile), "C:\\labels\\merge.txt");
    EXPECT_EQ(GetField(job.PrintLabel), "C:\\labels\\cd.std");
    EXPECT_EQ(+job.UseLabelText, 0);
    EXPECT_EQ(+job.PrintEnabled, 1);
    EXPECT_EQ(+job.Importance, 2);
    EXPECT_EQ(+job.Copies, 25);
    // Server and share folder are those the job had before loading, not the ones in the record,
    // while the client ID below does come from the record.
    EXPECT_EQ(GetField(job.Server), "\\\\SRV");
    EXPECT_EQ(GetField(job.ShareFolder), kShareFolder);
    EXPECT_EQ(+job.Reserved, 77u);
    EXPECT_EQ(GetField(job.ClientID), "OLDPC");
    EXPECT_EQ(GetField(job.Options.VolumeName), "MYDISC");
    const JobOptions& o = job.Options;
    // Listed in the order the legacy record stores them, so index i must hold 100 + i: BurnSpeed
    // 100, FileSystem 109, UseMergeFile 111.
    const std::int32_t options[] = {o.BurnSpeed,      o.DVD,        o.CloseDisc,    o.DeleteFolder,
                                    o.RejectNotBlank, o.VerifyDisc, o.SetNow,       o.Mode2,
                                    o.SessionAtOnce,  o.FileSystem, o.ClientNotify, o.UseMergeFile};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(options[i], 100 + i) << i;
    EXPECT_EQ(files, (Files{"C:\\music\\one.wav", "C:\\music\\two.wav"}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(JobFileTest, LegacyTextsAreCutToFit) {
    LegacyRecord r = SampleLegacy();
    // Fills all 100 bytes from 4 to 103, and slot one follows at once. Cutting to 99 leaves room
    // for the terminator in the job.
    r.Text(4, std::string(100, 'J'));
    r.Text(104, std::string(260, 's'));  // runs into the next slot's first byte, a NUL
    // Now no NUL separates the first slot from the second, nor the second from the third, so each
    // entry has to end at its own 260 bytes. Nothing is cut here, as entries are strings without a
    // fixed size.
    r.Text(104 + 260, std::string(260, 't'));
    r.Text(27230, std::string(32, 'C'));
    r.Int(26934, 0);
    JobDescription job = NewJob();
    Files files;
    ASSERT_TRUE(
        ConvertLegacyJobRecord(reinterpret_cast<const unsigned char*>(r.bytes.data()), job, files));
    EXPECT_EQ(GetField(job.JobID), std::string(99, 'J'));
    EXPECT_EQ(GetField(job.ClientID), std::string(31, 'C'));
    EXPECT_EQ(files, (Files{std::string(260, 's'), std::string(260, 't')}));
    EXPECT_EQ(+job.Copies, 0);  // corrected by loading, not by the conversion
}

TEST_F(JobFileTest, ConversionRefusesABadCount) {
    // There are 99 slots, so 100 is the first count too many. INT_MAX times the slot size would
    // overflow an int, so the count has to be checked before it is used.
    for (std::int32_t count : {-1, 100, INT_MAX}) {
        LegacyRecord r = SampleLegacy();
        r.Int(26142, count);
        JobDescription job = NewJob();
        const std::string before = Raw(job);
        Files files = {"kept"};
        EXPECT_FALSE(ConvertLegacyJobRecord(reinterpret_cast<const unsigned char*>(r.bytes.data()),
                                            job, files))
            << count;
        // A refusal leaves both outputs as they were, so the count must be judged before the first
        // field is written.
        EXPECT_EQ(Raw(job), before);
        EXPECT_EQ(files, Files{"kept"});
    }
}

TEST_F(JobFileTest, BrokenFilesChangeNothing) {
    JobDescription sample = NewJob();
    const std::string record = Raw(sample);
    // Makes a record whose count need not agree with the bytes that follow it.
    auto withCount = [&](std::int32_t count, const std::string& tail) {
        JobDescription j = sample;
        j.FileCount = count;
        return Raw(j) + tail;
    };
    auto legacyWithCount = [](std::int32_t count) {
        LegacyRecord r = SampleLegacy();
        r.Int(26142, count);
        return r.bytes;
    };
    struct Case {
        const char* name;
        std::function<std::string()> bytes;  // nullopt-like: empty function means no file
        std::string why = {};                // what the message adds, when it says more
    };
    // An entry that is not empty takes at least 2 bytes, its NUL included, so 1000000 bytes hold
    // at most 500000. A count of 1000000 is refused up front, while 500000 passes and fails at
    // entry 1. For the single empty entry, 6 bytes allow 3, so the count passes and entry 2 is
    // named before the missing end of the last one matters.
    const Case cases[] = {
        {"empty", [] { return std::string(); }},
        {"a few bytes", [] { return std::string(100, ' '); }},
        {"record cut short", [&] { return record.substr(0, 1613); }},
        {"legacy cut short", [] { return SampleLegacy().bytes.substr(0, kLegacyRecordSize - 1); }},
        {"negative count", [&] { return withCount(-1, ""); }},
        {"fewer entries than counted", [&] { return withCount(3, std::string("/a\0/b\0", 6)); }},
        {"entry without its end", [&] { return withCount(2, std::string("/a\0/b", 5)); }},
        {"huge count", [&] { return withCount(INT_MAX, std::string("/a\0", 3)); },
         ": it counts 2147483647 entries, more than its 3 bytes after the record can hold"},
        {"an empty entry", [&] { return withCount(3, std::string("/a\0\0/b\0", 6)); },
         ": entry 2 of 3 is empty"},
        // Each would be a string of its own: gigabytes for a file of some megabytes.
        {"a million empty entries", [&] { return withCount(1000000, std::string(1000000, '\0')); },
         ": it counts 1000000 entries, more than its 1000000 bytes after the record can hold"},
        {"empty entries among others",
         [&] { return withCount(500000, std::string(1000000, '\0')); },
         ": entry 1 of 500000 is empty"},
        {"legacy count above 99", [&] { return legacyWithCount(100); }},
        {"negative legacy count", [&] { return legacyWithCount(-1); }},
    };
    for (const Case& c : cases) {
        const std::string path = Put(dir, "broken.qjb", c.bytes());
        JobDescription job = NewJob("MINE");
        const std::string before = Raw(job);
        // A marker entry: a failed load must neither clear the list nor add to it.
        Files files = {"/kept"};
        // A fresh user for each case, so that exactly one message can be asked for.
        FakeUi caseUi;
        EXPECT_FALSE(LoadJobFile(path, job, files, caseUi)) << c.name;
        EXPECT_EQ(Raw(job), before) << c.name;
        EXPECT_EQ(files, Files{"/kept"}) << c.name;
        ASSERT_EQ(caseUi.messages.size(), 1u) << c.name;
        EXPECT_EQ(caseUi.messages[0].text, Unreadable(path) + c.why) << c.name;
        EXPECT_EQ(caseUi.messages[0].caption, "Error");
        EXPECT_EQ(caseUi.messages[0].buttons, Buttons::Ok);
    }

    // A folder and a missing file get the plain message too, without a reason.
    for (const std::string& path : {dir.path(), dir / "missing.qjb"}) {
        JobDescription job = NewJob();
        const std::string before = Raw(job);
        Files files;
        FakeUi caseUi;
        EXPECT_FALSE(LoadJobFile(path, job, files, caseUi)) << path;
        EXPECT_EQ(Raw(job), before);
        EXPECT_EQ(caseUi.Texts(), std::vector<std::string>{Unreadable(path)});
    }
}

TEST_F(JobFileTest, ManyEntriesAcrossReadBlocksLoadWhole) {
    // Entries of every length up to past a read block, cut at every place.
    Files many;
    // Names run from 1 to 97 letters, and the letter changes with i: entry 0 is /d/a and entry 98
    // is /d/uu. Pieces lost or joined wrongly at a block's edge would therefore show.
    for (int i = 0; i < 3000; ++i) many.push_back("/d/" + std::string(i % 97 + 1, 'a' + i % 26));
    many.push_back("/long/" + std::string(200000, 'x'));
    // Follows the long entry to show that reading goes on at the right place after it.
    many.push_back("/last");
    JobDescription job = NewJob();
    const std::string path = Put(dir, "many.qjb", JobFileBytes(job, many));
    JobDescription loaded = NewJob();
    Files files;
    ASSERT_TRUE(LoadJobFile(path, loaded, files, ui));
    EXPECT_EQ(files, many);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(JobFileTest, ExtraBytesAfterTheEntriesAreIgnored) {
    JobDescription job = NewJob();
    job.JobType = Audio;
    // The record counts one entry, so the 7 bytes of a second one after it lie beyond the count
    // and must not be loaded.
    const std::string path =
        Put(dir, "extra.qjb", JobFileBytes(job, {"/a.wav"}) + std::string("/b.wav\0", 7));
    JobDescription loaded = NewJob();
    Files files;
    ASSERT_TRUE(LoadJobFile(path, loaded, files, ui));
    EXPECT_EQ(files, Files{"/a.wav"});
}

}  // namespace
}  // namespace varnix
