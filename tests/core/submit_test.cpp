#include "job/submit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    std::set<std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error))
        entries.insert(fs::relative(it->path(), root).string() + (it->is_directory() ? "/" : ""));
    return entries;
}

// A network root with the share of \\SRV, this computer called PC7, a data
// folder with the sample label files, and a few local files to send.
class SubmitTest : public ::testing::Test {
  protected:
    TempDir dir;
    test::ScopedEnv rootEnv{"VARNIX_NETWORK_ROOT", dir / "net"};
    test::ScopedEnv registryEnv{"VARNIX_REGISTRY", dir / "registry.ini"};
    test::ScopedEnv tmpEnv{"TMPDIR", dir / "tmp"};
    std::string share = dir / "net/SRV/VarnixJobsNW";
    test::FakeUi ui;
    SubmitContext ctx{ui, "\\\\SRV\\VarnixJobsNW\\Status\\QZSTATUS.TXT", "PC7", nullptr};
    JobDescription job = ZeroJob();
    Files files;
    SubmitEdits edits{"1", "4", "Job0"};

    void SetUp() override {
        fs::create_directories(share + "/Status");
        fs::create_directories(dir / "tmp");
        WriteFile(share + "/Status/QZSTATUS.TXT", "[System]\r\nSystemStatus=Idle\r\n");
        WriteFile(dir / "registry.ini",
                  "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=" + dir.path() +
                      "/data/\r\n");
        WriteFile(dir / "data/VarnixSample.std", "design");
        WriteFile(dir / "data/VarnixSample.txt", "sample merge");
        WriteFile(dir / "src/a.txt", "aaaa");
        WriteFile(dir / "src/dir/b.txt", "bb");
        WriteFile(dir / "src/c.wav", "c");
        WriteFile(dir / "label.prn", "printer");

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
        files = {dir / "src/a.txt", dir / "src/dir"};
    }

    std::string Request(const std::string& key = "PC7_Job0") {
        return ReadFile(share + "/" + key + ".jrq");
    }
    std::set<std::string> ShareTree() {
        std::set<std::string> tree = Tree(share);
        tree.erase("Status/");
        tree.erase("Status/QZSTATUS.TXT");
        return tree;
    }
};

TEST_F(SubmitTest, DataJobFromAnotherComputerIsCopiedAndTheRequestPlacedLast) {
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
    EXPECT_EQ(Request(),
              "DeleteFiles=YES\r\nBurnSpeed=0\r\nDataImageType=JOLIET\r\nClientSW=VarnixClient\r\n"
              "ClientID=PC7\r\nJobID=Job0\r\nImportance=4\r\nCopies=1\r\nNotifyClient=Message\r\n"
              "PrintLabel=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Print\\VarnixSample.std\r\n"
              "Data=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Data\r\n");
    EXPECT_TRUE(Tree(dir / "tmp").empty()) << "the temporary request is removed";
}

TEST_F(SubmitTest, OnTheServerItselfOnlyTheRequestIsPlaced) {
    ctx.computerName = "SRV";
    job.PrintEnabled = 1;
    job.UseLabelText = 0;
    SetField(job.PrintLabel, dir / "label.prn");
    files.push_back(dir / "src/c.wav");
    ASSERT_TRUE(SubmitJob(job, files, edits, ctx));
    EXPECT_EQ(ShareTree(), (std::set<std::string>{"PC7_Job0.jrq"}));
    const std::string request = Request();
    for (const std::string& entry : files)
        EXPECT_NE(request.find("\r\nData=" + entry + "\r\n"), std::string::npos) << entry;
    EXPECT_NE(request.find("\r\nPrintLabel=" + dir / "label.prn" + "\r\n"), std::string::npos);
}

TEST_F(SubmitTest, ServerNameInAnotherCaseIsAnotherComputer) {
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
        EXPECT_EQ(Request(), RequestText(job, list, std::string(c.computer) == "SRV"));
    }
}

