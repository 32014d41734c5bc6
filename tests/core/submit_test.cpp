/*
 * Checks the submission of a job from the first refusal to the placed request: files are copied
 * into a job folder in the server's share, and the request that names them is placed after them.
 * The fixture builds a share, a data folder with sample labels and some source files below one
 * temporary folder, and environment variables point the code there. A fake user interface supplies
 * prepared answers and records each message, so most tests compare the return value, the messages
 * and the resulting tree of the share. Copy observers, stepping clocks and file faults change the
 * share in the middle of a submission. Table-driven tests restore the fixture between cases,
 * because the job, the context and the files carry over.
 */
#include "submit/submit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>

#include "fake_clock.h"
#include "fake_ui.h"
#include "job/request.h"
#include "platform/profile.h"
#include "platform/system.h"
#include "temp_dir.h"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using platform::Answer;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class NoSleep : public platform::Clock {
  public:
    void SleepMs(int) override {}
};

// Every file and folder below root, as relative paths.
std::set<std::string> Tree(const std::string& root) {
    // A missing root gives an empty set, because errors go into the error code instead of being
    // thrown. Tests that delete the whole share rely on this.
    std::set<std::string> entries;
    std::error_code error;
    // An error ends the walk early and keeps what was found so far. Folders get a trailing slash,
    // so a file and a folder of the same name cannot be mistaken for each other.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error))
        entries.insert(fs::relative(it->path(), root).string() + (it->is_directory() ? "/" : ""));
    return entries;
}

// A network root with the share of \\SRV, this computer called PC7, a data
// folder with the sample label files, and a few local files to send.
class SubmitTest : public ::testing::Test {
  protected:
    // Must stay ahead of the members below, whose initialisers build their paths from it.
    TempDir dir;
    test::ScopedEnv rootEnv{"VARNIX_NETWORK_ROOT", dir / "net"};
    test::ScopedEnv registryEnv{"VARNIX_REGISTRY", dir / "registry.ini"};
    // Temporary requests are made here, so a test can look into this one folder to see whether
    // they were removed, or delete it to make their creation fail.
    test::ScopedEnv tmpEnv{"TMPDIR", dir / "tmp"};
    // The local view of the share that the code under test knows as \\SRV\VarnixJobsNW.
    std::string share = dir / "net/SRV/VarnixJobsNW";
    test::FakeUi ui;
    // PC7 is not the server's name, so by default a job counts as sent from another computer and
    // its files are copied. Messages shown through ctx are read back from ui.
    SubmitContext ctx{ui, "\\\\SRV\\VarnixJobsNW\\Status\\QZSTATUS.TXT", "PC7", nullptr};
    JobDescription job = ZeroJob();
    Files files;
    // Copies, importance and job name as typed text. They replace the values in the job when it is
    // submitted.
    SubmitEdits edits{"1", "4", "Job0"};

    // Also called by tests between their cases. It rewrites the files and the job fields listed
    // here but removes nothing from the share, and it leaves other job fields, the edits, the
    // context and the prepared answers as the last case set them.
    void SetUp() override {
        fs::create_directories(share + "/Status");
        fs::create_directories(dir / "tmp");
        // A status with SystemStatus counts as a proper reading and as an online server, so tests
        // that care about neither are not disturbed by them.
        WriteFile(share + "/Status/QZSTATUS.TXT", "[System]\r\nSystemStatus=Idle\r\n");
        // The key file is how the code finds the sample label files: DataPath leads to the data
        // folder filled below.
        WriteFile(dir / "registry.ini",
                  "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=" + dir.path() +
                      "/data/\r\n");
        WriteFile(dir / "data/VarnixSample.std", "design");
        WriteFile(dir / "data/VarnixSample.txt", "sample merge");
        WriteFile(dir / "src/a.txt", "aaaa");
        WriteFile(dir / "src/dir/b.txt", "bb");
        WriteFile(dir / "src/c.wav", "c");
        WriteFile(dir / "label.prn", "printer");

        // Copies exactly four bytes and no terminating zero.
        std::memcpy(job.LeadMarker, "    ", 4);
        std::memcpy(job.TrailMarker, "////", 4);
        SetField(job.Server, "\\\\SRV");
        SetField(job.ShareFolder, kShareFolder);
        SetField(job.ClientID, "PC7");
        job.Options.DeleteFolder = 1;
        job.Options.ClientNotify = 1;
        job.UseLabelText = 1;
        job.Importance = 4;
        job.Copies = 1;
        // One plain file and one folder, so that the ordinary data job covers both kinds of entry.
        files = {dir / "src/a.txt", dir / "src/dir"};
    }

    // The share, the files and the user as a new test finds them.
    void Afresh() {
        // The share goes first, since SetUp would leave earlier job folders, requests and claims
        // in it. Changed job fields beyond those SetUp writes still have to be reset by the
        // caller.
        fs::remove_all(share);
        SetUp();
        ui.messages.clear();
    }
    // The key is the client and the job name joined by an underscore, which also names the job
    // folder.
    std::string Request(const std::string& key = "PC7_Job0") {
        return ReadFile(share + "/" + key + ".jrq");
    }
    std::set<std::string> ShareTree() {
        std::set<std::string> tree = Tree(share);
        // Drops the two entries the fixture itself makes, so that an untouched share compares as
        // an empty set.
        tree.erase("Status/");
        tree.erase("Status/QZSTATUS.TXT");
        return tree;
    }
};

TEST_F(SubmitTest, DataJobFromAnotherComputerIsCopiedAndTheRequestPlacedLast) {
    // UseLabelText is already 1 from SetUp, so the label is typed text: the sample design is
    // copied and the text takes the place of the sample merge file's content.
    job.PrintEnabled = 1;
    SetField(job.LabelText, "My label");
    ASSERT_TRUE(SubmitJob(job, files, edits, ctx));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ShareTree(),
              (std::set<std::string>{
                  "PC7_Job0.jrq", "PC7_Job0/", "PC7_Job0/Data/", "PC7_Job0/Data/a.txt",
                  "PC7_Job0/Data/dir/", "PC7_Job0/Data/dir/b.txt", "PC7_Job0/Print/",
                  "PC7_Job0/Print/VarnixSample.std", "PC7_Job0/Print/VarnixSample.txt"}));
    EXPECT_EQ(ReadFile(share + "/PC7_Job0/Print/VarnixSample.txt"), "My label");
    EXPECT_EQ(ReadFile(share + "/PC7_Job0/Print/VarnixSample.std"), "design");
    // The request names the copies by UNC paths, as the server sees them, and gives the Data
    // folder as a whole rather than its single files.
    EXPECT_EQ(Request(),
              "DeleteFiles=YES\r\nBurnSpeed=0\r\nDataImageType=JOLIET\r\nClientSW=VarnixClient\r\n"
              "ClientID=PC7\r\nJobID=Job0\r\nImportance=4\r\nCopies=1\r\nNotifyClient=Message\r\n"
              "PrintLabel=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Print\\VarnixSample.std\r\n"
              "Data=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Data\r\n");
    EXPECT_TRUE(Tree(dir / "tmp").empty()) << "the temporary request is removed";
}

TEST_F(SubmitTest, OnTheServerItselfOnlyTheRequestIsPlaced) {
    // The name equals the server's without its backslashes, so the files are already within the
    // server's reach. They stay where they are and the request names their local paths.
    ctx.computerName = "SRV";
    job.PrintEnabled = 1;
    job.UseLabelText = 0;
    SetField(job.PrintLabel, dir / "label.prn");
    files.push_back(dir / "src/c.wav");
    ASSERT_TRUE(SubmitJob(job, files, edits, ctx));
    EXPECT_EQ(ShareTree(), (std::set<std::string>{"PC7_Job0.jrq"}));
    const std::string request = Request();
    // Without a common Data folder each entry needs a line of its own. The leading line break in
    // the search text makes sure a whole line is matched and not the tail of another.
    for (const std::string& entry : files)
        EXPECT_NE(request.find("\r\nData=" + entry + "\r\n"), std::string::npos) << entry;
    // The slash binds more tightly than the plus signs, so the path is joined first and then set
    // between the key and the line end.
    EXPECT_NE(request.find("\r\nPrintLabel=" + dir / "label.prn" + "\r\n"), std::string::npos);
}

