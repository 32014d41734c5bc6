/*
 * Tests the request to abort a job: a small message file placed in the server's share, and the
 * opening of the server's log. The fixture maps the share to a temporary folder, so a test can
 * seed a status file, run the call and read back what reached the disk. A request passes the name
 * checks, the status read and, for an offline server, a question before it writes. The fake UI and
 * clock record messages and waits, which shows how far a request got before it stopped.
 */
#include "server/abort.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <utility>

#include "fake_clock.h"
#include "fake_ui.h"
#include "server/status.h"
#include "temp_dir.h"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using platform::Answer;
using platform::Buttons;
using test::CountingClock;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// \\SRV is <dir>/net/SRV; the rest of dir shows whether anything leaked out.
class AbortTest : public ::testing::Test {
  protected:
    TempDir dir;
    // Members are initialised in the order they are declared, so dir has to stay first: this line
    // and share are built from it.
    test::ScopedEnv root{"VARNIX_NETWORK_ROOT", dir / "net"};
    // The computer name ends up as the ClientID line of the message file.
    test::ScopedEnv computer{"VARNIX_COMPUTERNAME", "PC1"};
    std::string share = dir / "net/SRV/VarnixJobsNW";
    std::string statusPath = StatusFilePath("\\\\SRV");
    JobDescription job = Job("\\\\SRV");
    // Messages pile up from call to call, so a test that makes several calls clears them before it
    // counts again.
    test::FakeUi ui;
    CountingClock clock;

    // Creates the share but no status file, so the server counts as offline until a test calls
    // Online().
    void SetUp() override { fs::create_directories(share); }

    static JobDescription Job(const std::string& server) {
        JobDescription job = ZeroJob();
        SetField(job.Server, server);
        SetField(job.ShareFolder, kShareFolder);
        return job;
    }
    void Online() {
        WriteFile(share + "/Status/QZSTATUS.TXT", "[System]\r\nSystemStatus=Idle\r\n");
    }
    // Collects the paths of files and folders but not their contents, so a file rewritten in place
    // does not change the result.
    std::set<std::string> Tree() const {
        std::set<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            entries.insert(entry.path().string());
        return entries;
    }
};

TEST_F(AbortTest, MessageFileHoldsExactlyTheTwoLines) {
    Online();
    EXPECT_EQ(RequestAbort("PC1_Job1", job, statusPath, ui, clock), AbortResult::Sent);
    EXPECT_EQ(ReadFile(share + "/PC1_Job1.qzm"), "Message=Abort\r\nClientID=PC1\r\n");
    EXPECT_TRUE(ui.messages.empty());
    // A status file that reads well the first time costs no wait.
    EXPECT_TRUE(clock.sleeps.empty());
    // The path is given in its network form, while the file itself was read from the local folder
    // the network root maps it to.
    EXPECT_EQ(AbortMessagePath("PC1_Job1", "\\\\SRV", kShareFolder),
              "\\\\SRV\\VarnixJobsNW\\PC1_Job1.qzm");

    // A long computer name is cut to 31 characters; an earlier file is replaced.
    test::ScopedEnv longName("VARNIX_COMPUTERNAME", std::string(40, 'n'));
    // The old content is longer than the new message (500 bytes against 15 + 42 = 57), so anything
    // left of it would show up in the comparison.
    WriteFile(share + "/PC1_Job2.qzm", std::string(500, 'x'));
    // Called directly, the writer replaces an existing file. It is RequestAbort that stops at one,
    // as the next test shows.
    EXPECT_TRUE(WriteAbortMessage("PC1_Job2", "\\\\SRV", kShareFolder));
    EXPECT_EQ(ReadFile(share + "/PC1_Job2.qzm"),
              "Message=Abort\r\nClientID=" + std::string(31, 'n') + "\r\n");
}

TEST_F(AbortTest, PendingAbortIsNotWrittenAgain) {
    Online();
    // The client differs from this computer's PC1, so a rewritten file could not pass for the old
    // one.
    const std::string pending = "Message=Abort\r\nClientID=OTHER\r\n";
    WriteFile(share + "/PC1_Job1.qzm", pending);
    EXPECT_EQ(RequestAbort("PC1_Job1", job, statusPath, ui, clock), AbortResult::AlreadyPending);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "This job is already in the process of being aborted.");
    EXPECT_EQ(ui.messages[0].caption, "Warning");
    EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
    EXPECT_EQ(ReadFile(share + "/PC1_Job1.qzm"), pending);
}