TEST_F(SubmitTest, ImageIsCopiedWithUpToTenParts) {
    job.JobType = Image;
    SetField(job.ImageFile, dir / "img/disc.gi");
    WriteFile(dir / "img/disc.gi", "image");
    WriteFile(dir / "img/other (1).gi", "not a part");
    WriteFile(dir / "img/disc (1).txt", "not a part");
    for (int i = 1; i <= 10; ++i) WriteFile(dir / ("img/disc (" + std::to_string(i) + ").GI"), "p");
    ASSERT_TRUE(SubmitJob(job, {}, edits, ctx));
    EXPECT_EQ(Tree(share + "/PC7_Job0/Data").size(), 11u);
    EXPECT_NE(Request().find("ImageFile=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Data\\disc.gi\r\n"),
              std::string::npos);

    WriteFile(dir / "img/disc_(11).gi", "p");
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
    WriteFile(dir / "src/Lied \xc3\xa9.wav", "song");
    WriteFile(dir / "Etikett \xe2\x82\xac.prn", "printer");
    job.JobType = Audio;
    job.PrintEnabled = 1;
    job.UseLabelText = 0;
    SetField(job.PrintLabel, dir / "Etikett \x80.prn");
    edits.jobName = "Caf\xe9";
    ASSERT_TRUE(SubmitJob(job, {dir / "src/Lied \xe9.wav"}, edits, ctx)) << ui.Texts().back();
    const std::string folder = "PC7_Caf\xc3\xa9/";
    EXPECT_EQ(ShareTree(),
              (std::set<std::string>{"PC7_Caf\xc3\xa9.jrq", folder, folder + "Data/",
                                     folder + "Data/Lied \xc3\xa9.wav", folder + "Print/",
                                     folder + "Print/Etikett \xe2\x82\xac.prn"}));
    const std::string request = Request("PC7_Caf\xc3\xa9");
    for (const char* line :
         {"\r\nJobID=Caf\xe9\r\n",
          "\r\nPrintLabel=\\\\SRV\\VarnixJobsNW\\PC7_Caf\xe9\\Print\\Etikett \x80.prn\r\n",
          "\r\nAudioFile=\\\\SRV\\VarnixJobsNW\\PC7_Caf\xe9\\Data\\Lied \xe9.wav\r\n"})
        EXPECT_NE(request.find(line), std::string::npos) << line;
}

TEST_F(SubmitTest, ExistingJobFolderAsksBeforeOverwriting) {
    WriteFile(share + "/PC7_Job0/Data/old.txt", "old");
    ui.answers = {Answer::Cancel};
    EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
    ASSERT_EQ(ui.messages.size(), 1u) << "Cancel adds no message";
    EXPECT_EQ(ui.messages[0].caption, "Warning");
    EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::OkCancel);
    EXPECT_EQ(ui.messages[0].text,
              "That job Directory already exists.\nClick OK to overwrite the existing data and "
              "continue\nor click Cancel to rename your job and try again.");
    EXPECT_EQ(ShareTree(),
              (std::set<std::string>{"PC7_Job0/", "PC7_Job0/Data/", "PC7_Job0/Data/old.txt"}));

    ui.answers = {Answer::Ok};
    EXPECT_TRUE(SubmitJob(job, files, edits, ctx));
    EXPECT_FALSE(fs::exists(share + "/PC7_Job0/Data/old.txt"));
    EXPECT_TRUE(fs::exists(share + "/PC7_Job0/Data/a.txt"));
}

TEST_F(SubmitTest, EditsGoIntoTheJobBeforeAnyTest) {
    edits = {"", "x", "Job9"};
    ASSERT_TRUE(SubmitJob(job, files, edits, ctx));
    EXPECT_EQ(+job.Copies, 0);
    EXPECT_EQ(+job.Importance, 0);
    EXPECT_EQ(GetField(job.JobID), "Job9");
    EXPECT_NE(Request("PC7_Job9").find("Importance=0\r\nCopies=0\r\n"), std::string::npos);
}

TEST_F(SubmitTest, AJobTheServerListsIsRefused) {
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
    ASSERT_EQ(::truncate(status.c_str(), static_cast<off_t>(platform::kMaxProfileBytes) + 1), 0);
    const std::string expected =
        "The status file \\\\SRV\\VarnixJobsNW\\Status\\QZSTATUS.TXT "
        "is 268435457 bytes (256.0 MiB), too big to read: at most 256 "
        "MiB is read.";
    EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{expected});
    ui.messages.clear();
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
        std::function<void()> arrange;
        std::string message;
    };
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
        SetUp();
        ui.messages.clear();
        job.PrintEnabled = 1;
        c.arrange();
        EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(ShareTree().empty());
    }
}

TEST_F(SubmitTest, NoSampleFilesWithoutADataFolder) {
    fs::remove(dir / "registry.ini");
    job.PrintEnabled = 1;
    EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Error Finding Default Print File"}));
    EXPECT_TRUE(ShareTree().empty()) << "the data copied before is taken back";
}