TEST_F(SubmitTest, ServerNameInAnotherCaseIsAnotherComputer) {
    // Job names match in any case, but the test for "this is the server" does not: srv is taken
    // for another computer and the data is copied.
    ctx.computerName = "srv";
    ASSERT_TRUE(SubmitJob(job, files, edits, ctx));
    EXPECT_TRUE(fs::exists(share + "/PC7_Job0/Data/a.txt"));
    EXPECT_NE(Request().find("Data=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Data\r\n"), std::string::npos);
}

TEST_F(SubmitTest, PlacementByCase) {
    struct Case {
        const char* name;
        const char* computer;
        std::int32_t type;
        bool print, labelText;
        std::set<std::string> tree;
    };
    // The second case shows that working on the server does not always mean an empty share: the
    // label files are made from the typed text, so they need a Print folder even though the data
    // stays in place.
    const Case cases[] = {
        {"print only from another computer",
         "PC7",
         PrintOnly,
         true,
         false,
         {"PC7_Job0.jrq", "PC7_Job0/", "PC7_Job0/Print/", "PC7_Job0/Print/label.prn"}},
        {"typed label on the server itself",
         "SRV",
         Data,
         true,
         true,
         {"PC7_Job0.jrq", "PC7_Job0/", "PC7_Job0/Print/", "PC7_Job0/Print/VarnixSample.std",
          "PC7_Job0/Print/VarnixSample.txt"}},
        {"audio from another computer",
         "PC7",
         Audio,
         false,
         false,
         {"PC7_Job0.jrq", "PC7_Job0/", "PC7_Job0/Data/", "PC7_Job0/Data/c.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the next case would meet the last one's folder and waiting request, and be
        // asked about the one or refused for the other.
        fs::remove_all(share + "/PC7_Job0");
        fs::remove(share + "/PC7_Job0.jrq");
        ctx.computerName = c.computer;
        job.JobType = c.type;
        job.PrintEnabled = c.print;
        job.UseLabelText = c.labelText;
        SetField(job.PrintLabel, dir / "label.prn");
        const Files list = c.type == Audio ? Files{dir / "src/c.wav"} : files;
        ASSERT_TRUE(SubmitJob(job, list, edits, ctx));
        EXPECT_EQ(ShareTree(), c.tree);
        // The submission has written the edits into job by now, so the request text can be rebuilt
        // from it. The last argument says whether the job came from the server itself.
        EXPECT_EQ(Request(), RequestText(job, list, std::string(c.computer) == "SRV"));
    }
}

TEST_F(SubmitTest, ImageIsCopiedWithUpToTenParts) {
    job.JobType = Image;
    SetField(job.ImageFile, dir / "img/disc.gi");
    WriteFile(dir / "img/disc.gi", "image");
    // Two near misses, one with another stem and one with another extension, must not be counted
    // as parts of disc.gi.
    WriteFile(dir / "img/other (1).gi", "not a part");
    WriteFile(dir / "img/disc (1).txt", "not a part");
    for (int i = 1; i <= 10; ++i) WriteFile(dir / ("img/disc (" + std::to_string(i) + ").GI"), "p");
    ASSERT_TRUE(SubmitJob(job, {}, edits, ctx));
    // The image and its ten parts make 11 files. The parts end in .GI, so the extension matches in
    // any case.
    EXPECT_EQ(Tree(share + "/PC7_Job0/Data").size(), 11u);
    EXPECT_NE(Request().find("ImageFile=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Data\\disc.gi\r\n"),
              std::string::npos);

    // The form with an underscore counts as a part as well, which makes eleven parts and passes
    // the limit of ten.
    WriteFile(dir / "img/disc_(11).gi", "p");
    // A new name is needed because the folder and the request of Job0 are still in the share.
    edits.jobName = "Job1";
    EXPECT_FALSE(SubmitJob(job, {}, edits, ctx));
    EXPECT_EQ(ui.Texts().back(),
              "Exceeded Max DVD files for one job.  The job will not be submitted.");
    EXPECT_FALSE(fs::exists(share + "/PC7_Job1")) << "a job without its request is of no use";
    EXPECT_FALSE(fs::exists(share + "/PC7_Job1.jrq"));
}

// Records hold the server's code page (a job file saved on Windows, or one made
// here): the copies are made from the local UTF-8 names, the request keeps the
// code page.
TEST_F(SubmitTest, TextsInTheCodePageNameTheLocalFiles) {
    // The files on disk have UTF-8 names: C3 A9 is the accented e and E2 82 AC the euro sign. The
    // job below names them by the single bytes E9 and 80 of the Windows code page.
    WriteFile(dir / "src/Lied \xc3\xa9.wav", "song");
    WriteFile(dir / "Etikett \xe2\x82\xac.prn", "printer");
    job.JobType = Audio;
    job.PrintEnabled = 1;
    job.UseLabelText = 0;
    SetField(job.PrintLabel, dir / "Etikett \x80.prn");
    edits.jobName = "Caf\xe9";
    ASSERT_TRUE(SubmitJob(job, {dir / "src/Lied \xe9.wav"}, edits, ctx)) << ui.Texts().back();
    const std::string folder = "PC7_Caf\xc3\xa9/";
    // Names in the share are local file names and so are UTF-8 again, including the job folder and
    // the request itself.
    EXPECT_EQ(ShareTree(),
              (std::set<std::string>{"PC7_Caf\xc3\xa9.jrq", folder, folder + "Data/",
                                     folder + "Data/Lied \xc3\xa9.wav", folder + "Print/",
                                     folder + "Print/Etikett \xe2\x82\xac.prn"}));
    const std::string request = Request("PC7_Caf\xc3\xa9");
    // Inside the request the same names must keep their code page bytes, since the server reads
    // them that way.
    for (const char* line :
         {"\r\nJobID=Caf\xe9\r\n",
          "\r\nPrintLabel=\\\\SRV\\VarnixJobsNW\\PC7_Caf\xe9\\Print\\Etikett \x80.prn\r\n",
          "\r\nAudioFile=\\\\SRV\\VarnixJobsNW\\PC7_Caf\xe9\\Data\\Lied \xe9.wav\r\n"})
        EXPECT_NE(request.find(line), std::string::npos) << line;
}

TEST_F(SubmitTest, ExistingJobFolderAsksBeforeOverwriting) {
    // A job folder with neither a claim nor a request beside it, so nothing but the folder stands
    // in the way.
    WriteFile(share + "/PC7_Job0/Data/old.txt", "old");
    ui.answers = {Answer::Cancel};
    EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
    ASSERT_EQ(ui.messages.size(), 1u) << "Cancel adds no message";
    EXPECT_EQ(ui.messages[0].caption, "Warning");
    EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::OkCancel);
    EXPECT_EQ(ui.messages[0].text,
              "That job Directory already exists.\nClick OK to overwrite the existing data and "
              "continue\nor click Cancel to rename your job and try again.");
    // Cancel leaves the old folder as it was, and no claim file stays behind either.
    EXPECT_EQ(ShareTree(),
              (std::set<std::string>{"PC7_Job0/", "PC7_Job0/Data/", "PC7_Job0/Data/old.txt"}));

    ui.answers = {Answer::Ok};
    EXPECT_TRUE(SubmitJob(job, files, edits, ctx));
    // OK replaces the folder instead of merging into it, so files of the earlier job cannot end up
    // in the new one.
    EXPECT_FALSE(fs::exists(share + "/PC7_Job0/Data/old.txt"));
    EXPECT_TRUE(fs::exists(share + "/PC7_Job0/Data/a.txt"));
}

TEST_F(SubmitTest, EditsGoIntoTheJobBeforeAnyTest) {
    // Neither an empty text nor a letter is refused: both become 0 and replace the 1 and 4 that
    // SetUp put into the job.
    edits = {"", "x", "Job9"};
    ASSERT_TRUE(SubmitJob(job, files, edits, ctx));
    // The unary plus passes a promoted copy of the value to the macro instead of the field itself.
    EXPECT_EQ(+job.Copies, 0);
    EXPECT_EQ(+job.Importance, 0);
    EXPECT_EQ(GetField(job.JobID), "Job9");
    EXPECT_NE(Request("PC7_Job9").find("Importance=0\r\nCopies=0\r\n"), std::string::npos);
}

TEST_F(SubmitTest, AJobTheServerListsIsRefused) {
    // The name is listed in lower case and among the completed jobs, and still counts as taken.
    WriteFile(share + "/Status/QZSTATUS.TXT", "[CompletedJobs]\r\nJob0=pc7_job0\r\n");
    EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                              "Another job of the same ID (PC7_Job0) already exists, please change "
                              "your JobName and try again."}));
    EXPECT_TRUE(ShareTree().empty());
}

