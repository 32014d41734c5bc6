/*
 * Checks how viewers, web addresses and the label designer are handed to other programs, using
 * small shell scripts in a TempDir in place of the real ones. Environment variables and PATH pick
 * the script, so they are set before the call under test. Recorder scripts leave their process id
 * and arguments in a file, which the tests await with Eventually because the child runs on its
 * own. The id then shows whether the ended child was collected. Other scripts fail on purpose to
 * check the reported status, and the last test looks for descriptors that leak into a child.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/opener.h"
#include "temp_dir.h"

namespace varnix::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

// A stand-in program that writes its process id and arguments to out, one per
// line; the file appears whole (renamed into place), so a reader never sees half.
void WriteRecorder(const std::string& path, const std::string& out) {
    // $$ is the id of the started process itself, since the #! line turns that process into the
    // shell. mv is named by its full path because some tests point PATH at a folder without it.
    // out stands between single quotes in the script, so it must not contain one.
    WriteFile(path,
              "#!/bin/sh\n"
              "{ echo $$; for a in \"$@\"; do echo \"$a\"; done; } > '" +
                  out +
                  ".part'\n"
                  "/bin/mv '" +
                  out + ".part' '" + out + "'\n");
    fs::permissions(path, fs::perms::owner_all);
}

// Waits (boundedly) for a condition that another process makes true.
template <class Condition>
bool Eventually(Condition condition) {
    // Up to 1000 naps of 10 ms, so about ten seconds, with one last check after the final nap.
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

bool ProcessGone(const std::string& pid) {
    // A child nobody waits for stays in the table as a zombie.
    return !fs::exists("/proc/" + pid);
}

TEST(OpenWithViewerTest, StartsTheViewerDetachedAndCollectsIt) {
    TempDir dir;
    WriteRecorder(dir / "viewer", dir / "out");
    ScopedEnv viewer("VARNIX_VIEWER", dir / "viewer");
    ASSERT_TRUE(OpenWithViewer("/mnt/varnix/SRV/VarnixJobsNW/Log/QZLog.txt").Ok());
    ASSERT_TRUE(Eventually([&] { return fs::exists(dir / "out"); }));
    const std::string out = ReadFile(dir / "out");
    const std::string pid = out.substr(0, out.find('\n'));
    // The id differs on each run, so it is taken from the first line and put back into the
    // expected text; comparing the whole output also shows that the path was the sole argument.
    EXPECT_EQ(out, pid + "\n/mnt/varnix/SRV/VarnixJobsNW/Log/QZLog.txt\n");
    EXPECT_TRUE(Eventually([&] { return ProcessGone(pid); })) << "viewer " << pid << " not reaped";

    // A path that looks like an option is passed as a path.
    fs::remove(dir / "out");
    // The earlier output had to go first, or the wait below would end at once on the old file. The
    // newlines around the expected text make it match a whole line, so a bare -log.txt would not
    // pass.
    ASSERT_TRUE(OpenWithViewer("-log.txt").Ok());
    ASSERT_TRUE(Eventually([&] { return fs::exists(dir / "out"); }));
    EXPECT_NE(ReadFile(dir / "out").find("\n./-log.txt\n"), std::string::npos);
}

TEST(OpenWithViewerTest, MissingViewerGivesTheErrorNumber) {
    TempDir dir;
    {
        ScopedEnv viewer("VARNIX_VIEWER", dir / "no-such-viewer");
        EXPECT_EQ(OpenWithViewer("/tmp/x.txt").startError, ENOENT);
    }
    {
        ScopedEnv viewer("VARNIX_VIEWER", "");
        ScopedEnv path("PATH", dir.path());  // no xdg-open on it
        EXPECT_EQ(OpenWithViewer("/tmp/x.txt").startError, ENOENT);
    }
    {
        WriteFile(dir / "not-executable", "#!/bin/sh\n");
        ScopedEnv viewer("VARNIX_VIEWER", dir / "not-executable");
        // No execute bit: refused even to root.
        EXPECT_EQ(OpenWithViewer("/tmp/x.txt").startError, EACCES);
    }
}

TEST(OpenWithViewerTest, AViewerThatEndsWithAFailureHasNotShownTheFile) {
    // A viewer killed by a signal is reported as a shell does it, 128 plus the signal number, so
    // kill -9 gives 137. startError stays 0 in every row because the script did start; what it did
    // afterwards shows in exitStatus alone.
    const struct {
        const char* name;
        const char* script;
        int exitStatus;
    } cases[] = {
        {"shown", "exit 0", 0},
        {"bad arguments", "exit 1", 1},
        {"no program for it", "exit 3", 3},
        {"killed", "kill -9 $$", 128 + 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "viewer", std::string("#!/bin/sh\n") + c.script + "\n");
        fs::permissions(dir / "viewer", fs::perms::owner_all);
        ScopedEnv viewer("VARNIX_VIEWER", dir / "viewer");
        const ViewerOutcome outcome = OpenWithViewer("/tmp/x.txt");
        EXPECT_EQ(outcome.startError, 0);
        EXPECT_EQ(outcome.exitStatus, c.exitStatus);
        EXPECT_EQ(outcome.Ok(), c.exitStatus == 0);
    }
}

TEST(OpenWithViewerTest, AFailureAfterTheWatchIsToldWhenItComes) {
    // Gives up only once the watch is over and the test lets it.
    TempDir dir;
    // $0 is the script's own path, so it waits for viewer.go beside it. As the test writes that
    // file only after OpenWithViewer has returned, the viewer cannot end during the watch.
    WriteFile(dir / "viewer", "#!/bin/sh\nwhile [ ! -e \"$0.go\" ]; do sleep 0.05; done\nexit 3\n");
    fs::permissions(dir / "viewer", fs::perms::owner_all);
    ScopedEnv viewer("VARNIX_VIEWER", dir / "viewer");
    std::mutex mutex;
    std::condition_variable told;
    std::optional<ViewerOutcome> late;
    const ViewerOutcome outcome = OpenWithViewer("/tmp/x.txt", [&](const ViewerOutcome& o) {
        std::lock_guard lock(mutex);
        late = o;
        // Notified with the lock still held, so the waiting test cannot go on and destroy told
        // before this call is done.
        told.notify_all();
    });
    EXPECT_TRUE(outcome.Ok());
    WriteFile(dir / "viewer.go", "");
    std::unique_lock lock(mutex);
    // The predicate covers a callback that ran before the lock was taken: late is then already set
    // and no wake-up is needed. ASSERT stops the test before late is read while empty.
    ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(20), [&] { return late.has_value(); }));
    EXPECT_EQ(late->startError, 0);
    EXPECT_EQ(late->exitStatus, 3);
}

TEST(OpenAddressTest, TriesXdgOpenThenBrowserThenDefault) {
    const std::string address = "http://www.example.com/manuals.html";
    TempDir dir;
    // PATH holds this folder alone, which keeps the openers installed on the system out of the
    // test. The blocks below add programs from the least preferred upwards, xdg-open last, because
    // once there it is tried first and would take the address from the others.
    ScopedEnv path("PATH", dir / "bin");
    fs::create_directories(dir / "bin");
    {
        ScopedEnv browser("BROWSER", "");
        EXPECT_EQ(OpenAddress(address), 31);  // nothing to open it with
        EXPECT_EQ(OpenAddress(""), 2);
    }
    {
        // $BROWSER: a list of commands; "%s" stands for the address.
        WriteRecorder(dir / "bin/mybrowser", dir / "browser.out");
        // The colon separates the commands. missing-one is not found, so the next one runs, with
        // --new-tab and the address as two arguments.
        ScopedEnv browser("BROWSER", "missing-one:mybrowser --new-tab %s");
        EXPECT_EQ(OpenAddress(address), 33);
        ASSERT_TRUE(Eventually([&] { return fs::exists(dir / "browser.out"); }));
        const std::string out = ReadFile(dir / "browser.out");
        // Cutting at the first newline drops the process id, which the test cannot know
        // beforehand.
        EXPECT_EQ(out.substr(out.find('\n')), "\n--new-tab\n" + address + "\n");
    }
    {
        WriteRecorder(dir / "bin/x-www-browser", dir / "default.out");
        // mybrowser is still in bin but no longer named here, so the search goes past $BROWSER to
        // x-www-browser.
        ScopedEnv browser("BROWSER", "missing-one");
        EXPECT_EQ(OpenAddress(address), 33);
        ASSERT_TRUE(Eventually([&] { return fs::exists(dir / "default.out"); }));
        const std::string out = ReadFile(dir / "default.out");
        EXPECT_EQ(out.substr(out.find('\n')), "\n" + address + "\n");
    }
    {
        WriteRecorder(dir / "bin/xdg-open", dir / "xdg.out");
        EXPECT_EQ(OpenAddress(address), 33);
        ASSERT_TRUE(Eventually([&] { return fs::exists(dir / "xdg.out"); }));
        const std::string out = ReadFile(dir / "xdg.out");
        EXPECT_EQ(out.substr(out.find('\n')), "\n" + address + "\n");
    }
}

// An opener that ends at once with the given status (xdg-open with no browser
// to hand the address to ends with 3).
void WriteFailing(const std::string& path, int status) {
    WriteFile(path, "#!/bin/sh\nexit " + std::to_string(status) + "\n");
    fs::permissions(path, fs::perms::owner_all);
}

TEST(OpenAddressTest, AnOpenerThatFailsHasNotOpenedTheAddress) {
    const std::string address = "http://www.example.com/support.html";
    // Without a working browser, xdg-open's statuses 3 and 4 both become 31, while 2 stays 2. In
    // the last row xdg-open also ends with 3, but x-www-browser then takes the address and the
    // result is 33.
    const struct {
        const char* name;
        int xdgStatus;
        bool browserWorks;
        int expected;
    } cases[] = {
        {"no program for it", 3, false, 31},
        {"the program failed", 4, false, 31},
        {"file not found", 2, false, 2},
        {"the browser after a failed xdg-open", 3, true, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps a browser written for one row from helping another.
        TempDir dir;
        fs::create_directories(dir / "bin");
        ScopedEnv path("PATH", dir / "bin");
        ScopedEnv browser("BROWSER", "");
        WriteFailing(dir / "bin/xdg-open", c.xdgStatus);
        if (c.browserWorks) WriteRecorder(dir / "bin/x-www-browser", dir / "default.out");
        EXPECT_EQ(OpenAddress(address), c.expected);
    }
}

TEST(LabelDesignerTest, InstalledOnlyWhenTheCommandCanRun) {
    TempDir dir;
    fs::create_directories(dir / "bin");
    WriteRecorder(dir / "bin/designer", dir / "out");
    WriteFile(dir / "bin/plain", "#!/bin/sh\n");
    ScopedEnv path("PATH", dir / "bin");
    // Only the first word has to be a program that can run: "designer --new-label" counts as
    // installed because designer is on PATH, whatever follows it. A command of blanks has no first
    // word.
    const struct {
        const char* command;  // nullptr: not set
        bool installed;
    } cases[] = {
        {nullptr, false},
        {"", false},
        {"   ", false},
        {"designer", true},  // found through PATH
        {"designer --new-label", true},
        {"no-such-designer", false},
        {"plain", false},  // not executable
    };
    for (const auto& c : cases) {
        ScopedEnv designer("VARNIX_LABEL_DESIGNER", c.command ? c.command : "");
        // Has to follow ScopedEnv, which would otherwise set the variable again.
        if (!c.command) ::unsetenv("VARNIX_LABEL_DESIGNER");
        EXPECT_EQ(LabelDesignerInstalled(), c.installed) << (c.command ? c.command : "(unset)");
    }
    {
        ScopedEnv designer("VARNIX_LABEL_DESIGNER", dir / "bin/designer");
        EXPECT_TRUE(LabelDesignerInstalled());
    }
    {
        ScopedEnv designer("VARNIX_LABEL_DESIGNER", "");
        EXPECT_EQ(StartLabelDesigner(), ENOENT);
    }
}

TEST(LabelDesignerTest, StartsTheCommandDetachedAndCollectsIt) {
    TempDir dir;
    WriteRecorder(dir / "designer", dir / "out");
    // The doubled blanks check the splitting: an empty word between them would reach the recorder
    // as an argument and show up as a blank line in out.
    ScopedEnv designer("VARNIX_LABEL_DESIGNER", dir / "designer" + "  --label  disc");
    ASSERT_EQ(StartLabelDesigner(), 0);
    ASSERT_TRUE(Eventually([&] { return fs::exists(dir / "out"); }));
    const std::string out = ReadFile(dir / "out");
    const std::string pid = out.substr(0, out.find('\n'));
    EXPECT_EQ(out, pid + "\n--label\ndisc\n");
    EXPECT_TRUE(Eventually([&] { return ProcessGone(pid); }))
        << "designer " << pid << " not reaped";
}

// Descriptors opened as a library does that never asks for close-on-exec: a
// file and a connected socket, as the SMB library's connection to a server is.
class LeakedDescriptors {
  public:
    LeakedDescriptors() {
        // No O_CLOEXEC here and no SOCK_CLOEXEC below, so these descriptors survive an exec unless
        // the code that starts the child closes or marks them.
        file_ = ::open("/dev/null", O_RDONLY);
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair_);
    }
    ~LeakedDescriptors() {
        for (const int fd : {file_, pair_[0], pair_[1]})
            if (fd >= 0) ::close(fd);
    }
    bool Valid() const { return file_ >= 0 && pair_[0] >= 0 && pair_[1] >= 0; }

  private:
    // -1 marks a descriptor that was not opened; Valid reports it and the destructor skips it.
    int file_ = -1;
    int pair_[2] = {-1, -1};
};

// What tests/e2e/lib/list-fds found in the child: empty when it had none of ours.
std::string ChildDescriptors(const TempDir& dir) {
    // EXPECT rather than ASSERT, since a fatal assertion can stand only in a function that returns
    // void.
    EXPECT_TRUE(Eventually([&] { return fs::exists(dir / "fds"); }));
    return ReadFile(dir / "fds");
}

TEST(ChildDescriptorsTest, NoDescriptorButTheStandardOnesReachesAChild) {
    const std::string lister = VARNIX_SOURCE_DIR "/tests/e2e/lib/list-fds";
    // Stays open across all the starts below, so each child has something it could inherit.
    LeakedDescriptors leaked;
    ASSERT_TRUE(leaked.Valid());
    // Each entry starts the same lister by another route and turns that route's own success value
    // into a bool: Ok() for the viewer, a result above 32 for an address, 0 for a program.
    const struct {
        const char* name;
        std::function<bool()> start;
    } starts[] = {
        {"viewer",
         [&] {
             ScopedEnv viewer("VARNIX_VIEWER", lister);
             return OpenWithViewer("/tmp/x.txt").Ok();
         }},
        {"opener",
         [&] {
             TempDir bin;
             // The link gives the lister the name that OpenAddress looks for on PATH.
             fs::create_symlink(lister, bin / "xdg-open");
             ScopedEnv path("PATH", bin.path());
             return OpenAddress("https://example.invalid/") > 32;
         }},
        {"program", [&] { return StartProgram({lister}) == 0; }},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        TempDir dir;
        // Set before the start because a child gets its environment when it is started; the
        // lister's result is then read from this path.
        ScopedEnv out("VARNIX_TEST_FDS", dir / "fds");
        ASSERT_TRUE(start.start());
        EXPECT_EQ(ChildDescriptors(dir), "");
    }
}

}  // namespace
}  // namespace varnix::platform