TEST_F(AbortTest, StatusFileTooBigToReadIsAnErrorNotOffline) {
    const std::string status = share + "/Status/QZSTATUS.TXT";
    WriteFile(status, "");
    // truncate lengthens an existing file but does not create one, hence the empty file first. It
    // sets the size without the test having to write that much data.
    ASSERT_EQ(::truncate(status.c_str(), static_cast<off_t>(platform::kMaxProfileBytes) + 1), 0);
    EXPECT_EQ(RequestAbort("PC1_Job1", job, statusPath, ui, clock), AbortResult::Refused);
    ASSERT_EQ(ui.messages.size(), 1u);
    // The number is the limit plus one, 268435456 + 1, written out as text: a change to
    // kMaxProfileBytes has to be followed here.
    EXPECT_NE(ui.messages[0].text.find("268435457 bytes"), std::string::npos);
    EXPECT_EQ(ui.messages[0].caption, "Error");
    // A missing status file is read again after a wait; one that is too big is given up at once.
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_FALSE(fs::exists(share + "/PC1_Job1.qzm"));
}

TEST_F(AbortTest, OfflineServerAsksFirst) {
    // No status file: offline after five reads.
    const std::string question =
        "The server \\\\SRV is offline, Do you still want to send it an abort message? The "
        "message will be processed the next time the server comes online.";
    // No answer is queued here, so the result rests on the fake UI's default reply counting as a
    // refusal.
    EXPECT_EQ(RequestAbort("PC1_Job1", job, statusPath, ui, clock), AbortResult::Declined);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, question);
    EXPECT_EQ(ui.messages[0].caption, "Warning");
    EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
    // Five reads have four gaps between them, so there are four waits and none after the last
    // read.
    EXPECT_EQ(clock.sleeps, (std::vector<int>{100, 100, 100, 100}));
    EXPECT_FALSE(fs::exists(share + "/PC1_Job1.qzm"));

    // The declined request left no file behind, so the same job can be sent now instead of being
    // found already pending.
    ui.answers = {Answer::Yes};
    EXPECT_EQ(RequestAbort("PC1_Job1", job, statusPath, ui, clock), AbortResult::Sent);
    EXPECT_EQ(ReadFile(share + "/PC1_Job1.qzm"), "Message=Abort\r\nClientID=PC1\r\n");

    // Yes, but the share itself is not there: nothing is written, nothing reported.
    ui.messages.clear();
    ui.answers = {Answer::Yes};
    EXPECT_EQ(RequestAbort("PC1_Job1", Job("\\\\GONE"), StatusFilePath("\\\\GONE"), ui, clock),
              AbortResult::WriteFailed);
    // The one message is the offline question; the failed write is told through the result alone.
    EXPECT_EQ(ui.messages.size(), 1u);
    // A failed write must not create the missing server's folder either.
    EXPECT_FALSE(fs::exists(dir / "net/GONE"));
}

TEST_F(AbortTest, NamesThatWouldLeaveTheShareAreRefused) {
    Online();
    WriteFile(dir / "x.qzm", "");  // where "../x" would point
    // Taken after the setup files are written, so they belong to the state that has to stay
    // unchanged.
    const auto before = Tree();
    const std::string outside = "leads outside the server's share";
    // Each row spoils one of id, server and share folder and keeps the other two usable, so a
    // refusal points to that part. Rows without a fourth value expect the default text.
    struct Case {
        std::string id;
        std::string server;
        std::string shareFolder;
        std::string expected = "cannot be used as a file name";  // part of the message
    } cases[] = {
        {"../x", "\\\\SRV", kShareFolder},
        {"..", "\\\\SRV", kShareFolder},
        {"a\\b", "\\\\SRV", kShareFolder},
        {"a/b", "\\\\SRV", kShareFolder},
        {"con:", "\\\\SRV", kShareFolder},
        {std::string("x\x01"), "\\\\SRV", kShareFolder},
        {"", "\\\\SRV", kShareFolder},
        {"PC1_Job1", "\\\\..", kShareFolder},
        {"PC1_Job1", "\\\\SRV\\..", kShareFolder},
        {"PC1_Job1", "Unknown", kShareFolder, NoServerMessage(kChooseServerInWindow)},
        {"PC1_Job1", "\\\\SRV", "\\..\\..\\", outside},
        {"PC1_Job1", "\\\\SRV", "", outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + " on " + c.server + c.shareFolder);
        JobDescription target = Job(c.server);
        SetField(target.ShareFolder, c.shareFolder);
        ui.messages.clear();
        // Yes is queued for questions that should not come: if one did, the request would go on
        // towards the write instead of ending as a refusal.
        ui.answers = {Answer::Yes, Answer::Yes};
        EXPECT_EQ(RequestAbort(c.id, target, StatusFilePath(c.server), ui, clock),
                  AbortResult::Refused);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, "Error");
        EXPECT_NE(ui.messages[0].text.find(c.expected), std::string::npos) << ui.messages[0].text;
        // The writer can be called without RequestAbort, so it has to refuse the same names by
        // itself.
        EXPECT_FALSE(WriteAbortMessage(c.id, c.server, c.shareFolder));
    }
    // The clock is not reset between rows, so one check covers the whole loop.
    EXPECT_TRUE(clock.sleeps.empty());  // refused before the online test
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(ReadFile(dir / "x.qzm"), "");
}