// A status file too big to read must not let a listed name through, nor pass
// for an offline server: the submission stops with one message naming the size.
TEST_F(SubmitTest, AStatusFileTooBigToReadStopsTheSubmission) {
    const std::string status = share + "/Status/QZSTATUS.TXT";
    // One byte above the limit, 268435456 + 1, is the smallest size that is refused. Rounded to
    // one decimal it still reads 256.0 MiB.
    ASSERT_EQ(::truncate(status.c_str(), static_cast<off_t>(platform::kMaxProfileBytes) + 1), 0);
    const std::string expected =
        "The status file \\\\SRV\\VarnixJobsNW\\Status\\QZSTATUS.TXT "
        "is 268435457 bytes (256.0 MiB), too big to read: at most 256 "
        "MiB is read.";
    EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{expected});
    ui.messages.clear();
    // The offline question has not been asked yet, so it could appear here. Receiving the size
    // message instead shows that an unreadable status is not treated as an offline server.
    bool offlineAsked = false;
    test::CountingClock clock;
    EXPECT_EQ(RunSubmitFlow(job, files, edits, ctx, offlineAsked, clock),
              SubmitOutcome::NotSubmitted);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{expected});
    EXPECT_TRUE(ShareTree().empty());
}

TEST_F(SubmitTest, AFailedCopyIsReportedAndLeavesNothingInTheShare) {
    const std::string notSubmitted = "\nThe job will not be submitted.";
    struct Case {
        const char* name;
        // Spoils one thing after the fixture has been restored, so each message can be traced to a
        // single cause.
        std::function<void()> arrange;
        std::string message;
    };
    // The lambdas capture by reference and act on the fixture when they are called, whereas the
    // messages are put together here, before the first case runs.
    const Case cases[] = {
        {"a data entry", [&] { files.push_back(dir / "src/missing.txt"); },
         "Failed to copy " + dir / "src/missing.txt" +
             " to the server: No such file or directory." + notSubmitted},
        {"the print file",
         [&] {
             job.UseLabelText = 0;
             SetField(job.PrintLabel, dir / "missing.prn");
         },
         "Failed to copy " + dir / "missing.prn" + " to the server." + notSubmitted},
        {"the merge file",
         [&] {
             job.UseLabelText = 0;
             SetField(job.PrintLabel, dir / "label.prn");
             SetField(job.MergeFile, dir / "missing.txt");
         },
         "Failed to copy " + dir / "missing.txt" + " to the server." + notSubmitted},
        {"the sample design", [&] { fs::remove(dir / "data/VarnixSample.std"); },
         "Failed to copy " + dir / "data/VarnixSample.std" + " to the server." + notSubmitted},
        {"the sample merge file", [&] { fs::remove(dir / "data/VarnixSample.txt"); },
         "Failed to copy " + dir / "data/VarnixSample.txt" + " to the server." + notSubmitted},
        // Found before the data is copied, naming where it was to be made.
        {"the temporary request", [&] { fs::remove_all(dir / "tmp"); },
         "Error Creating JRQ File: " + dir / "tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings back the list of files, the samples and the tmp folder that a case may have
        // removed, and sets UseLabelText to 1 again. The missing names in PrintLabel and MergeFile
        // remain, which does no harm because the later cases print typed text and do not use them.
        SetUp();
        ui.messages.clear();
        job.PrintEnabled = 1;
        c.arrange();
        EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(ShareTree().empty());
    }
}

TEST_F(SubmitTest, WithoutAKeyFileTheSamplesComeFromTheDataFolders) {
    fs::remove(dir / "registry.ini");
    // A list of folders separated by a colon. The first one does not exist, so the search has to
    // go on to the second, where the samples lie in a varnix folder.
    test::ScopedEnv dataDirs("XDG_DATA_DIRS", dir / "local" + ":" + dir / "share");
    WriteFile(dir / "share/varnix/VarnixSample.std", "packaged design");
    WriteFile(dir / "share/varnix/VarnixSample.txt", "packaged merge");
    job.PrintEnabled = 1;
    SetField(job.LabelText, "Backup 2026");
    EXPECT_TRUE(SubmitJob(job, files, edits, ctx)) << ::testing::PrintToString(ui.Texts());
    EXPECT_EQ(ReadFile(share + "/PC7_Job0/Print/VarnixSample.std"), "packaged design");
    // The packaged merge file supplies the name alone; its content is replaced by the typed label,
    // as with samples from the data folder.
    EXPECT_EQ(ReadFile(share + "/PC7_Job0/Print/VarnixSample.txt"), "Backup 2026");
}

TEST_F(SubmitTest, AMissingSampleSaysWhereItWasLookedFor) {
    // Names a folder within the test's own tree, so label samples installed on the machine that
    // runs the test cannot be found by chance.
    test::ScopedEnv dataDirs("XDG_DATA_DIRS", dir / "share");
    job.PrintEnabled = 1;
    const std::string key = dir / "registry.ini";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;
    };
    // The order of the lookup shows in the messages: the design is looked for before the merge
    // file, and an existing key file without DataPath is reported as such, not as a missing key
    // file.
    const std::vector<Case> cases = {
        {"no key file, no packaged design", [&] { fs::remove(key); },
         "Error Finding Default Print File\n\nVarnixSample.std is in none of " + dir / "share" +
             "/varnix/, and there is no key file " + key + " to name another data folder."},
        {"no key file, a packaged design without its merge file",
         [&] {
             fs::remove(key);
             WriteFile(dir / "share/varnix/VarnixSample.std", "design");
         },
         "Error Finding Default Merge File\n\nVarnixSample.txt is in none of " + dir / "share" +
             "/varnix/, and there is no key file " + key + " to name another data folder."},
        {"a key file without DataPath",
         [&] { WriteFile(key, "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\n"); },
         "Error Finding Default Print File\n\nThe key file " + key +
             " names no data folder: it needs a DataPath of at most 259 bytes in "
             "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ui.messages.clear();
        // SetUp rewrites the key file but knows nothing of this folder, so the design the second
        // case puts there has to be removed by hand.
        fs::remove_all(dir / "share");
        c.arrange();
        EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(ShareTree().empty()) << "the data copied before is taken back";
    }
}

// A print part that cannot be placed is found before the data is copied, not
// after the last of many files.
TEST_F(SubmitTest, AMissingPrintPartIsFoundBeforeTheDataIsCopied) {
    // Keeps the highest number of finished files it is told of and lets the copy go on by
    // returning true.
    struct CopyCounter : platform::CopyObserver {
        int copied = 0;
        bool Progress(const platform::CopyProgress& p) override {
            copied = std::max(copied, static_cast<int>(p.filesDone));
            return true;
        }
        bool ConfirmReplace(const std::string&) override { return false; }
    };
    // These are failures of the label part alone; the data entries are all in order and could be
    // copied.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"no data folder", [&] { fs::remove(dir / "registry.ini"); }},
        {"no sample design", [&] { fs::remove(dir / "data/VarnixSample.std"); }},
        {"no sample merge file", [&] { fs::remove(dir / "data/VarnixSample.txt"); }},
        {"no print file",
         [&] {
             job.UseLabelText = 0;
             SetField(job.PrintLabel, dir / "missing.prn");
         }},
    };
    for (const auto& [name, arrange] : cases) {
        SCOPED_TRACE(name);
        SetUp();
        ui.messages.clear();
        CopyCounter counter;
        // The context holds a plain pointer, so the counter must live until SubmitJob returns, and
        // each round has to set its own.
        ctx.copyObserver = &counter;
        job.PrintEnabled = 1;
        arrange();
        EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
        EXPECT_EQ(ui.messages.size(), 1u);
        // The empty tree below would also result from copying and then cleaning up. A count of
        // zero shows that the copy had not finished a single file.
        EXPECT_EQ(counter.copied, 0);
        EXPECT_TRUE(ShareTree().empty());
    }
}