TEST_F(SubmitTest, NamesThatWouldLeaveTheShareAreRefusedBeforeAnythingIsMade) {
    // Where the share folder "\\..\\..\\victim\\" of a crafted job file would lead: a job folder of
    // that name there must survive even an OK to the overwrite question.
    WriteFile(dir / "victim/PC7_x/keep.txt", "keep");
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
        ui.answers = {Answer::Ok, Answer::Ok, Answer::Ok};
        SetField(job.Server, c.server);
        SetField(job.ShareFolder, c.shareFolder);
        SetField(job.ClientID, c.client);
        edits.jobName = c.jobName;
        EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, "Error");
        EXPECT_NE(ui.messages[0].text.find(c.expected), std::string::npos) << ui.messages[0].text;
        EXPECT_EQ(Tree(dir / "net"),
                  (std::set<std::string>{"SRV/", "SRV/VarnixJobsNW/", "SRV/VarnixJobsNW/Status/",
                                         "SRV/VarnixJobsNW/Status/QZSTATUS.TXT"}));
        EXPECT_EQ(Tree(dir / "victim"), (std::set<std::string>{"PC7_x/", "PC7_x/keep.txt"}));
    }
    EXPECT_EQ(NoServerMessage(kChooseServerInWindow),
              "No server is chosen. Choose one with \"Find Server...\" in \"Advanced Job "
              "Options...\".");
}

TEST_F(SubmitTest, ValuesWithLineBreaksCannotAddRequestLines) {
    WriteFile(dir / "src/evil\r\nDeleteFiles=YES", "x");
    files.push_back(dir / "src/evil\r\nDeleteFiles=YES");
    EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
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
    const std::string escape = dir / "src/\x1b[2Jclear.txt";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string value;
    };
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
        std::function<void(const std::string&)> make;
        std::string reason;
    };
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
        fs::remove_all(dir / "src/dir");
    }
}

TEST_F(SubmitTest, ALinkLeadingOutOfAChosenFolderIsNotFollowed) {
    WriteFile(dir / "sibling/big.bin", std::string(3000, 's'));
    fs::create_directory_symlink("..", dir / "src/dir/up");
    fs::create_symlink(dir / "sibling/big.bin", dir / "src/dir/big.bin");
    ASSERT_TRUE(SubmitJob(job, files, edits, ctx));
    EXPECT_EQ(ShareTree(), (std::set<std::string>{"PC7_Job0.jrq", "PC7_Job0/", "PC7_Job0/Data/",
                                                  "PC7_Job0/Data/a.txt", "PC7_Job0/Data/dir/",
                                                  "PC7_Job0/Data/dir/b.txt"}));
}

// Runs a step when the data copy has copied its last file.
struct AtCopyEnd : platform::CopyObserver {
    std::function<void()> step;
    bool Progress(const platform::CopyProgress& p) override {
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
        std::set<std::string> tree;
    };
    const std::string request = share + "/PC7_Job0.jrq";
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
        fs::remove_all(share);
        SetUp();
        ui.messages.clear();
        if (c.waitingBefore) WriteFile(request, "the server's");
        AtCopyEnd observer;
        observer.step = c.duringCopy;
        ctx.copyObserver = &observer;
        EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(ShareTree(), c.tree);
        if (!c.tree.empty()) {
            EXPECT_EQ(ReadFile(request), "the server's");
        }
        EXPECT_TRUE(Tree(dir / "tmp").empty());
    }
}

