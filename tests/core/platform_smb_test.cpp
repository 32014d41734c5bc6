/*
 * Checks how paths on SMB shares become URLs, how machines are found and probed, and how
 * credentials are read and held, all without a real SMB server. Settings come from environment
 * variables set for one scope, and a function given to SetSmbBrowser takes the place of
 * announcements on the network. EnumerateMachines picks up the announced machines with their
 * ports, and later SmbUrl and Probe calls depend on that, so the tests enumerate first. The
 * browser outlives a single test, which is why tests that set one clear it at their end. A small
 * loopback server plays fixed negotiate answers for the reach check.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "platform/network.h"
#include "platform/paths.h"
#include "platform/secret.h"
#include "share/smb/smb.h"
#include "temp_dir.h"

namespace varnix::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;

TEST(SmbPaths, UncTextsBecomeUrlsOnlyWhileTheRootIsSmb) {
    {
        // The inner scope ends this setting before the other root is set, so both roots are
        // checked in one process and an answer kept from the first would show.
        ScopedEnv root("VARNIX_NETWORK_ROOT", "smb://");
        EXPECT_TRUE(SmbChosen());
        const std::string local = LocalPath("\\\\127.0.0.1\\VarnixJobsNW\\Status\\QZSTATUS.TXT");
        EXPECT_EQ(local, "smb://127.0.0.1/VarnixJobsNW/Status/QZSTATUS.TXT");
        EXPECT_TRUE(IsSmbPath(local));
        EXPECT_FALSE(IsSmbPath(LocalPath("/home/user/a.txt")));
    }
    ScopedEnv root("VARNIX_NETWORK_ROOT", "/mnt/varnix");
    EXPECT_FALSE(SmbChosen());
    EXPECT_FALSE(IsSmbPath(LocalPath("\\\\SRV\\VarnixJobsNW\\x")));
}

// Only characters with a meaning inside a URL change: % becomes %25 and ? becomes %3F. Blanks and
// UTF-8 bytes pass as they are.
TEST(SmbPaths, NamesTheLibraryWouldReadAsEscapesOrOptionsAreEscaped) {
    const struct {
        const char* local;
        const char* url;
    } cases[] = {
        {"smb://SRV/VarnixJobsNW/PC7_Job/Data/a b.txt",
         "smb://SRV/VarnixJobsNW/PC7_Job/Data/a b.txt"},
        {"smb://SRV/VarnixJobsNW/100%.txt", "smb://SRV/VarnixJobsNW/100%25.txt"},
        {"smb://SRV/VarnixJobsNW/why?.txt", "smb://SRV/VarnixJobsNW/why%3F.txt"},
        {"smb://SRV/VarnixJobsNW/caf\xC3\xA9.txt", "smb://SRV/VarnixJobsNW/caf\xC3\xA9.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(SmbUrl(c.local), c.url) << c.local;
}

TEST(SmbNetworkMachines, NamedByHandInOrderOnceEachElseTheListHasNoSource) {
    ScopedEnv browse("VARNIX_SMB_BROWSE_MS", "0");  // no look on the network from a test
    std::vector<std::string> names;
    {
        // Commas, blanks and tabs all separate names, in runs too. The second SRV2 is dropped and
        // the first keeps its place, giving SRV2, SRV1, 192.0.2.7.
        ScopedEnv servers("VARNIX_SMB_SERVERS", " SRV2,SRV1  SRV2\t192.0.2.7 ");
        EXPECT_EQ(SmbNetwork().EnumerateMachines(names), EnumResult::Ok);
        EXPECT_EQ(names, (std::vector<std::string>{"SRV2", "SRV1", "192.0.2.7"}));
    }
    ScopedEnv servers("VARNIX_SMB_SERVERS", "");
    EXPECT_EQ(SmbNetwork().EnumerateMachines(names), EnumResult::Error);
    // The list still held three names from the call above, so this also shows that a failed
    // enumeration empties it.
    EXPECT_TRUE(names.empty());
}

TEST(SmbNetworkMachines, NamesThatAreNotOneMachineAreNeverProbed) {
    // Each of these would alter the host part of a URL or add to it: a path, a query, a user or a
    // port.
    for (const char* name : {"", "..", "a/b", "a\\b", "srv?x", "user@srv", "srv:139"})
        EXPECT_EQ(SmbNetwork().Probe(name, "VarnixJobsNW"), ProbeResult::OtherError) << name;
}

// Where none are named and Avahi cannot be asked, the search's message says
// where machines come from and why there are none.
TEST(SmbNetworkMachines, WithoutASourceTheProblemSaysWhereMachinesComeFrom) {
    ScopedEnv servers("VARNIX_SMB_SERVERS", "");
    // No value at all means the machines could not be asked for, which differs from an empty list,
    // where nobody announced anything.
    SetSmbBrowser([](int) { return std::optional<std::vector<AnnouncedSmbMachine>>(); });
    const struct {
        const char* browseMs;
        // With browsing switched off by 0 the message has to name that setting; with 300 ms
        // allowed it has to name the daemon that gave no answer.
        const char* says;
    } cases[] = {{"0", "VARNIX_SMB_BROWSE_MS=0"}, {"300", "avahi-daemon"}};
    for (const auto& c : cases) {
        ScopedEnv browse("VARNIX_SMB_BROWSE_MS", c.browseMs);
        std::vector<std::string> names;
        EXPECT_EQ(SmbNetwork().EnumerateMachines(names), EnumResult::Error);
        const std::string problem = SmbNetwork().EnumerationProblem();
        for (const char* part : {"VARNIX_SMB_SERVERS", "SmbServers", "[NETWORK]", c.says})
            EXPECT_NE(problem.find(part), std::string::npos) << c.browseMs << ": " << problem;
    }
    SetSmbBrowser({});
}

// A machine is reached at the port it announced; the others at $VARNIX_SMB_PORT's.
TEST(SmbNetworkMachines, AnnouncedPortsGoIntoTheUrlsOfTheirMachinesOnly) {
    ScopedEnv servers("VARNIX_SMB_SERVERS", "SRV1");
    ScopedEnv browse("VARNIX_SMB_BROWSE_MS", "300");
    ScopedEnv port("VARNIX_SMB_PORT", "");
    // SRV1 is both named by hand and announced. It is listed once, ahead of the announced
    // machines, and still takes its announced port 4450.
    SetSmbBrowser([](int) {
        return std::optional<std::vector<AnnouncedSmbMachine>>(
            {{"nas-a.local", 8445}, {"nas-b.local", 445}, {"SRV1", 4450}});
    });
    std::vector<std::string> names;
    // This has to come before the URL checks, as it is the call that learns the announced ports.
    EXPECT_EQ(SmbNetwork().EnumerateMachines(names), EnumResult::Ok);
    EXPECT_EQ(names, (std::vector<std::string>{"SRV1", "nas-a.local", "nas-b.local"}));
    // Hosts match in any case but keep the spelling of the path, so NAS-A.local finds the port of
    // nas-a.local. The default 445 is not written out, and a machine nobody announced gets no
    // port.
    const struct {
        const char* local;
        const char* url;
    } cases[] = {
        {"smb://NAS-A.local/VarnixJobsNW/Status/QZSTATUS.TXT",
         "smb://NAS-A.local:8445/VarnixJobsNW/Status/QZSTATUS.TXT"},
        {"smb://nas-a.local/VarnixJobsNW", "smb://nas-a.local:8445/VarnixJobsNW"},
        {"smb://nas-a.local/VarnixJobsNW/100%.txt",
         "smb://nas-a.local:8445/VarnixJobsNW/100%25.txt"},
        {"smb://srv1/VarnixJobsNW/x", "smb://srv1:4450/VarnixJobsNW/x"},
        {"smb://nas-b.local/VarnixJobsNW/x", "smb://nas-b.local/VarnixJobsNW/x"},
        {"smb://other/VarnixJobsNW/x", "smb://other/VarnixJobsNW/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(SmbUrl(c.local), c.url) << c.local;
    EXPECT_EQ(SmbPortOf("other"), 445);
    {
        // A port chosen for all makes the announced 445 one to write out.
        ScopedEnv all("VARNIX_SMB_PORT", "4455");
        EXPECT_EQ(SmbUrl("smb://nas-b.local/VarnixJobsNW/x"),
                  "smb://nas-b.local:445/VarnixJobsNW/x");
        // A machine that was not announced still has no port in its URL, even with a port chosen
        // for all.
        EXPECT_EQ(SmbUrl("smb://other/VarnixJobsNW/x"), "smb://other/VarnixJobsNW/x");
    }
    SetSmbBrowser({});
}

// A listener on a loopback address that answers every connection's first
// message with answer and then closes it; counts the connections.
class FakeSmbServer {
  public:
    // If binding or listening fails, port() stays 0 and no thread starts, so a test has to check
    // the port before using the server.
    FakeSmbServer(const char* address, std::string answer) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed port lets the system pick a free one, which getsockname then reads back.
        sockaddr_in at{};
        at.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &at.sin_addr);
        socklen_t size = sizeof at;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&at), size) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return;
        port_ = ntohs(at.sin_port);
        // Started last, so that the thread finds the socket and the answer already set.
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread is joined before the socket is closed, since Serve still polls it. The join takes
    // up to about 50 ms when idle, or 2 seconds while a client stays silent.
    ~FakeSmbServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    int connections() const { return connections_; }

  private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The short timeout brings the loop back to stop_ even when nobody connects.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // Counted before the answer goes out, so a client that has its answer is already in
            // the count, and one that sends nothing counts too.
            ++connections_;
            pollfd c{client, POLLIN, 0};
            char buffer[512];
            // What the client sent is not looked at. An empty answer just closes the connection,
            // and MSG_NOSIGNAL keeps a client that has gone from ending the test by SIGPIPE.
            if (::poll(&c, 1, 2000) > 0 && ::recv(client, buffer, sizeof buffer, 0) > 0)
                (void)::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::string answer_;
    int fd_ = -1;
    int port_ = 0;
    // Atomic, as the server's thread and the test's thread both use this and stop_.
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A NEGOTIATE answer: a NetBIOS length, then an SMB1 header choosing dialect
// index (the first offered is NT LM 0.12), or an SMB2 one.
std::string Smb1Answer(int dialect) {
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    std::string smb("\xFFSMB\x72\0\0\0\0\x88\x01\xC8", 12);
    smb.append(20, '\0');
    smb += '\x11';
    // The index goes low byte first: 0 gives two zero bytes, 0xFFFF two bytes of 0xFF.
    smb += static_cast<char>(dialect & 0xFF);
    smb += static_cast<char>((dialect >> 8) & 0xFF);
    smb.append(34 + 2, '\0');
    // The size goes into one byte, so a message must stay below 256 bytes; this one has 71.
    return std::string("\0\0\0", 3) + static_cast<char>(smb.size()) + smb;
}

// A bare header of 6 + 58 = 64 bytes with no body after it.
std::string Smb2Answer() {
    std::string smb("\xFESMB\x40\0", 6);
    smb.append(58, '\0');
    return std::string("\0\0\0", 3) + static_cast<char>(smb.size()) + smb;
}

// Each case on a loopback address of its own: a reach check's answer is kept a while.
TEST(SmbReach, AServerAnsweringInSmb1AloneIsNamedWithHowToAllowSmb2) {
    ScopedEnv root("VARNIX_NETWORK_ROOT", "smb://");
    ScopedEnv timeout("VARNIX_SMB_TIMEOUT", "3");
    ScopedEnv browse("VARNIX_SMB_BROWSE_MS", "300");
    ScopedEnv port("VARNIX_SMB_PORT",
                   "1");  // nothing listens there: only the announced port answers
    const struct {
        const char* address;
        std::string answer;
        bool onlySmb1;
    } cases[] = {
        {"127.0.0.61", Smb1Answer(0), true},
        {"127.0.0.62", Smb2Answer(), false},
        {"127.0.0.63", Smb1Answer(0xFFFF), false},  // no dialect in common: not a matter of SMB1
        {"127.0.0.64", std::string(), false},       // closes at once
    };
    for (const auto& c : cases) {
        FakeSmbServer server(c.address, c.answer);
        ASSERT_NE(server.port(), 0) << c.address;
        const std::string host = c.address;
        const int announced = server.port();
        // Captures the loop's locals by reference, so it is valid only within this pass; the next
        // pass sets its own before enumerating.
        SetSmbBrowser([&](int) {
            return std::optional<std::vector<AnnouncedSmbMachine>>({{host, announced}});
        });
        ScopedEnv servers("VARNIX_SMB_SERVERS", "");
        std::vector<std::string> names;
        ASSERT_EQ(SmbNetwork().EnumerateMachines(names), EnumResult::Ok);
        const ProbeResult result = SmbNetwork().Probe(host, "VarnixJobsNW");
        EXPECT_GE(server.connections(), 1) << host << ": not reached at its announced port";
        const std::string problem = SmbAccessProblem();
        if (c.onlySmb1) {
            EXPECT_EQ(result, ProbeResult::NoSuchShare) << host;
            // The address is that of the only SMB1 case; another such case would need its own
            // here.
            for (const char* part : {"\\\\127.0.0.61", "SMB1", "server max protocol", "SMB2"})
                EXPECT_NE(problem.find(part), std::string::npos) << problem;
            // No password would help against a server that speaks only SMB1.
            EXPECT_FALSE(SmbAccessProblemAsksPassword());
        } else {
            // The SMB1 case runs first, so a message left over from it would be caught here.
            EXPECT_EQ(problem.find("SMB1"), std::string::npos) << host << ": " << problem;
        }
    }
    SetSmbBrowser({});
}

class SmbCredentialsFile : public ::testing::Test {
  protected:
    // The mode is set after writing, so the umask has no say in it and a mode without write
    // permission does not block the write itself.
    std::string Write(const std::string& text, mode_t mode) {
        const std::string path = dir_ / "smb-credentials";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }
    TempDir dir_;
};

TEST_F(SmbCredentialsFile, IsReadWhenOnlyItsOwnerMayReadIt) {
    // 0400 comes last because each pass rewrites the same file, which its owner could not open for
    // writing after that, unless run as root.
    for (const mode_t mode : {0600, 0400}) {
        std::string problem;
        // Covers line ends of both kinds, a comment line, and a password with an equals sign in
        // it: only the first one on a line separates key and value.
        const auto read = ReadSmbCredentialsFile(
            Write("username=jo\r\npassword= se=cret \ndomain=HOME\n# a comment\n", mode), problem);
        ASSERT_TRUE(read) << problem;
        EXPECT_EQ(read->user, "jo");
        EXPECT_EQ(read->password, " se=cret ");  // as written: blanks may belong to it
        EXPECT_EQ(read->domain, "HOME");
        EXPECT_EQ(problem, "");
    }
}

TEST_F(SmbCredentialsFile, TakesTheDomainFromTheUserName) {
    std::string problem;
    const auto read =
        ReadSmbCredentialsFile(Write("username=HOME\\jo\npassword=x\n", 0600), problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->user, "jo");
    EXPECT_EQ(read->domain, "HOME");
}

TEST_F(SmbCredentialsFile, IsRefusedWhenOthersMayReadItAndNeverShowsThePassword) {
    // Reading by the group alone (0640) or by others alone (0604) is enough for a refusal.
    for (const mode_t mode : {0640, 0604, 0644, 0660}) {
        std::string problem;
        EXPECT_FALSE(
            ReadSmbCredentialsFile(Write("username=jo\npassword=hunter2\n", mode), problem))
            << std::oct << mode;
        EXPECT_NE(problem.find("others may read it"), std::string::npos) << problem;
        EXPECT_EQ(problem.find("hunter2"), std::string::npos) << problem;
    }
}

TEST_F(SmbCredentialsFile, WithoutAUserOrMissingGivesNothing) {
    std::string problem;
    // A domain with nothing after the backslash counts as no user.
    for (const char* text : {"password=x\n", "username=HOME\\\npassword=x\n"}) {
        EXPECT_FALSE(ReadSmbCredentialsFile(Write(text, 0600), problem)) << text;
        EXPECT_NE(problem.find("names no user"), std::string::npos) << problem;
    }
    EXPECT_FALSE(ReadSmbCredentialsFile(dir_ / "missing", problem));
    // A missing file is no problem to report, and the text left from the loop above is cleared.
    EXPECT_EQ(problem, "");
}

TEST_F(SmbCredentialsFile, APasswordReadKeepsTheProcessFromBeingDumped) {
    // A core file or a debugger of the same user would carry the password.
    std::string problem;
    ASSERT_TRUE(ReadSmbCredentialsFile(Write("username=jo\npassword=hunter2\n", 0600), problem))
        << problem;
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

TEST(SecretText, NoCopyOrMoveLeavesTheTextBehindInItsOwnStorage) {
    // Short texts live inside the object, where no allocator sees them go.
    for (const std::string_view text :
         {std::string_view("hunter2"), std::string_view("a much longer pass phrase")}) {
        SCOPED_TRACE(text);
        // Searches the object's raw bytes for the first 7 characters, which is all of "hunter2"
        // and "a much " of the longer text.
        const auto holds = [&](const void* at) {
            const std::string_view bytes(static_cast<const char*>(at), sizeof(Secret));
            return bytes.find(text.substr(0, 7)) != std::string_view::npos;
        };
        // The test owns this memory, so it can still look at the bytes after the Secret in it has
        // ended.
        alignas(Secret) unsigned char storage[sizeof(Secret)];
        auto* held = new (storage) Secret(text);
        EXPECT_TRUE(*held == text);
        Secret copy(*held);
        Secret moved(std::move(*held));
        EXPECT_TRUE(moved == text);
        EXPECT_FALSE(holds(storage)) << "a moved-from secret keeps the text";
        *held = copy;
        EXPECT_TRUE(*held == text);
        // Called by hand, as an object placed in a buffer is not destroyed with it.
        held->~Secret();
        EXPECT_FALSE(holds(storage)) << "an ended secret keeps the text";
        Secret assigned;
        assigned = std::move(copy);
        EXPECT_TRUE(assigned == text);
        // Move assignment has to wipe its source just as the move constructor does.
        EXPECT_FALSE(holds(&copy));
    }
}

}  // namespace
}  // namespace varnix::platform