TEST_F(SubmitTest, NamesThatWouldLeaveTheShareAreRefusedBeforeAnythingIsMade) {
    // Where the share folder "\\..\\..\\victim\\" of a crafted job file would lead: a job folder of
    // that name there must survive even an OK to the overwrite question.
    WriteFile(dir / "victim/PC7_x/keep.txt", "keep");
    // Two kinds of refusal: a server, client or job name that is no proper file name, and a share
    // folder that does not stay below the expected one.
    const std::string notAFileName = "cannot be used as a file name";
    const std::string outside = "leads outside the server's share";
    struct Case {
        const char* server;
        const char* shareFolder;
        const char* client;
        const char* jobName;
        std::string expected;  // part of the message
    };
    const Case cases[] = {
        {"\\\\SRV", kShareFolder, "PC7", "../../escape", notAFileName},
        {"\\\\SRV", kShareFolder, "PC7", "..", notAFileName},
        {"\\\\SRV", kShareFolder, "PC7", "a/b", notAFileName},
        {"\\\\SRV", kShareFolder, "PC7", "a\\b", notAFileName},
        {"\\\\SRV", kShareFolder, "PC7", "x:y", notAFileName},
        {"\\\\SRV", kShareFolder, "..", "x", notAFileName},
        {"\\\\SRV", kShareFolder, "PC\n7", "x", notAFileName},
        {"\\\\..", kShareFolder, "PC7", "x", notAFileName},
        {"\\\\SRV\\..", kShareFolder, "PC7", "x", notAFileName},
        {"SRV", kShareFolder, "PC7", "x", notAFileName},
        {"\\\\SRV", "\\..\\..\\victim\\", "PC7", "x", outside},
        {"\\\\SRV", "\\VarnixJobsNW\\..\\..\\..\\victim\\", "PC7", "x", outside},
        {"\\\\SRV", "\\VarnixJobsNW/../../../victim\\", "PC7", "x", outside},
        {"\\\\SRV", "\\", "PC7", "x", outside},
        {"\\\\SRV", "", "PC7", "x", outside},
        {"\\\\SRV", "VarnixJobsNW\\", "PC7", "x", outside},
        {"\\\\SRV", "\\VarnixJobsNW", "PC7", "x", outside},
        {"\\\\SRV", "\\VarnixJobsNW\\\\x\\", "PC7", "x", outside},
        {"Unknown", kShareFolder, "PC7", "x", NoServerMessage(kChooseServerInWindow)},
        {"", kShareFolder, "PC7", "x", NoServerMessage(kChooseServerInWindow)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " " + c.shareFolder + " " + c.client + " " +
                     c.jobName);
        ui.messages.clear();
        // Prepared consent to any question. A name checked too late would thus get its folder
        // replaced, and the tests of the trees below would notice.
        ui.answers = {Answer::Ok, Answer::Ok, Answer::Ok};
        SetField(job.Server, c.server);
        SetField(job.ShareFolder, c.shareFolder);
        SetField(job.ClientID, c.client);
        edits.jobName = c.jobName;
        EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, "Error");
        EXPECT_NE(ui.messages[0].text.find(c.expected), std::string::npos) << ui.messages[0].text;
        // Looks at the whole network root and not just the share, because a badly joined path
        // could create something beside it.
        EXPECT_EQ(Tree(dir / "net"),
                  (std::set<std::string>{"SRV/", "SRV/VarnixJobsNW/", "SRV/VarnixJobsNW/Status/",
                                         "SRV/VarnixJobsNW/Status/QZSTATUS.TXT"}));
        EXPECT_EQ(Tree(dir / "victim"), (std::set<std::string>{"PC7_x/", "PC7_x/keep.txt"}));
    }
    // The table above takes its expected text from this same function, so the wording itself is
    // pinned down once here.
    EXPECT_EQ(NoServerMessage(kChooseServerInWindow),
              "No server is chosen. Choose one with \"Find Server...\" in \"Advanced Job "
              "Options...\".");
}

TEST_F(SubmitTest, ValuesWithLineBreaksCannotAddRequestLines) {
    // The file really exists under this name, so the refusal cannot be due to a missing file. In
    // the request, the part behind the line break would read as a line of its own.
    WriteFile(dir / "src/evil\r\nDeleteFiles=YES", "x");
    files.push_back(dir / "src/evil\r\nDeleteFiles=YES");
    EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
    // Takes the first offender out again, so that the second refusal can come from the volume name
    // alone.
    files.pop_back();
    SetField(job.Options.VolumeName, "VOL\nJobID=Other");
    EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text,
              "\"VOL\nJobID=Other\" holds a line break or another control character and cannot "
              "be sent to the server.");
    EXPECT_TRUE(ShareTree().empty());
}

TEST_F(SubmitTest, ValuesWithControlCharactersAreRefusedBeforeAnythingIsMade) {
    // An ESC byte followed by a terminal's code for clearing the screen: a control character that
    // is not a line break.
    const std::string escape = dir / "src/\x1b[2Jclear.txt";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string value;
    };
    // The named files are not created, yet the message speaks of the control character, so the
    // values are checked before the files are looked for. The cases include bytes 01 and 1F and
    // the delete character 7F, which lies outside the range below the blank.
    const Case cases[] = {
        {"a chosen file", [&] { files.push_back(dir / "src/tab\there"); }, dir / "src/tab\there"},
        {"an escape", [&] { files.push_back(escape); }, escape},
        {"a delete", [&] { files.push_back(dir / "src/\x7f"); }, dir / "src/\x7f"},
        {"the print file",
         [&] {
             job.PrintEnabled = 1;
             job.UseLabelText = 0;
             SetField(job.PrintLabel, dir / "label\x01.prn");
         },
         dir / "label\x01.prn"},
        {"the volume name", [&] { SetField(job.Options.VolumeName, "VOL\x1f"); }, "VOL\x1f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp does not touch the volume name or PrintEnabled, so the record is emptied first and
        // then filled again. Otherwise a value from one case would be refused in the next.
        job = ZeroJob();
        SetUp();
        ui.messages.clear();
        c.arrange();
        EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{"\"" + c.value +
                                                       "\" holds a line break or another control "
                                                       "character and cannot be sent to the "
                                                       "server."});
        EXPECT_TRUE(ShareTree().empty());
    }
}