TEST_F(SubmitTest, TheRequestIsPlacedUnderAFreshTemporaryNameWithTheOrdinaryMode) {
    // Left by a submission that crashed while placing its request.
    WriteFile(share + "/.PC7_Job0.jrq.part", "half");
    for (const mode_t mask : {022, 027}) {
        SCOPED_TRACE(mask);
        fs::remove_all(share + "/PC7_Job0");
        fs::remove(share + "/PC7_Job0.jrq");
        const mode_t old = umask(mask);
        const bool submitted = SubmitJob(job, files, edits, ctx);
        umask(old);
        ASSERT_TRUE(submitted);
        struct stat st {};
        ASSERT_EQ(stat((share + "/PC7_Job0.jrq").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
        EXPECT_EQ(Request(), RequestText(job, files, false));
        std::set<std::string> hidden;
        for (const std::string& entry : ShareTree())
            if (entry[0] == '.') hidden.insert(entry);
        EXPECT_EQ(hidden, std::set<std::string>{".PC7_Job0.jrq.part"});
    }
}

TEST_F(SubmitTest, AClaimOfTheJobNameKeepsOtherSubmissionsOut) {
    const std::string claim = share + "/.PC7_Job0.claim";
    const std::string self = platform::ProcessTag();
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string ended = std::to_string(child) + self.substr(self.find(' '));
    const std::string busy = "Another submission of this job (PC7_Job0) is under way: ";
    const std::string left = "A submission of this job (PC7_Job0) by ";
    struct Case {
        const char* name;
        std::string content;
        int ageSeconds;
        std::string message;  // the start of the one message
        bool submitted;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(share);
        SetUp();
        ui.messages.clear();
        WriteFile(share + "/PC7_Job0/Data/theirs.txt", "theirs");
        WriteFile(claim, c.content);
        fs::last_write_time(claim,
                            fs::file_time_type::clock::now() - std::chrono::seconds(c.ageSeconds));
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
        fs::remove_all(share);
        SetUp();
        ui.messages.clear();
        const std::set<std::string> before = (c.arrange(), ShareTree());
        ctx.nameChosenByProgram = true;
        ctx.nameTaken = false;
        EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
        EXPECT_TRUE(ctx.nameTaken);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(ShareTree(), before);
    }
    // Any other failure is told as ever.
    fs::remove_all(share);
    SetUp();
    files.push_back(dir / "src/missing.txt");
    ctx.nameTaken = false;
    EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
    EXPECT_FALSE(ctx.nameTaken);
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(SubmitTest, RequestCopiesAKilledSubmissionOfThisComputerLeftAreRemoved) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const std::string ours = share + "/.PC7_Old.jrq.tmpAbCd1234";
    const std::string fresh = share + "/.PC7_New.jrq.tmpAbCd1234";
    const std::string others = share + "/.PC9_Old.jrq.tmpAbCd1234";
    const std::string notACopy = share + "/.PC7_Old.jrq.part";
    for (const std::string& path : {ours, fresh, others, notACopy}) WriteFile(path, "half");
    for (const std::string& path : {ours, others, notACopy}) fs::last_write_time(path, old);
    ASSERT_TRUE(SubmitJob(job, files, edits, ctx));
    EXPECT_FALSE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(fresh)) << "may be a live submission's";
    EXPECT_TRUE(fs::exists(others)) << "another computer's";
    EXPECT_TRUE(fs::exists(notACopy));
}

TEST_F(SubmitTest, EntriesThatNameNothingToCopyAreNamed) {
    const std::string notSubmitted = ".\nThe job will not be submitted.";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(share);
        SetUp();
        ui.messages.clear();
        job.JobType = Data;
        c.arrange();
        EXPECT_FALSE(SubmitJob(job, files, edits, ctx));
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(ShareTree().empty());
    }
}

TEST_F(SubmitTest, ProgressOfTheDataCopyIsReported) {
    struct Recorder : platform::CopyObserver {
        platform::CopyProgress last;
        bool Progress(const platform::CopyProgress& p) override {
            last = p;
            return true;
        }
        bool ConfirmReplace(const std::string&) override { return false; }
    } recorder;
    ctx.copyObserver = &recorder;
    ASSERT_TRUE(SubmitJob(job, files, edits, ctx));
    EXPECT_EQ(recorder.last.bytesDone, 6u);
    EXPECT_EQ(recorder.last.bytesTotal, 6u);
    EXPECT_FALSE(recorder.last.currentFile.empty());
}

TEST_F(SubmitTest, FlowAsksOfflineOnceThenOffersTheStatus) {
    WriteFile(share + "/Status/QZSTATUS.TXT", "[System]\r\nSystemStatus=Offline\r\n");
    test::CountingClock clock;
    bool offlineAsked = false;
    // The window disables its buttons here: after the offline question, before the submission.
    std::vector<std::size_t> messagesBeforeSubmit;
    ctx.beforeSubmit = [&] { messagesBeforeSubmit.push_back(ui.messages.size()); };

    ui.answers = {Answer::No};
    EXPECT_EQ(RunSubmitFlow(job, files, edits, ctx, offlineAsked, clock),
              SubmitOutcome::NotSubmitted);
    EXPECT_TRUE(offlineAsked);
    EXPECT_TRUE(messagesBeforeSubmit.empty());
    EXPECT_EQ(ui.Texts(),
              (std::vector<std::string>{
                  "The server \\\\SRV is offline.  Are you sure you want to submit this "
                  "job to it?"}));
    EXPECT_TRUE(ShareTree().empty());

    ui.messages.clear();
    ui.answers = {Answer::Yes};
    EXPECT_EQ(RunSubmitFlow(job, files, edits, ctx, offlineAsked, clock),
              SubmitOutcome::SubmittedViewStatus);
    ASSERT_EQ(ui.messages.size(), 1u) << "the offline question is asked once per run";
    EXPECT_EQ(messagesBeforeSubmit, std::vector<std::size_t>{0});
    EXPECT_EQ(ui.messages[0].text,
              "PC7, your job has been submitted, would you like to view the server status?");
    EXPECT_EQ(ui.messages[0].caption, "Alert");
}

}  // namespace
}  // namespace varnix
