/*
 * Runs a whole TestServer on a temporary directory and judges it by the files in its share:
 * requests (.jrq) and messages (.qzm) go in, and the status file, the log and the job folders are
 * read back. Time comes from a FakeClock, so recording moves on only when a test advances the
 * clock and then calls Poll. A file is taken at the second Poll that finds it unchanged, so a
 * typical test places files, polls twice, advances the clock and polls again. Other tests cover
 * links planted in the share, stopping and restarting, and starts that must be refused.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "server/abort.h"
#include "temp_dir.h"
#include "testserver/server.h"

namespace varnix::testserver {
namespace {

namespace fs = std::filesystem;
using platform::ProfileSnapshot;

// Time stands still until Advance is called, which makes the time texts predictable: t0 at first,
// t2000 after two advances of one second. A server sees advances made after it was built, so it
// works on this very object, which must outlive it.
class FakeClock : public ServerClock {
  public:
    std::chrono::steady_clock::time_point Now() override { return now; }
    std::string Timestamp() override {
        return "t" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        now.time_since_epoch())
                                        .count());
    }
    // The cast is needed because a duration in floating-point seconds does not convert by itself
    // to the whole ticks of steady_clock.
    void Advance(double seconds) {
        now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
    }

    std::chrono::steady_clock::time_point now{};
};

// Gives each test its own temporary root with a server named SRV already running on it. The
// helpers read the share from disk at each call, so a value always shows what the server last
// wrote.
class TestServerFixture : public ::testing::Test {
  protected:
    void SetUp() override { server_ = StartServer(); }

    // Kept apart from SetUp so that a test can start a second server on the same root, as the
    // restart test does. The start is checked with EXPECT_TRUE because a gtest ASSERT cannot be
    // used in a function that returns a value.
    std::unique_ptr<TestServer> StartServer() {
        ServerOptions options;
        options.name = "SRV";
        options.root = root_.path();
        // One second per disc lets Advance(1) finish exactly one disc.
        options.discSeconds = 1;
        options.description = "Bench server";
        options.driveSpaceMb = 1234;
        options.echo = false;
        auto server = std::make_unique<TestServer>(options, clock_);
        std::string error;
        EXPECT_TRUE(server->Start(error)) << error;
        return server;
    }

    // The folder name SRV must stay equal to options.name in StartServer, or the helpers would
    // look in a share that no server uses.
    std::string Share() const { return root_ / "SRV/VarnixJobsNW"; }

    // Placed the way a client does it: written aside, then renamed into place.
    void PlaceFile(const std::string& name, const std::string& text) {
        // The server passes over names that begin with a dot, so a Poll cannot take the text half
        // written. The rename stays inside one folder and puts the whole file in place in one
        // step.
        test::WriteFile(Share() + "/.placing", text);
        fs::rename(Share() + "/.placing", Share() + "/" + name);
    }

    // A file is taken at the second look that finds it unchanged.
    void Take() {
        // Neither look moves the clock, so a job taken here can start, but a disc ends only if an
        // earlier Advance made it due.
        server_->Poll();
        server_->Poll();
    }

    std::string StatusText() const { return test::ReadFile(Share() + "/Status/QZSTATUS.TXT"); }
    ProfileSnapshot Status() const { return ProfileSnapshot::Parse(StatusText()); }
    // A key that is absent gives <missing>, while a key with nothing after the equals sign gives
    // an empty string. The tests rely on the difference: TimeCompleted is empty while a job runs,
    // but JobList has no Job0 at all once the queue is empty.
    std::string Value(const std::string& section, const std::string& key) const {
        // The snapshot is held in a variable so that it lives until the value found in it has been
        // copied into the returned string.
        ProfileSnapshot status = Status();
        const auto value = status.Find(section, key);
        return value ? std::string(*value) : "<missing>";
    }
    std::string Log() const { return test::ReadFile(Share() + "/Log/QZLog.txt"); }

    // Members are destroyed in reverse order, so the server goes first. It still writes files when
    // it goes offline, and needs the directory and the clock for that.
    test::TempDir root_;
    FakeClock clock_;
    std::unique_ptr<TestServer> server_;
};

TEST_F(TestServerFixture, RunsAJobFromRequestToCompleted) {
    EXPECT_EQ(Value("System", "SystemDesc"), "Bench server");
    EXPECT_EQ(Value("System", "SystemStatus"), "Idle");
    EXPECT_EQ(Value("System", "DriveSpace"), "1234");
    for (const char* key : {"GoodDiscsLife", "BadDiscsLife", "GoodDiscsLaunch", "BadDiscsLaunch"})
        EXPECT_EQ(Value("System", key), "0") << key;

    // The files have to exist before the request is taken, because a request that names a missing
    // file ends as a failed job.
    test::WriteFile(Share() + "/PC7_Job0/Data/readme.txt", "hello");
    test::WriteFile(Share() + "/PC7_Job0/Print/VarnixSample.std", "label");
    PlaceFile("PC7_Job0.jrq",
              "BurnSpeed=0\r\nDataImageType=JOLIET\r\nClientSW=VarnixClient\r\nClientID=PC7\r\n"
              "JobID=Job0\r\nImportance=4\r\nCopies=2\r\nNotifyClient=Message\r\n"
              "PrintLabel=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Print\\VarnixSample.std\r\n"
              "Data=\\\\SRV\\VarnixJobsNW\\PC7_Job0\\Data\r\n");
    // Without an Importance line this job gets the default of 4, the same as the job above, so it
    // waits behind it.
    PlaceFile("PC8_Job1.jrq", "ClientID=PC8\r\nJobID=Job1\r\nCopies=1\r\n");

    server_->Poll();
    EXPECT_TRUE(fs::exists(Share() + "/PC7_Job0.jrq")) << "taken before it was seen twice";
    server_->Poll();
    EXPECT_FALSE(fs::exists(Share() + "/PC7_Job0.jrq"));
    EXPECT_FALSE(fs::exists(Share() + "/PC8_Job1.jrq"));

    EXPECT_EQ(Value("System", "SystemStatus"), "Busy");
    // Job0 as a key is the place in the list, counted from 0, and has nothing to do with the
    // JobID, which happens to read the same here. The value is the name of the job's own section.
    EXPECT_EQ(Value("JobList", "Job0"), "PC7_Job0");
    EXPECT_EQ(Value("JobList", "Job1"), "PC8_Job1");
    EXPECT_EQ(Value("PC7_Job0", "JobID"), "Job0");
    EXPECT_EQ(Value("PC7_Job0", "ClientID"), "PC7");
    EXPECT_EQ(Value("PC7_Job0", "CurrentStatus"), "Recording disc 1 of 2");
    EXPECT_EQ(Value("PC7_Job0", "TimeCreated"), "t0");
    EXPECT_EQ(Value("PC7_Job0", "TimeStarted"), "t0");
    EXPECT_EQ(Value("PC7_Job0", "TimeCompleted"), "");
    EXPECT_EQ(Value("PC7_Job0", "DiscsRemaining"), "2");
    EXPECT_EQ(Value("PC8_Job1", "CurrentStatus"), "Queued");
    EXPECT_EQ(Value("PC8_Job1", "JobsAhead"), "1");
    // Both discs of PC7_Job0 count, including the one being recorded; the figure drops to 1 when
    // the first of them is done.
    EXPECT_EQ(Value("PC8_Job1", "DiscsAhead"), "2");

    clock_.Advance(1);
    // Poll returns true while work is left.
    EXPECT_TRUE(server_->Poll());
    EXPECT_EQ(Value("PC7_Job0", "CurrentStatus"), "Recording disc 2 of 2");
    EXPECT_EQ(Value("PC7_Job0", "GoodDiscs"), "1");
    EXPECT_EQ(Value("PC7_Job0", "DiscsRemaining"), "1");
    EXPECT_EQ(Value("PC8_Job1", "DiscsAhead"), "1");

    clock_.Advance(1);
    server_->Poll();
    // One Poll ends the first job and starts the next, so PC8_Job1 moves up to place 0 and is
    // already recording.
    EXPECT_EQ(Value("JobList", "Job0"), "PC8_Job1");
    EXPECT_EQ(Value("CompletedJobs", "Job0"), "PC7_Job0");
    EXPECT_EQ(Value("PC7_Job0", "CurrentStatus"), "Completed");
    // Two advances of 1000 ms each, counted from t0.
    EXPECT_EQ(Value("PC7_Job0", "TimeCompleted"), "t2000");
    EXPECT_EQ(Value("PC7_Job0", "GoodDiscs"), "2");
    EXPECT_EQ(Value("PC7_Job0", "BadDiscs"), "0");
    EXPECT_EQ(Value("PC7_Job0", "DiscsRemaining"), "0");
    EXPECT_EQ(Value("PC8_Job1", "CurrentStatus"), "Recording disc 1 of 1");
    EXPECT_EQ(Value("PC8_Job1", "JobsAhead"), "0");

    clock_.Advance(1);
    EXPECT_FALSE(server_->Poll()) << "nothing left to do";
    EXPECT_EQ(Value("System", "SystemStatus"), "Idle");
    EXPECT_EQ(Value("JobList", "Job0"), "<missing>");
    // The completed list has the newest job first, so the job that ended last takes place 0 and
    // pushes the other to 1.
    EXPECT_EQ(Value("CompletedJobs", "Job0"), "PC8_Job1");
    EXPECT_EQ(Value("CompletedJobs", "Job1"), "PC7_Job0");
    // Two discs of the first job and one of the second. Both counters agree here because this
    // share has seen only one run; the restart test shows them part.
    EXPECT_EQ(Value("System", "GoodDiscsLaunch"), "3");
    EXPECT_EQ(Value("System", "GoodDiscsLife"), "3");
    EXPECT_TRUE(fs::exists(Share() + "/PC7_Job0/Data/readme.txt")) << "kept without DeleteFiles";

    std::string text = StatusText();
    // Steps through every line feed and wants a carriage return before it. The test for at > 0
    // comes first so that a line feed at the very start is not followed by a read before the text.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "bare LF at " << at;

    std::string log = Log();
    for (const char* event : {"Request PC7_Job0 received", "Job PC7_Job0 queued",
                              "Job PC7_Job0 started", "Job PC7_Job0 Completed"})
        EXPECT_NE(log.find(event), std::string::npos) << event;
    EXPECT_NE(log.find("\r\n"), std::string::npos);
}

TEST_F(TestServerFixture, DeleteFilesRemovesOnlyTheJobFolderInsideTheShare) {
    test::WriteFile(Share() + "/PC_Job/Data/a.txt", "a");
    test::WriteFile(Share() + "/PC_Other/Data/b.txt", "b");
    // A job folder that is a link leads out of the share: it is left alone.
    test::WriteFile(root_ / "outside/keep.txt", "keep");
    // Removing this folder by following the link would delete keep.txt outside the share. The
    // request for PC_Link below asks for just that with DeleteFiles=YES.
    fs::create_directory_symlink(root_ / "outside", Share() + "/PC_Link");

    PlaceFile("PC_Job.jrq",
              "DeleteFiles=YES\r\nCopies=1\r\nData=\\\\SRV\\VarnixJobsNW\\PC_Job\\Data\r\n");
    PlaceFile("PC_Link.jrq", "DeleteFiles=YES\r\nCopies=1\r\n");
    Take();
    // Two seconds cover both one-disc jobs: a single Poll catches up with all the discs that are
    // due, starting the second job in between.
    clock_.Advance(2);
    EXPECT_FALSE(server_->Poll());

    EXPECT_EQ(Value("PC_Job", "CurrentStatus"), "Completed");
    EXPECT_EQ(Value("PC_Link", "CurrentStatus"), "Completed");
    EXPECT_FALSE(fs::exists(Share() + "/PC_Job"));
    EXPECT_TRUE(fs::exists(Share() + "/PC_Other/Data/b.txt"));
    EXPECT_TRUE(fs::exists(root_ / "outside/keep.txt"));
    // Even the link itself stays, not just what it points to.
    EXPECT_TRUE(fs::is_symlink(Share() + "/PC_Link"));
    EXPECT_NE(Log().find("Job folder PC_Link left alone"), std::string::npos);
}

TEST_F(TestServerFixture, AbortMessageEndsTheJobAndIsRemoved) {
    test::WriteFile(Share() + "/PC1_Job1/Data/a.txt", "a");
    PlaceFile("PC1_Job1.jrq",
              "DeleteFiles=YES\r\nCopies=3\r\nData=\\\\SRV\\VarnixJobsNW\\PC1_Job1\\Data\r\n");
    PlaceFile("PC1_Job2.jrq", "Copies=1\r\n");
    Take();
    // Finishes one of the three discs, so that the abort has a good disc to keep in its count.
    clock_.Advance(1);
    server_->Poll();
    ASSERT_EQ(Value("PC1_Job1", "GoodDiscs"), "1");

    PlaceFile("pc1_job1.qzm", "Message=Abort\r\nClientID=PC1\r\n");  // names match without case
    PlaceFile("PC1_Gone.qzm", "Message=Abort\r\nClientID=PC1\r\n");
    // Names a job that exists but asks for something other than an abort. The file is still
    // removed, and the log notes that it was ignored.
    PlaceFile("PC1_Job2.qzm", "Message=Hello\r\n");
    Take();

    for (const char* name : {"pc1_job1.qzm", "PC1_Gone.qzm", "PC1_Job2.qzm"})
        EXPECT_FALSE(fs::exists(Share() + "/" + name)) << name;
    // The job keeps the spelling of its request, although the message that ended it was in lower
    // case.
    EXPECT_EQ(Value("CompletedJobs", "Job0"), "PC1_Job1");
    EXPECT_EQ(Value("PC1_Job1", "CurrentStatus"), "Aborted");
    EXPECT_EQ(Value("PC1_Job1", "GoodDiscs"), "1");
    EXPECT_EQ(Value("PC1_Job1", "DiscsRemaining"), "0");
    EXPECT_NE(Value("PC1_Job1", "TimeCompleted"), "");
    EXPECT_FALSE(fs::exists(Share() + "/PC1_Job1")) << "DeleteFiles holds for aborted jobs too";
    // The message that is no abort left the other job running.
    EXPECT_EQ(Value("JobList", "Job0"), "PC1_Job2");
    // Aborting the recording job frees the server for the next one, which starts without any
    // advance of the clock.
    EXPECT_EQ(Value("PC1_Job2", "CurrentStatus"), "Recording disc 1 of 1");

    std::string log = Log();
    EXPECT_NE(log.find("Abort for PC1_Gone ignored: no such job"), std::string::npos);
    EXPECT_NE(log.find("Message PC1_Job2.qzm ignored"), std::string::npos);
}

// Both files become ready in the same Poll. For this result the request has to be taken before the
// message, or the abort would find no such job, and both before the next job is started.
TEST_F(TestServerFixture, AbortPlacedWithItsRequestEndsTheJobBeforeItStarts) {
    PlaceFile("PC_J.jrq", "Copies=2\r\n");
    PlaceFile("PC_J.qzm", "Message=Abort\r\n");
    Take();
    EXPECT_EQ(Value("PC_J", "CurrentStatus"), "Aborted");
    EXPECT_EQ(Value("PC_J", "TimeStarted"), "");
    EXPECT_EQ(Value("System", "GoodDiscsLaunch"), "0");
}

TEST_F(TestServerFixture, RequestsItCannotUseEndAsFailedJobs) {
    test::WriteFile(root_ / "outside/keep.txt", "keep");
    struct Case {
        std::string file;        // request file name in the share root
        std::string text;        // its content
        std::string listedAs;    // the identifier in the status file
        std::string statusPart;  // part of its CurrentStatus
    };
    // The cases fall into three groups: files named in the request that do not exist, contents
    // that cannot be read, and file names that cannot serve as a job key. For the last group the
    // job is listed under a name with underscores in place of what was refused, so PC_a:b becomes
    // PC_a_b. In PC_Huge the JobID alone fills the 1048576 bytes allowed, and the rest of the text
    // takes the file over the limit.
    const Case cases[] = {
        {"PC_Missing.jrq", "Copies=1\r\nData=\\\\SRV\\VarnixJobsNW\\PC_Missing\\Data\r\n",
         "PC_Missing", "Failed: missing file Data=\\\\SRV\\VarnixJobsNW\\PC_Missing\\Data"},
        {"PC_Audio.jrq", "AudioFile=/no/such/track.wav\r\n", "PC_Audio",
         "Failed: missing file AudioFile=/no/such/track.wav"},
        {"PC_Bad.jrq", "Copies=lots\r\n", "PC_Bad", "Failed: bad line 1: Copies"},
        {"PC_Inject.jrq", "JobID=x\r[System]\rSystemStatus=Offline\r\n", "PC_Inject",
         "Failed: bad line 1: control character"},
        {"PC_a:b.jrq", "Copies=1\r\n", "PC_a_b", "Failed: character ':' in job name"},
        {"PC_\x01x.jrq", "Copies=1\r\n", "PC__x", "Failed: control character in job name"},
        {"PC\\..\\..\\outside.jrq", "DeleteFiles=YES\r\nCopies=1\r\n", "PC_.._.._outside",
         "Failed: character '\\' in job name"},
        {"PC_Huge.jrq", "Copies=1\r\nJobID=" + std::string(1 << 20, 'x') + "\r\n", "PC_Huge",
         "Failed: file larger than 1048576 bytes"},
        {"PC_dot..jrq", "DeleteFiles=YES\r\n", "PC_dot_", "Failed: job name ends with a dot"},
    };
    for (const Case& c : cases) PlaceFile(c.file, c.text);
    // Two looks are enough without moving the clock, since none of these jobs is ever recorded.
    Take();

    EXPECT_EQ(Value("System", "SystemStatus"), "Idle");
    EXPECT_EQ(Value("JobList", "Job0"), "<missing>");
    std::string log = Log();
    for (const Case& c : cases) {
        EXPECT_FALSE(fs::exists(Share() + "/" + c.file)) << c.file;
        EXPECT_EQ(Value(c.listedAs, "CurrentStatus").rfind(c.statusPart, 0), 0u)
            << c.listedAs << ": " << Value(c.listedAs, "CurrentStatus");
        // Skips the 8 characters of "Failed: ", because the log must hold the reason but need not
        // hold that word.
        EXPECT_NE(log.find(c.statusPart.substr(8)), std::string::npos) << c.statusPart;
    }
    EXPECT_TRUE(fs::exists(root_ / "outside/keep.txt"));
    EXPECT_FALSE(server_->Poll());
}

// Blanks at the ends and quotes around a value are what readers of such files tend to strip. The
// texts have to survive twice, when the request is parsed and when the status file is written and
// read again.
TEST_F(TestServerFixture, ClientTextsReadBackFromTheStatusFileUnchanged) {
    struct Case {
        std::string key, jobId, clientId;
    };
    const Case cases[] = {
        {"PC_Lead", "  two blanks", "PC"},
        {"PC_Trail", "trailing\t", " PC "},
        {"PC_Quotes", "\"quoted\"", "'PC'"},
        {"PC_Mixed", "a \"b\" c", "\"PC"},
    };
    for (const Case& c : cases)
        PlaceFile(c.key + ".jrq", "ClientID=" + c.clientId + "\r\nJobID=" + c.jobId + "\r\n");
    Take();
    for (const Case& c : cases) {
        EXPECT_EQ(Value(c.key, "JobID"), c.jobId) << c.key;
        EXPECT_EQ(Value(c.key, "ClientID"), c.clientId) << c.key;
    }
}

TEST_F(TestServerFixture, KeysThatWouldMeetAnotherSectionAreListedApart) {
    PlaceFile("PC_a]b.jrq", "Copies=1\r\n");
    // Listed under its own key, this job would write into the [System] section, which holds the
    // state of the server. It is listed as System_ instead and still keeps the JobID from its
    // request.
    PlaceFile("System.jrq", "JobID=x\r\n");
    Take();
    EXPECT_EQ(Value("PC_a_b", "CurrentStatus"), "Failed: character ']' in job name");
    EXPECT_EQ(Value("System_", "CurrentStatus"), "Failed: job name taken by the status file");
    EXPECT_EQ(Value("System_", "JobID"), "x");
    EXPECT_EQ(Value("System", "SystemStatus"), "Idle");
    // Shows that nothing of the refused request reached the real section.
    EXPECT_EQ(Value("System", "JobID"), "<missing>");
}

// Requests and the status file hold the code page (0xE9 = é); the folders, the
// message files the client places and the log are UTF-8.
TEST_F(TestServerFixture, AccentedJobsRunWithTheStatusFileInTheCodePage) {
    test::WriteFile(Share() + "/PC7_Caf\u00E9/Data/Gr\u00FC\u00DFe \u20AC.txt", "a");
    // The file name is UTF-8 while the text inside is in the code page, so é is two bytes in the
    // one and the single byte 0xE9 in the other. The literal is split after \xDF because the e
    // that follows would otherwise be read as one more hex digit.
    PlaceFile("PC7_Caf\u00E9.jrq",
              "ClientID=PC7\r\nJobID=Caf\xE9\r\nDeleteFiles=YES\r\nCopies=1\r\n"
              "Data=\\\\SRV\\VarnixJobsNW\\PC7_Caf\xE9\\Data\\Gr\xFC\xDF"
              "e \x80.txt\r\n");
    // Its Data folder is never created, so this job fails, and its message carries an accented
    // path into both the status file and the log.
    PlaceFile("PC7_No\u00EBl.jrq",
              "ClientID=PC7\r\nJobID=No\xEBl\r\nCopies=1\r\n"
              "Data=\\\\SRV\\VarnixJobsNW\\PC7_No\xEBl\\Data\r\n");
    // Neither character exists in Windows-1252. In the harmless name each of their six UTF-8 bytes
    // becomes an underscore, after the one that was there already.
    PlaceFile("PC7_\u65E5\u672C.jrq", "ClientID=PC7\r\nCopies=1\r\n");
    PlaceFile("PC7_Gr\u00FC\u00DF.jrq", "ClientID=PC7\r\nCopies=2\r\n");
    Take();

    std::string status = StatusText();
    // The text is compared as raw bytes, since the encoding is the point here. The leading line
    // end makes sure that the section header starts a line.
    EXPECT_NE(status.find("\r\n[PC7_Caf\xE9]\r\nJobID=Caf\xE9\r\nClientID=PC7\r\n"
                          "CurrentStatus=Recording disc 1 of 1\r\n"),
              std::string::npos)
        << status;
    EXPECT_NE(status.find("\r\n[JobList]\r\nJob0=PC7_Caf\xE9\r\nJob1=PC7_Gr\xFC\xDF\r\n"),
              std::string::npos)
        << status;
    // Without a JobID line the identifier is the key, in the code page too.
    EXPECT_NE(status.find("[PC7_Gr\xFC\xDF]\r\nJobID=PC7_Gr\xFC\xDF\r\n"), std::string::npos);
    EXPECT_NE(status.find("[PC7_No\xEBl]\r\nJobID=No\xEBl\r\nClientID=PC7\r\nCurrentStatus="
                          "Failed: missing file Data=\\\\SRV\\VarnixJobsNW\\PC7_No\xEBl\\Data\r\n"),
              std::string::npos)
        << status;
    // A name the code page cannot hold cannot be listed: refused, under a harmless name.
    EXPECT_EQ(Value("PC7_______", "CurrentStatus"),
              "Failed: job name outside the code page (Windows-1252)");
    // 0xC3 is the first byte of é, ë, ü and ß in UTF-8, so finding it would mean that a name was
    // written without conversion.
    EXPECT_EQ(status.find("\xC3"), std::string::npos) << "UTF-8 in the status file";

    // The client names the message after the identifier in the status file; on
    // disk that name is UTF-8.
    const std::string message = platform::LocalPath(
        AbortMessagePath("PC7_Gr\xFC\xDF", "\\\\SRV", "\\VarnixJobsNW\\"), root_.path());
    // Ties the client's side to the server's: the path the client would build from the identifier
    // in the status file must be the one where the test places its message.
    ASSERT_EQ(message, Share() + "/PC7_Gr\u00FC\u00DF.qzm");
    PlaceFile("PC7_Gr\u00FC\u00DF.qzm", "Message=Abort\r\nClientID=PC7\r\n");
    // The first look ends the only disc of the Café job and starts the next one; the second look
    // takes the message and aborts that job while it records.
    clock_.Advance(1);
    Take();
    EXPECT_EQ(Value("PC7_Caf\xE9", "CurrentStatus"), "Completed");
    EXPECT_EQ(Value("PC7_Gr\xFC\xDF", "CurrentStatus"), "Aborted");
    EXPECT_FALSE(fs::exists(Share() + "/PC7_Caf\u00E9")) << "DeleteFiles";

    const std::string log = Log();
    // Text that is UTF-8 already comes back unchanged, so a code page byte in the log would show
    // up as a difference.
    EXPECT_EQ(platform::ToUtf8(log), log) << "the log is UTF-8";
    for (const char* event : {"Job PC7_Caf\u00E9 Completed", "Job folder PC7_Caf\u00E9 removed",
                              "Abort requested for PC7_Gr\u00FC\u00DF",
                              "missing file Data=\\\\SRV\\VarnixJobsNW\\PC7_No\u00EBl\\Data"})
        EXPECT_NE(log.find(event), std::string::npos) << event << "\n" << log;
}

// A character that the code page lacks turns into a question mark here, and the server still
// starts. A job name with such a character is refused instead, as the name has to identify the
// job.
TEST(TestServerStart, TheDescriptionTypedHereIsListedInTheCodePage) {
    test::TempDir root;
    FakeClock clock;
    ServerOptions options;
    options.name = "SRV";
    options.root = root.path();
    options.description = "Caf\u00E9 \u65E5";
    options.echo = false;
    TestServer server(options, clock);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    EXPECT_NE(test::ReadFile(root / "SRV/VarnixJobsNW/Status/QZSTATUS.TXT")
                  .find("\r\nSystemDesc=Caf\xE9 ?\r\n"),
              std::string::npos);
}

TEST_F(TestServerFixture, SecondRequestForAQueuedJobLeavesTheQueuedOneAlone) {
    test::WriteFile(Share() + "/PC_J/Data/a.txt", "a");
    PlaceFile("PC_J.jrq", "Copies=2\r\nData=\\\\SRV\\VarnixJobsNW\\PC_J\\Data\r\n");
    Take();
    // This request is a duplicate and also has a bad Copies line. Being a duplicate decides: no
    // failed job is listed under the key of the running one, and DeleteFiles does not touch the
    // folder that job still uses.
    PlaceFile("PC_J.jrq", "DeleteFiles=YES\r\nCopies=lots\r\n");
    Take();
    EXPECT_FALSE(fs::exists(Share() + "/PC_J.jrq"));
    EXPECT_EQ(Value("PC_J", "CurrentStatus"), "Recording disc 1 of 2");
    EXPECT_EQ(Value("CompletedJobs", "Job0"), "<missing>");
    EXPECT_TRUE(fs::exists(Share() + "/PC_J/Data/a.txt"));
    EXPECT_NE(Log().find("Request PC_J refused: job PC_J is already in the queue"),
              std::string::npos);
}

TEST_F(TestServerFixture, FilesStillBeingPlacedAreLeftForLater) {
    // NEW followed by six letters or digits is left alone, with or without .jrq. NEWTON_Job has
    // seven characters after NEW and is taken as a request.
    test::WriteFile(Share() + "/NEWa1B2c3", "Copies=1\r\n");
    test::WriteFile(Share() + "/NEWa1B2c3.jrq", "Copies=1\r\n");
    test::WriteFile(Share() + "/.PC_Hidden.jrq", "Copies=1\r\n");
    // A client whose name begins with NEW is served all the same.
    test::WriteFile(Share() + "/NEWTON_Job.jrq", "Copies=1\r\n");
    test::WriteFile(Share() + "/PC_Slow.jrq", "Copies=1\r\n");

    EXPECT_TRUE(server_->Poll()) << "files seen once are work still waiting";
    // The file grows from 10 to 23 bytes after its first look, so the second look finds it changed
    // and counts as a first one again. Only the third Poll takes it, with the ClientID line that
    // came late.
    test::WriteFile(Share() + "/PC_Slow.jrq", "Copies=1\r\nClientID=PC\r\n");  // still growing
    server_->Poll();
    EXPECT_TRUE(fs::exists(Share() + "/PC_Slow.jrq"));
    EXPECT_FALSE(fs::exists(Share() + "/NEWTON_Job.jrq"));
    server_->Poll();
    EXPECT_FALSE(fs::exists(Share() + "/PC_Slow.jrq"));
    EXPECT_EQ(Value("PC_Slow", "ClientID"), "PC");

    for (const char* name : {"NEWa1B2c3", "NEWa1B2c3.jrq", ".PC_Hidden.jrq"})
        EXPECT_TRUE(fs::exists(Share() + "/" + name)) << name;
}

TEST_F(TestServerFixture, StopGoesOfflineAndLifeCountersOutliveTheRun) {
    PlaceFile("PC_A.jrq", "Copies=2\r\n");
    PlaceFile("PC_B.jrq", "Copies=1\r\n");
    Take();
    // Two seconds finish both discs of PC_A in one Poll and leave PC_B recording, so Stop meets a
    // job that is not done.
    clock_.Advance(2);
    server_->Poll();
    ASSERT_EQ(Value("PC_B", "CurrentStatus"), "Recording disc 1 of 1");

    server_->Stop();
    EXPECT_EQ(Value("System", "SystemStatus"), "Offline");
    EXPECT_EQ(Value("PC_B", "CurrentStatus"), "Failed: server stopped");
    EXPECT_EQ(Value("JobList", "Job0"), "<missing>");
    EXPECT_NE(Log().find("offline"), std::string::npos);
    EXPECT_FALSE(server_->Poll());

    // The new server starts before the assignment destroys the old one. The old one must therefore
    // write nothing more after Stop, or its Offline would replace the Idle expected below.
    server_ = StartServer();
    EXPECT_EQ(Value("System", "SystemStatus"), "Idle");
    // Only the two discs of PC_A count, as the disc of PC_B was never finished. The new run takes
    // the life counter over from the share and begins its own launch counter at 0.
    EXPECT_EQ(Value("System", "GoodDiscsLife"), "2");
    EXPECT_EQ(Value("System", "GoodDiscsLaunch"), "0");
}

TEST_F(TestServerFixture, LinksPlantedInTheShareNeverReceiveItsFiles) {
    // Each case plants something in the running server's share; its next
    // writes of the status file and the log must all stay inside the share.
    struct Case {
        const char* what;
        std::function<void(const std::string& share, const std::string& outside)> plant;
    };
    const Case cases[] = {
        {"status file linked out",
         [](const std::string& share, const std::string& outside) {
             fs::remove(share + "/Status/QZSTATUS.TXT");
             fs::create_symlink(outside + "/victim", share + "/Status/QZSTATUS.TXT");
         }},
        {"log linked out",
         [](const std::string& share, const std::string& outside) {
             fs::remove(share + "/Log/QZLog.txt");
             fs::create_symlink(outside + "/victim", share + "/Log/QZLog.txt");
         }},
        {"log a second name of an outside file",
         [](const std::string& share, const std::string& outside) {
             fs::remove(share + "/Log/QZLog.txt");
             // A hard link is an ordinary file by type, so a check for symbolic links does not
             // notice it; what gives it away is that the file has more than one name.
             fs::create_hard_link(outside + "/victim", share + "/Log/QZLog.txt");
         }},
        {"status folder linked out",
         [](const std::string& share, const std::string& outside) {
             fs::remove_all(share + "/Status");
             // With the folder itself linked, a plain new file would land outside without touching
             // the victim. The count of entries at the end is there to catch that.
             fs::create_directory_symlink(outside, share + "/Status");
         }},
        {"log folder linked out",
         [](const std::string& share, const std::string& outside) {
             fs::remove_all(share + "/Log");
             fs::create_directory_symlink(outside, share + "/Log");
         }},
        {"temporary status name linked out",
         [](const std::string& share, const std::string& outside) {
             // The server runs inside this process, so getpid gives its process id as well. Links
             // are planted for the numbers 0 to 63, and writing through any of them would change
             // the victim.
             for (int i = 0; i < 64; ++i)
                 fs::create_symlink(outside + "/victim", share + "/Status/.QZSTATUS.TXT.tmp" +
                                                             std::to_string(::getpid()) + "-" +
                                                             std::to_string(i));
         }},
    };
    for (const Case& c : cases) {
        // Both directories are new for each case, so nothing planted earlier is left over. Only
        // clock_ is shared, which does no harm because a job depends on the time that passes, not
        // on where it starts.
        test::TempDir root, outside;
        test::WriteFile(outside / "victim", "untouched");
        ServerOptions options;
        options.name = "SRV";
        options.root = root.path();
        options.discSeconds = 1;
        options.echo = false;
        {
            // The inner block destroys the server before the checks, so that what it writes while
            // going offline is covered too.
            TestServer server(options, clock_);
            std::string error;
            ASSERT_TRUE(server.Start(error)) << error;
            const std::string share = root / "SRV/VarnixJobsNW";
            c.plant(share, outside.path());
            // Written directly because PlaceFile works on the share of the fixture's own server.
            // No Poll runs in the meantime, so the file cannot be seen half written.
            test::WriteFile(share + "/PC_J.jrq", "Copies=1\r\n");
            server.Poll();
            server.Poll();
            clock_.Advance(5);
            server.Poll();
        }  // and goes offline
        EXPECT_EQ(test::ReadFile(outside / "victim"), "untouched") << c.what;
        // Only the victim itself may be there; a second entry means that a file was created
        // through a linked folder.
        std::size_t entries = std::distance(fs::directory_iterator(outside.path()), {});
        EXPECT_EQ(entries, 1u) << c.what;
    }
}

// Here the links are in place before the server starts, unlike the test above, where they appear
// while it runs. Start has to find them before it writes anything, which is why the outside folder
// must still be empty.
TEST(TestServerStart, RefusesToServeAShareWhoseFoldersAreLinks) {
    for (const char* folder : {"Status", "Log"}) {
        test::TempDir root, outside;
        fs::create_directories(root / "SRV/VarnixJobsNW");
        fs::create_directory_symlink(outside.path(), root / "SRV/VarnixJobsNW/" + folder);
        ServerOptions options;
        options.name = "SRV";
        options.root = root.path();
        options.echo = false;
        FakeClock clock;
        TestServer server(options, clock);
        std::string error;
        EXPECT_FALSE(server.Start(error)) << folder;
        EXPECT_NE(error.find("not a folder of the share"), std::string::npos) << error;
        EXPECT_TRUE(fs::is_empty(outside.path())) << folder;
    }
}

// Joined to the root, these names would give the root itself, its parent and a folder two levels
// down, not one folder directly below the root.
TEST(TestServerStart, RefusesAServerNameThatIsNoFolderName) {
    test::TempDir root;
    FakeClock clock;
    for (const char* name : {"", "..", "a/b"}) {
        ServerOptions options;
        options.name = name;
        options.root = root.path();
        options.echo = false;
        TestServer server(options, clock);
        std::string error;
        EXPECT_FALSE(server.Start(error)) << name;
        EXPECT_NE(error, "") << name;
    }
    // A refused start must not leave a half-made share behind.
    EXPECT_TRUE(fs::is_empty(root.path()));
}

}  // namespace
}  // namespace varnix::testserver