TEST_F(SubmitTest, AnEntryOfAChosenFolderThatCannotBeCopiedIsNamedAndNothingIsLeft) {
    const std::string notSubmitted = ".\nThe job will not be submitted.";
    struct Case {
        const char* entry;  // below src/dir
        // Receives the full path of the entry and creates it there in the state that cannot be
        // copied.
        std::function<void(const std::string&)> make;
        std::string reason;
    };
    // The pipe must be recognised by its type, since opening one for reading can block until a
    // writer comes. The bell sits one folder deeper, which shows that nested entries are checked
    // as well.
    const Case cases[] = {
        {"gone", [](const std::string& path) { fs::create_symlink("nowhere", path); },
         "its link leads nowhere"},
        {"pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "it is neither a file nor a folder"},
        {"deeper/bell\a", [](const std::string& path) { WriteFile(path, "x"); },
         "its name holds a control character"},
        {"secret",
         [](const std::string& path) {
             WriteFile(path, "x");
             ASSERT_EQ(chmod(path.c_str(), 0), 0);
         },
         std::strerror(EACCES)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Mode 0 does not keep root from reading a file, so the copy would succeed and the case
        // would fail for no good reason.
        if (c.reason == std::strerror(EACCES) && geteuid() == 0) continue;  // root reads all
        SetUp();
        ui.messages.clear();
        const std::string entry = dir / "src/dir/" + c.entry;
        c.make(entry);
        EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
        EXPECT_EQ(ui.Texts(),
                  std::vector<std::string>{"Failed to copy " + entry +
                                           " to the server: " + c.reason + notSubmitted});
        EXPECT_TRUE(ShareTree().empty());
        // Removes the bad entry together with its folder. SetUp makes the folder again with b.txt
        // alone, so the next case meets no earlier obstacle.
        fs::remove_all(dir / "src/dir");
    }
}

TEST_F(SubmitTest, ALinkLeadingOutOfAChosenFolderIsNotFollowed) {
    WriteFile(dir / "sibling/big.bin", std::string(3000, 's'));
    // This link points from src/dir to src, which contains src/dir again: following it would lead
    // round in a circle.
    fs::create_directory_symlink("..", dir / "src/dir/up");
    fs::create_symlink(dir / "sibling/big.bin", dir / "src/dir/big.bin");
    // Links out of the folder do not stop the submission as a dangling link does; they are left
    // out of the copy, and the rest is placed as usual.
    ASSERT_TRUE(SubmitJob(job, files, edits, ctx));
    EXPECT_EQ(ShareTree(), (std::set<std::string>{"PC7_Job0.jrq", "PC7_Job0/", "PC7_Job0/Data/",
                                                  "PC7_Job0/Data/a.txt", "PC7_Job0/Data/dir/",
                                                  "PC7_Job0/Data/dir/b.txt"}));
}

// Runs a step when the data copy has copied its last file.
struct AtCopyEnd : platform::CopyObserver {
    std::function<void()> step;
    bool Progress(const platform::CopyProgress& p) override {
        // The test for a total above zero keeps an early report of 0 of 0 files from counting as
        // the end. Exchanging the step for an empty one before calling it makes it run once, even
        // if the finished state is reported again.
        if (step && p.filesTotal > 0 && p.filesDone == p.filesTotal) std::exchange(step, {})();
        return true;
    }
    bool ConfirmReplace(const std::string&) override { return false; }
};

TEST_F(SubmitTest, ARequestThatIsNotPlacedIsAFailure) {
    const std::string waiting = "A request for this job is already waiting on the server";
    struct Case {
        const char* name;
        bool waitingBefore;                // the server has not taken the last one yet
        std::function<void()> duringCopy;  // what happens to the share meanwhile
        std::string message;               // the start of the one message
        // What the share holds afterwards. The job folder appears in none of the cases, since it
        // is either not made, taken back or lost with the share.
        std::set<std::string> tree;
    };
    const std::string request = share + "/PC7_Job0.jrq";
    // A waiting request is met at two moments: before the submission begins, and after the data
    // copy, when the placing itself must notice it. In the last case the cleaning up cannot be
    // confirmed either, so the message also tells the user about the folder.
    const Case cases[] = {
        {"waiting before", true, {}, waiting, {"PC7_Job0.jrq"}},
        // Its folder is taken back: what the waiting request names is not this job's.
        {"placed while copying",
         false,
         [&] { WriteFile(request, "the server's"); },
         waiting,
         {"PC7_Job0.jrq"}},
        {"share gone while copying",
         false,
         [&] { fs::remove_all(share); },
         "Error Placing JRQ File: \\\\SRV\\VarnixJobsNW\\PC7_Job0.jrq (No such file or "
         "directory)\n\nThe job folder \\\\SRV\\VarnixJobsNW\\PC7_Job0, which holds part of this "
         "job, could not be removed (the share cannot be reached). Delete it once the share "
         "answers again, or submit the job again and let it replace the folder.",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Afresh();
        if (c.waitingBefore) WriteFile(request, "the server's");
        AtCopyEnd observer;
        // In the first case this is an empty function, which the observer skips.
        observer.step = c.duringCopy;
        ctx.copyObserver = &observer;
        EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(ShareTree(), c.tree);
        // In the case with an empty tree the share itself is gone, so there is no request to read.
        // In the others, the one already waiting must not have been overwritten.
        if (!c.tree.empty()) {
            EXPECT_EQ(ReadFile(request), "the server's");
        }
        EXPECT_TRUE(Tree(dir / "tmp").empty());
    }
}

// A status file caught empty or cut lists no job: read again, and never taken
// at its word to replace the folder of a job the server may be running.
TEST_F(SubmitTest, ATornStatusFileIsReadAgainAndReplacesNoJobFolder) {
    const std::string statusFile = share + "/Status/QZSTATUS.TXT";
    // Lists the very name being submitted, so a submission that reads this version must be
    // refused.
    const std::string running = "[System]\r\nSystemStatus=Busy\r\n[JobList]\r\nJob0=PC7_Job0\r\n";
    struct Case {
        const char* name;
        std::string first;                  // what the first read finds
        std::vector<std::string> versions;  // what each wait leaves
        std::string message;
    };
    // The first two cases reach the complete file after one and two waits, and then find the name
    // listed. The last leaves a torn text after each of its four waits; the code then cannot tell
    // whether the folder is in use, and must keep it.
    const Case cases[] = {
        {"empty, then whole",
         "",
         {running},
         "Another job of the same ID (PC7_Job0) already exists, please change your JobName and "
         "try again."},
        {"cut, then whole",
         "[System]\r\nSystemDe",
         {"", running},
         "Another job of the same ID "
         "(PC7_Job0) already exists, please change your JobName and try again."},
        {"torn throughout",
         "",
         {"[Sys", "", "[System]\r\n", ""},
         "The job folder \\\\SRV\\VarnixJobsNW\\PC7_Job0 already exists, and whether the server "
         "still uses it cannot be told: The status file "
         "\\\\SRV\\VarnixJobsNW\\Status\\QZSTATUS.TXT "
         "holds no server status ([System] SystemStatus): the server may be rewriting it.\nIt is "
         "left as it is: try again, or change your JobName and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Afresh();
        WriteFile(share + "/PC7_Job0/Data/disc.bin", "being burned");
        WriteFile(statusFile, c.first);
        test::SteppingClock clock = test::RewritingClock(statusFile, c.versions);
        // Agreement to replace the folder is at hand, yet it must not be acted on while the status
        // is uncertain.
        ui.answers = {Answer::Ok};  // --overwrite
        // Marks the offline question as already asked, so it cannot add a second message to the
        // one expected.
        bool offlineAsked = true;
        EXPECT_EQ(RunSubmitFlow(job, files, edits, ctx, offlineAsked, clock),
                  SubmitOutcome::NotSubmitted);
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(ShareTree(),
                  (std::set<std::string>{"PC7_Job0/", "PC7_Job0/Data/", "PC7_Job0/Data/disc.bin"}));
    }
}

// A share whose connection is cut once the request is renamed into place: the
// rename was done, its answer is lost.
class CutAfterPlacing : public platform::FileFault {
  public:
    int placeError = 0;                   // what the placing answers
    bool refused = false;                 // the placing is refused before it is done
    bool silent = false;                  // the share answers nothing more
    std::function<void()> whileCut;       // what the server does meanwhile
    std::vector<std::string> askedAfter;  // the services asked of the share after the cut

    // Asked before a service runs; an error returned here takes the place of the service. Once the
    // connection is cut it records each request, and in silent mode it answers all of them with a
    // timeout.
    int Before(std::string_view service, const std::string&) override {
        if (cut_) {
            askedAfter.emplace_back(service);
            return silent ? ETIMEDOUT : 0;
        }
        // The refusal happens ahead of the placing, so no request reaches the share, in contrast
        // to the cut in After.
        if (refused && service == "PlaceFileNoReplace") {
            cut_ = true;
            return placeError;
        }
        return 0;
    }
    // Asked after a service has run, with its result. A successful placing is turned into
    // placeError although the file is in place; other services, failed placings and anything after
    // the cut keep their own result.
    int After(std::string_view service, const std::string&, int result) override {
        if (cut_ || service != "PlaceFileNoReplace" || result != 0) return result;
        cut_ = true;
        // Runs between the placing and its lost answer, at the moment when a server could already
        // take the request away.
        if (whileCut) whileCut();
        return placeError;
    }

  private:
    // Set once and never cleared, so a new object is needed for each case.
    bool cut_ = false;
};

TEST_F(SubmitTest, ARequestWhosePlacingLostItsAnswerIsLookedForBeforeAnythingIsTakenBack) {
    const std::string request = share + "/PC7_Job0.jrq";
    const auto uncertain = [](const std::string& why) {
        return "The connection to the server was cut while the request "
               "\\\\SRV\\VarnixJobsNW\\PC7_Job0.jrq was placed (" +
               why +
               "), so whether the job was submitted cannot be told. Nothing was taken back: the "
               "job folder \\\\SRV\\VarnixJobsNW\\PC7_Job0 stays.\nOnce the server answers, look "
               "at its status: if it lists PC7_Job0, the job was submitted; if not, and the "
               "request is not in the share, submit the job again.";
    };
    // The job folder with its copied data. It stays in the uncertain cases, because a server that
    // did take the request still needs it.
    const std::set<std::string> data = {"PC7_Job0/", "PC7_Job0/Data/", "PC7_Job0/Data/a.txt",
                                        "PC7_Job0/Data/dir/", "PC7_Job0/Data/dir/b.txt"};
    std::set<std::string> withRequest = data;
    withRequest.insert("PC7_Job0.jrq");
    struct Case {
        const char* name;
        int placeError;
        bool refused, silent, serverTakes;
        bool submitted;
        std::string message;  // empty: none
        std::set<std::string> tree;
    };
    // After a reset the code looks for its request: found complete, the job counts as submitted. A
    // request that is gone may have been taken by the server or never have arrived, so the result
    // is reported as uncertain, as it is when the share does not answer at all. An outright
    // refusal leaves no doubt, so there the folder is removed.
    const Case cases[] = {
        // Found whole where it belongs: the job was submitted.
        {"reset, the request found", ECONNRESET, false, false, false, true, "", withRequest},
        {"reset, the request already taken", ECONNRESET, false, false, true, false,
         uncertain("Connection reset by peer"), data},
        {"silent", ETIMEDOUT, false, true, false, false, uncertain("Connection timed out"),
         withRequest},
        // Refused outright: nothing was placed, and the folder is of no use.
        {"refused",
         EACCES,
         true,
         false,
         false,
         false,
         "Error Placing JRQ File: \\\\SRV\\VarnixJobsNW\\PC7_Job0.jrq (Permission denied)",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Afresh();
        CutAfterPlacing fault;
        fault.placeError = c.placeError;
        fault.refused = c.refused;
        fault.silent = c.silent;
        if (c.serverTakes) fault.whileCut = [&] { fs::remove(request); };
        // The fault is installed for the whole process and points to a local object, so it covers
        // the submission and nothing else. The result is stored first, so no check can leave the
        // loop while it is still installed.
        platform::SetFileFault(&fault);
        const bool submitted = SubmitJob(job, files, edits, ctx);
        platform::SetFileFault(nullptr);
        EXPECT_EQ(submitted, c.submitted);
        EXPECT_EQ(ui.Texts(), c.message.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{c.message});
        std::set<std::string> tree = ShareTree();
        // A claim file may remain when the connection is cut, and is left out of the comparison.
        std::erase_if(tree, [](const std::string& e) { return e.ends_with(".claim"); });
        EXPECT_EQ(tree, c.tree);
        if (c.tree.count("PC7_Job0.jrq")) {
            EXPECT_EQ(Request(), RequestText(job, files, false));
        }
        // The refused case has to delete its folder, so the rule below does not apply to it.
        if (c.refused) continue;
        // Looking at the tree is not enough, since a silent share would fail a deletion anyway. No
        // deletion may even have been attempted after the cut.
        for (const std::string& service : fault.askedAfter)
            EXPECT_TRUE(service != "DeleteTree" && service != "RemoveFolder") << service;
    }
}

TEST_F(SubmitTest, TheRequestIsPlacedUnderAFreshTemporaryNameWithTheOrdinaryMode) {
    // Left by a submission that crashed while placing its request.
    WriteFile(share + "/.PC7_Job0.jrq.part", "half");
    // An ordinary new file gets mode 0666 less the umask: 0644 for 022 and 0640 for 027. A
    // temporary file left with a private mode would fail this, and the server might be unable to
    // read it.
    for (const mode_t mask : {022, 027}) {
        SCOPED_TRACE(mask);
        // Clears the result of the previous mask but keeps the crashed submission's leftover,
        // which both rounds have to cope with.
        fs::remove_all(share + "/PC7_Job0");
        fs::remove(share + "/PC7_Job0.jrq");
        const mode_t old = umask(mask);
        const bool submitted = SubmitJob(job, files, edits, ctx);
        // The umask belongs to the whole process, so it is put back before any check can leave the
        // test.
        umask(old);
        ASSERT_TRUE(submitted);
        struct stat st {};
        ASSERT_EQ(stat((share + "/PC7_Job0.jrq").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
        EXPECT_EQ(Request(), RequestText(job, files, false));
        // Names starting with a dot are the working files in the share. The old leftover must be
        // neither reused nor removed, and the new temporary file must be gone.
        std::set<std::string> hidden;
        for (const std::string& entry : ShareTree())
            if (entry[0] == '.') hidden.insert(entry);
        EXPECT_EQ(hidden, std::set<std::string>{".PC7_Job0.jrq.part"});
    }
}

TEST_F(SubmitTest, AClaimOfTheJobNameKeepsOtherSubmissionsOut) {
    const std::string claim = share + "/.PC7_Job0.claim";
    // The tag begins with the process number and a blank; the rest is kept below to build a tag
    // for another process.
    const std::string self = platform::ProcessTag();
    // Yields the number of a process that has certainly ended. The child leaves through _exit, so
    // it runs none of the test program's exit handlers, and waitpid collects it so that it does
    // not linger as a zombie.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    // The child's number followed by the rest of this process's own tag, as a submission from here
    // that has since ended would have written it.
    const std::string ended = std::to_string(child) + self.substr(self.find(' '));
    const std::string endedPid = std::to_string(child);
    // A claim that also names its machine, which tells this computer from another one that bears
    // the same name.
    const auto ours = [](const std::string& process) {
        return "Computer=PC7\r\nProcess=" + process + "\r\nMachine=" + platform::MachineId() +
               "\r\n";
    };
    // The two possible openings: "busy" goes with a refusal, "left" with taking over the claim and
    // carrying on.
    const std::string busy = "Another submission of this job (PC7_Job0) is under way: ";
    const std::string left = "A submission of this job (PC7_Job0) by ";
    struct Case {
        const char* name;
        std::string content;
        int ageSeconds;
        std::string message;  // the start of the one message
        bool submitted;
    };
    // For a process of this machine, an ended one gives up its claim at once and a live one keeps
    // it. Where that cannot be tested, as with another machine or an unreadable process, age
    // decides: one hour is respected, 25 hours is not. An empty claim is judged sooner, being
    // respected at 5 seconds and taken over at 120.
    const Case cases[] = {
        {"a live submission here", "Computer=PC7\r\nProcess=" + self + "\r\n", 0,
         busy + "process " + std::to_string(getpid()) + " on PC7 holds", false},
        {"an ended submission here", "Computer=PC7\r\nProcess=" + ended + "\r\n", 0,
         left + "process " + std::to_string(child) + " on PC7 ended without finishing", true},
        {"another computer's", "Computer=PC9\r\nProcess=1 2 3\r\n", 3600, busy + "process 1 on PC9",
         false},
        {"another computer's of yesterday", "Computer=PC9\r\nProcess=1 2 3\r\n", 25 * 3600,
         left + "process 1 on PC9", true},
        {"one cut short a moment ago", "", 5, busy + "an unknown submission", false},
        {"one cut short long ago", "", 120, left + "an unknown submission", true},
        {"an ended submission of this machine", ours(ended), 0, left + "process " + endedPid, true},
        {"a live one of another machine of this name",
         "Computer=PC7\r\nProcess=" + ended + "\r\nMachine=another-machine\r\n", 3600,
         busy + "process " + endedPid + " on PC7", false},
        {"one of another machine of this name of yesterday",
         "Computer=PC7\r\nProcess=" + ended + "\r\nMachine=another-machine\r\n", 25 * 3600,
         left + "process " + endedPid + " on PC7", true},
        {"an unreadable process here of an hour ago", ours("abc"), 3600,
         busy + "process abc on PC7", false},
        {"an unreadable process here of yesterday", ours("abc"), 25 * 3600,
         left + "process abc on PC7", true},
        {"a number alone here, a month old", "Computer=PC7\r\nProcess=1234\r\n", 30 * 24 * 3600,
         left + "process 1234 on PC7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Afresh();
        WriteFile(share + "/PC7_Job0/Data/theirs.txt", "theirs");
        WriteFile(claim, c.content);
        // The age of a claim is taken from its modification time, so the file is dated back after
        // it has been written.
        fs::last_write_time(claim,
                            fs::file_time_type::clock::now() - std::chrono::seconds(c.ageSeconds));
        // Consent for replacing the folder is prepared in all cases. In the refused ones their
        // file must survive all the same, because the claim is settled before the folder is
        // touched.
        ui.answers = {Answer::Ok, Answer::Ok};
        EXPECT_EQ(SubmitJob(job, files, edits, ctx), c.submitted);
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages[0].text.substr(0, c.message.size()), c.message);
        EXPECT_EQ(fs::exists(share + "/PC7_Job0/Data/theirs.txt"), !c.submitted)
            << "the job folder is touched only by the claim's holder";
        EXPECT_EQ(fs::exists(claim), !c.submitted) << "a claim taken over is given up at the end";
        EXPECT_EQ(fs::exists(share + "/PC7_Job0.jrq"), c.submitted);
    }
}

TEST_F(SubmitTest, TheClaimIsGivenUpWhateverTheEnd) {
    ASSERT_TRUE(SubmitJob(job, files, edits, ctx));
    EXPECT_FALSE(fs::exists(share + "/.PC7_Job0.claim"));
    // One success and one failure: the claim has to be removed on both ways out, or a later
    // attempt under the same name would find it.
    files.push_back(dir / "src/missing.txt");
    edits.jobName = "Job1";
    EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
    EXPECT_FALSE(fs::exists(share + "/.PC7_Job1.claim"));
}

TEST_F(SubmitTest, ANameOfTheProgramsOwnFoundTakenIsPassedOverSilently) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"listed",
         [&] { WriteFile(share + "/Status/QZSTATUS.TXT", "[JobList]\r\nJob0=PC7_Job0\r\n"); }},
        {"request waiting", [&] { WriteFile(share + "/PC7_Job0.jrq", "theirs"); }},
        {"folder in the share", [&] { WriteFile(share + "/PC7_Job0/Data/theirs.txt", "theirs"); }},
        {"another submission under way",
         [&] {
             WriteFile(share + "/.PC7_Job0.claim",
                       "Computer=PC7\r\nProcess=" + platform::ProcessTag() + "\r\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Afresh();
        // The comma operator runs the arrangement to its end first and then takes the picture of
        // the share.
        const std::set<std::string> before = (c.arrange(), ShareTree());
        // When the program picked the name itself, a taken name is not the user's concern: it is
        // reported through nameTaken, without a message, so that the caller can try another.
        ctx.nameChosenByProgram = true;
        // Set back in each round, so that a true value can come from this submission alone.
        ctx.nameTaken = false;
        EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
        EXPECT_TRUE(ctx.nameTaken);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(ShareTree(), before);
    }
    // Any other failure is told as ever.
    fs::remove_all(share);
    // nameChosenByProgram is still true from the loop. The missing file must nevertheless give its
    // message and leave nameTaken false, or the caller would look for another name in vain.
    SetUp();
    files.push_back(dir / "src/missing.txt");
    ctx.nameTaken = false;
    EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
    EXPECT_FALSE(ctx.nameTaken);
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(SubmitTest, WhatAKilledSubmissionOfANameOfTheProgramsOwnLeftIsNamedAndCleared) {
    const std::string claim = share + "/.PC7_Job0.claim";
    // Taken once, so that the equal ages of the first case become exactly equal times.
    const auto now = fs::file_time_type::clock::now();
    struct Case {
        const char* name;
        std::string claim;
        int claimAgeSeconds, folderAgeSeconds;
        bool cleared;
    };
    // A folder is cleared when the claim has expired and the folder is no older than the claim.
    // With a claim of 25 hours, a folder of 25 hours belongs to it, while one of 26 hours was
    // there before and is another job's. A claim of one hour still counts as live.
    const Case cases[] = {
        {"its claim and its folder", "Computer=PC9\r\nProcess=1 2 3\r\n", 25 * 3600, 25 * 3600,
         true},
        {"a folder older than the claim is another job's", "Computer=PC9\r\nProcess=1 2 3\r\n",
         25 * 3600, 26 * 3600, false},
        {"a live submission's", "Computer=PC9\r\nProcess=1 2 3\r\n", 3600, 3600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(share);
        SetUp();
        ui.messages.clear();
        WriteFile(share + "/PC7_Job0/Data/half.txt", "half");
        WriteFile(claim, c.claim);
        fs::last_write_time(claim, now - std::chrono::seconds(c.claimAgeSeconds));
        // Has to come after the file is written, because creating an entry inside the folder would
        // renew its modification time.
        fs::last_write_time(share + "/PC7_Job0", now - std::chrono::seconds(c.folderAgeSeconds));
        ctx.nameChosenByProgram = true;
        ctx.nameTaken = false;
        EXPECT_EQ(SubmitJob(job, files, edits, ctx), c.cleared);
        EXPECT_EQ(ctx.nameTaken, !c.cleared);
        EXPECT_EQ(fs::exists(share + "/PC7_Job0/Data/half.txt"), !c.cleared);
        // Taking over an abandoned job is announced once, though the name was the program's own. A
        // name that is merely taken is passed over without a word.
        ASSERT_EQ(ui.messages.size(), c.cleared ? 1u : 0u);
        if (!c.cleared) continue;
        EXPECT_EQ(ui.messages[0].text,
                  "A submission of this job (PC7_Job0) by process 1 on PC9 ended without "
                  "finishing and left \\\\SRV\\VarnixJobsNW\\.PC7_Job0.claim and the job "
                  "folder \\\\SRV\\VarnixJobsNW\\PC7_Job0 behind. This submission takes its "
                  "place.");
        EXPECT_EQ(ReadFile(share + "/PC7_Job0/Data/a.txt"), "aaaa");
        EXPECT_FALSE(fs::exists(claim));
    }
}

TEST_F(SubmitTest, RequestCopiesAKilledSubmissionOfThisComputerLeftAreRemoved) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The four names differ from one another in a single respect: this computer's old copy, a
    // recent one, another computer's, and one without the .tmp ending.
    const std::string ours = share + "/.PC7_Old.jrq.tmpAbCd1234";
    const std::string fresh = share + "/.PC7_New.jrq.tmpAbCd1234";
    const std::string others = share + "/.PC9_Old.jrq.tmpAbCd1234";
    const std::string notACopy = share + "/.PC7_Old.jrq.part";
    for (const std::string& path : {ours, fresh, others, notACopy}) WriteFile(path, "half");
    // All but the fresh one are dated back an hour, so that its age is what saves it while the
    // other two are saved by their names.
    for (const std::string& path : {ours, others, notACopy}) fs::last_write_time(path, old);
    ASSERT_TRUE(SubmitJob(job, files, edits, ctx));
    EXPECT_FALSE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(fresh)) << "may be a live submission's";
    EXPECT_TRUE(fs::exists(others)) << "another computer's";
    EXPECT_TRUE(fs::exists(notACopy));
}

TEST_F(SubmitTest, EntriesThatNameNothingToCopyAreNamed) {
    const std::string notSubmitted = ".\nThe job will not be submitted.";
    // The same text is expected on the server and from another computer, so the missing label is
    // noticed whether or not there is anything to copy.
    const std::string noLabel =
        "The job names no label file to print. Choose the label file, or type the label text.";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;
    };
    // Entries are counted from 1 for the user, so one inserted at index 1 is called entry 2. The
    // path net/.. is the temporary folder itself, which contains the share, so copying it would
    // copy the share into itself. PrintLabel is never set in this test, which leaves it empty for
    // the two print cases.
    const Case cases[] = {
        {"an empty entry", [&] { files.insert(files.begin() + 1, ""); },
         "Entry 2 of the job's file list is empty. Remove it and try again."},
        {"an entry of blanks, which the server reads as no file",
         [&] { files.insert(files.begin() + 1, "   "); },
         "Entry 2 of the job's file list holds only blanks. Remove it and try again."},
        {"an image job without an image",
         [&] {
             job.JobType = Image;
             SetField(job.ImageFile, "");
         },
         "The job names no image file. Choose the disc image to burn."},
        {"an image job whose image is blanks",
         [&] {
             job.JobType = Image;
             SetField(job.ImageFile, "  ");
         },
         "The job names no image file. Choose the disc image to burn."},
        {"the folder that holds the share", [&] { files.push_back(dir / "net/.."); },
         "Failed to copy " + dir / "net/.." +
             " to the server: it holds the folder it would be "
             "copied into" +
             notSubmitted},
        {"the root folder", [&] { files.push_back("/.."); },
         "Failed to copy /.. to the server: it has no name of its own to be copied under" +
             notSubmitted},
        {"a print job without its label file, on the server itself",
         [&] {
             ctx.computerName = "SRV";
             job.PrintEnabled = 1;
             job.UseLabelText = 0;
         },
         noLabel},
        {"a print job without its label file, from another computer",
         [&] {
             job.PrintEnabled = 1;
             job.UseLabelText = 0;
         },
         noLabel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Afresh();
        // Afresh does not reset these three, and the cases change them: without this an image job
        // or the server's name would carry over into the cases that follow.
        job.JobType = Data;
        job.PrintEnabled = 0;
        ctx.computerName = "PC7";
        c.arrange();
        EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(ShareTree().empty());
    }
}

TEST_F(SubmitTest, ProgressOfTheDataCopyIsReported) {
    struct Recorder : platform::CopyObserver {
        // Keeps the latest report only, which after a complete copy holds the final totals.
        platform::CopyProgress last;
        bool Progress(const platform::CopyProgress& p) override {
            last = p;
            return true;
        }
        bool ConfirmReplace(const std::string&) override { return false; }
    } recorder;
    ctx.copyObserver = &recorder;
    ASSERT_TRUE(SubmitJob(job, files, edits, ctx));
    // Four bytes of a.txt and two of dir/b.txt, so files inside a chosen folder count towards the
    // total.
    EXPECT_EQ(recorder.last.bytesDone, 6u);
    EXPECT_EQ(recorder.last.bytesTotal, 6u);
    EXPECT_FALSE(recorder.last.currentFile.empty());
}

TEST_F(SubmitTest, FlowAsksOfflineOnceThenOffersTheStatus) {
    WriteFile(share + "/Status/QZSTATUS.TXT", "[System]\r\nSystemStatus=Offline\r\n");
    test::CountingClock clock;
    // Owned by the caller and passed to both runs: the first sets it, and the second therefore
    // skips the question although the server is still offline.
    bool offlineAsked = false;
    // The window disables its buttons here: after the offline question, before the submission.
    std::vector<std::size_t> messagesBeforeSubmit;
    // Notes how many messages had been shown when the submission proper began.
    ctx.beforeSubmit = [&] { messagesBeforeSubmit.push_back(ui.messages.size()); };

    ui.answers = {Answer::No};
    EXPECT_EQ(RunSubmitFlow(job, files, edits, ctx, offlineAsked, clock),
              SubmitOutcome::NotSubmitted);
    EXPECT_TRUE(offlineAsked);
    // After No the hook must not have run, or a window would be left with its buttons disabled.
    EXPECT_TRUE(messagesBeforeSubmit.empty());
    EXPECT_EQ(ui.Texts(),
              (std::vector<std::string>{
                  "The server \\\\SRV is offline.  Are you sure you want to submit this "
                  "job to it?"}));
    EXPECT_TRUE(ShareTree().empty());

    ui.messages.clear();
    // This one answer goes to the question about viewing the status. If the offline question were
    // asked again it would use the answer up, and the count of messages would be wrong.
    ui.answers = {Answer::Yes};
    EXPECT_EQ(RunSubmitFlow(job, files, edits, ctx, offlineAsked, clock),
              SubmitOutcome::SubmittedViewStatus);
    ASSERT_EQ(ui.messages.size(), 1u) << "the offline question is asked once per run";
    // A single entry of 0: the hook ran once over both runs, and in the second before any message
    // was shown.
    EXPECT_EQ(messagesBeforeSubmit, std::vector<std::size_t>{0});
    EXPECT_EQ(ui.messages[0].text,
              "PC7, your job has been submitted, would you like to view the server status?");
    EXPECT_EQ(ui.messages[0].caption, "Alert");
}

// A share that cannot be written is named, not the claim file written first.
TEST(ClaimFailureMessageTest, NamesAShareThatCannotBeWritten) {
    JobDescription job = ZeroJob();
    SetField(job.Server, "\\\\SRV");
    SetField(job.ShareFolder, kShareFolder);
    SetField(job.ClientID, "PC7");
    SetField(job.JobID, "RoTest");
    // Works out the paths from the record alone, so this test needs neither the fixture nor a
    // share.
    const Placement place = MakePlacement(job);
    const std::string claim = "\\\\SRV\\VarnixJobsNW\\.PC7_RoTest.claim";
    // These three errors all mean that writing is not permitted, so the message speaks of the
    // share and of asking for access.
    for (int error : {EACCES, EPERM, EROFS}) {
        SCOPED_TRACE(error);
        EXPECT_EQ(ClaimFailureMessage(place, claim, error),
                  "The server's share \\\\SRV\\VarnixJobsNW\\ cannot be written from this "
                  "computer (" +
                      std::string(std::strerror(error)) +
                      "). Ask for write access to it, or choose another server.");
    }
    // A full disk is not a matter of permission. Errors of this kind keep the general message,
    // with the claim file and the system's reason.
    EXPECT_EQ(ClaimFailureMessage(place, claim, ENOSPC),
              "Error Claiming Job: " + claim + " (" + std::strerror(ENOSPC) + ")");
}

}  // namespace
}  // namespace varnix