TEST_F(AbortTest, LogOpensTheLocalPathOfTheShareLog) {
    EXPECT_EQ(ServerLogPath("\\\\SRV", kShareFolder), "\\\\SRV\\VarnixJobsNW\\Log\\QZLog.txt");
    const std::string seen = dir / "seen.txt";
    const std::string viewer = dir / "viewer.sh";
    // The script writes to a temporary name and then renames it. The wait below looks only for the
    // file's existence, and without the rename it could read a half-written one.
    WriteFile(viewer, "#!/bin/sh\nprintf '%s' \"$1\" > '" + seen + ".tmp' && mv '" + seen +
                          ".tmp' '" + seen + "'\n");
    fs::permissions(viewer, fs::perms::owner_all);
    test::ScopedEnv env("VARNIX_VIEWER", viewer);

    // The test makes no log file, so 0 tells that the viewer was started, not that there is a log
    // to show.
    EXPECT_EQ(OpenServerLog("\\\\SRV", kShareFolder, ui), 0);
    EXPECT_TRUE(ui.messages.empty());
    // The viewer runs on its own; wait for it to say what it was given.
    for (int i = 0; i < 2000 && !fs::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait ends after 2000 rounds of 10 ms, about 20 seconds; if the viewer has written
    // nothing by then, this comparison fails.
    EXPECT_EQ(ReadFile(seen), dir / "net/SRV/VarnixJobsNW/Log/QZLog.txt");
}

TEST_F(AbortTest, LogViewerFailureNamesTheProgramAndOffersACopy) {
    // A viewer that does not start gives the start's error number; one that
    // starts and fails at once, the status it ended with.
    WriteFile(dir / "failing-viewer", "#!/bin/sh\nexit 4\n");
    fs::permissions(dir / "failing-viewer", fs::perms::owner_all);
    const std::string log = dir / "net/SRV/VarnixJobsNW/Log/QZLog.txt";
    // An error number and an exit status come back through the same int, so the wording in why is
    // what tells the two cases apart.
    const struct {
        const char* viewer;
        int error;
        const char* why;
    } cases[] = {
        {"no-such-viewer", ENOENT, "could not be started (No such file or directory)."},
        {"failing-viewer", 4, "ended with status 4."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewer);
        const std::string viewer = dir / c.viewer;
        test::ScopedEnv env("VARNIX_VIEWER", viewer);
        ui.messages.clear();
        EXPECT_EQ(OpenServerLog("\\\\SRV", kShareFolder, ui), c.error);
        ASSERT_EQ(ui.messages.size(), 1u);
        // Compares the first line of the message; the offer to save a copy is looked for
        // separately in the whole text.
        EXPECT_EQ(
            ui.messages[0].text.substr(0, ui.messages[0].text.find('\n')),
            "The server log " + log + " could not be shown: the program " + viewer + " " + c.why);
        EXPECT_NE(ui.messages[0].text.find("Save a copy of the log"), std::string::npos);
        EXPECT_EQ(ui.messages[0].caption, "Error");
        EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::YesNo);
    }

    // xdg-open's own statuses are said in words.
    EXPECT_EQ(LogViewerFailure("/x/QZLog.txt", "xdg-open", {0, 3}),
              "The server log /x/QZLog.txt could not be shown: the program xdg-open ended with "
              "status 3: no program is set up to show text files.");
    // A status of 128 plus a signal number is the shell's way to report a killed program, so 137
    // is told as signal 9.
    EXPECT_EQ(LogViewerFailure("/x/QZLog.txt", "xdg-open", {0, 128 + 9}),
              "The server log /x/QZLog.txt could not be shown: the program xdg-open was stopped "
              "by signal 9.");

    // Nothing outside the share is opened, whatever a job file names.
    for (const auto& [server, shareFolder] :
         {std::pair{"\\\\..", kShareFolder}, std::pair{"\\\\SRV", "\\..\\..\\"}}) {
        SCOPED_TRACE(std::string(server) + shareFolder);
        ui.messages.clear();
        // One pair has an unusable server, the other a share folder that climbs out; both give
        // EINVAL and a single error message.
        EXPECT_EQ(OpenServerLog(server, shareFolder, ui), EINVAL);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, "Error");
    }
}

}  // namespace
}  // namespace varnix
