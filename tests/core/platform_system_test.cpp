/*
 * Checks what the platform layer takes from its surroundings: the registry file, the host name,
 * the folders for shares and configuration, and the process table. Where an environment variable
 * decides the answer, the test sets it through a ScopedEnv and then calls the function, which must
 * read the variable at that moment. Inner blocks end one setting before the next one is made for
 * the same name. The process tests build their tags out of the running process's own tag.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/paths.h"
#include "platform/system.h"
#include "temp_dir.h"

namespace varnix::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

TEST(Registry, DataPathFromTheMachineKeyFile) {
    TempDir dir;
    const std::string file = dir / "registry.ini";
    ScopedEnv registry("VARNIX_REGISTRY", file);
    EXPECT_EQ(ReadRegistryDataPath(), std::nullopt);  // no file

    WriteFile(file, "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\nDataPath=/wrong/\r\n");
    EXPECT_EQ(ReadRegistryDataPath(), std::nullopt);  // no key

    // Section and key are found whatever their case, and the blanks around the equals sign are not
    // part of the value.
    WriteFile(file,
              "[hkey_local_machine\\software\\corvane\\varnix]\r\ndatapath = /var/lib/varnix/\r\n");
    EXPECT_EQ(ReadRegistryDataPath(), "/var/lib/varnix/");

    // 259 bytes is the longest value returned. One byte more gives no value at all, not a
    // shortened one.
    const std::string fits(259, 'p'), tooLong(260, 'p');
    WriteFile(file, "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=" + fits + "\r\n");
    EXPECT_EQ(ReadRegistryDataPath(), fits);
    WriteFile(file,
              "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\nDataPath=" + tooLong + "\r\n");
    EXPECT_EQ(ReadRegistryDataPath(), std::nullopt);
}

TEST(ComputerNameTest, EnvironmentThenHostName) {
    {
        ScopedEnv name("VARNIX_COMPUTERNAME", "WORKSTATION7");
        EXPECT_EQ(ComputerName(), "WORKSTATION7");
    }
    // An empty variable counts as unset, so the host name is used.
    ScopedEnv name("VARNIX_COMPUTERNAME", "");
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    // Only the part before the first dot counts: "pc7.lan" gives "pc7". Without a dot find returns
    // npos, and substr keeps the whole name.
    const std::string expected = std::string(host).substr(0, std::string(host).find('.'));
    EXPECT_EQ(ComputerName(), expected);
}

TEST(Paths, UncTextsMapBelowTheNetworkRoot) {
    {
        ScopedEnv root("VARNIX_NETWORK_ROOT", "/srv/net/");
        EXPECT_EQ(NetworkRoot(), "/srv/net/");
        EXPECT_EQ(LocalPath("\\\\SRV\\VarnixJobsNW\\Status\\QZSTATUS.TXT"),
                  "/srv/net/SRV/VarnixJobsNW/Status/QZSTATUS.TXT");
        EXPECT_EQ(LocalPath("/home/u/file.txt"), "/home/u/file.txt");
        // Only a text that starts with two backslashes is mapped; here the single one stays as it
        // is.
        EXPECT_EQ(LocalPath("relative\\name"), "relative\\name");
        // Texts of records are in the server's code page; local ones are UTF-8.
        EXPECT_EQ(LocalPath("\\\\SRV\\VarnixJobsNW\\PC_Caf\xe9\\Data\\\x80.wav"),
                  "/srv/net/SRV/VarnixJobsNW/PC_Caf\xc3\xa9/Data/\xe2\x82\xac.wav");
        EXPECT_EQ(LocalPath("/home/u/Lied \xe9.wav"), "/home/u/Lied \xc3\xa9.wav");
        EXPECT_EQ(LocalPath("/home/u/Lied \xc3\xa9.wav"), "/home/u/Lied \xc3\xa9.wav");
    }
    ScopedEnv root("VARNIX_NETWORK_ROOT", "");
    EXPECT_EQ(LocalPath("\\\\SRV\\VarnixJobsNW\\"), "/mnt/varnix/SRV/VarnixJobsNW/");
}

TEST(Paths, ConfigFolder) {
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(ConfigFolder(), "/cfg/varnix/");
    }
    ScopedEnv config("XDG_CONFIG_HOME", "");
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(ConfigFolder(), "/home/someone/.config/varnix/");
}

TEST(ProcessTagTest, TellsAnEndedProcessFromALiveOne) {
    const std::string self = ProcessTag();
    // A tag is "number start boot". Both pieces keep their leading blank, so they can be put
    // straight behind another number.
    const std::string rest = self.substr(self.find(' '));  // start time and boot
    const std::string boot = self.substr(self.rfind(' '));
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    // The child must be reaped here, or it would stay a zombie that still holds its number.
    waitpid(child, nullptr, 0);
    const std::string pid = std::to_string(getpid());
    struct Case {
        const char* name;
        std::string tag;
        bool gone;
    };
    // From a tag "1234 5678 b", rest is " 5678 b" and boot is " b", so each ended case changes one
    // part of a living tag. A text that is no tag must not count as an ended process.
    const Case cases[] = {
        {"this process", self, false},
        {"an ended process", std::to_string(child) + rest, true},
        {"its number taken by another process", pid + " 1" + boot, true},
        {"an earlier boot", pid + rest.substr(0, rest.rfind(' ')) + " another-boot", true},
        {"no tag", "", false},
        {"garbage", "x y z", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProcessIsGone(c.tag), c.gone) << c.tag;
    }
}

TEST(ProcessTagTest, OnlyANumberAStartAndABootMakeATag) {
    const std::string self = ProcessTag();
    EXPECT_TRUE(IsProcessTag(self)) << self;
    // 4294967295 is 2^32 - 1, which would turn into -1 in a 32-bit pid_t.
    for (const std::string no : {"", "abc", "1234", "1234 5678", "0 5678 boot", "-5 5678 boot",
                                 "4294967295 5678 boot", "1234 x boot", "1234 5678 boot more"})
        EXPECT_FALSE(IsProcessTag(no)) << no;
}

}  // namespace
}  // namespace varnix::platform
