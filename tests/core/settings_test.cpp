/*
 * Checks how job defaults, the current server and the network settings travel between an INI file
 * and memory. Most tests write a file, call ResetJob or one of the save functions on it, and then
 * compare both the job's fields and the exact bytes of the file, since order, spelling and line
 * ends of existing lines must survive. ResetJob is reader and writer in one: it fills the job and
 * adds the switches that the file lacks. The last tests cover where the file lies and which values
 * reach the environment.
 */
#include "server/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "temp_dir.h"

namespace varnix {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Each test gets a new fixture and so a folder of its own, in which the settings file does not
// exist until something writes it. dir must stay declared before path, whose initializer uses it.
class SettingsTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::string path = dir / "VarnixClient.ini";
    JobDescription job = ZeroJob();
    Files files;
};

// ResetJob writes the volume name and the switches, but not FileSystem and BurnSpeed, which only
// read as 0. SaveCurrentServer then adds its own section behind them.
TEST_F(SettingsTest, FirstStartWritesTheDefaultsInOrderThenTheServer) {
    ResetJob(job, files, path);
    SaveCurrentServer("\\\\SRV", path);
    EXPECT_EQ(ReadFile(path),
              "[OPTIONS]\r\nVolumeName=\r\nDVD=FALSE\r\nCloseDisc=FALSE\r\nRejectNotBlank=FALSE\r\n"
              "DeleteFolder=TRUE\r\nVerifyDisc=FALSE\r\nSetNow=FALSE\r\nMode2=FALSE\r\n"
              "SessionAtOnce=FALSE\r\nClientNotify=TRUE\r\nUseMergeFile=FALSE\r\n"
              "[SHARED_FOLDER]\r\nComputer=\\\\SRV\r\n");

    // The markers are compared by their first four bytes, so no terminating zero is needed behind
    // them.
    EXPECT_EQ(std::string(job.LeadMarker, 4), "    ");
    EXPECT_EQ(std::string(job.TrailMarker, 4), "////");
    // The unary plus hands EXPECT_EQ a copy of the value, so no reference is bound to the field
    // itself.
    EXPECT_EQ(+job.JobType, Data);
    EXPECT_EQ(+job.UseLabelText, 1);
    EXPECT_EQ(+job.PrintEnabled, 0);
    EXPECT_EQ(+job.Importance, 4);
    EXPECT_EQ(+job.Copies, 1);
    EXPECT_EQ(+job.Options.DeleteFolder, 1);
    EXPECT_EQ(+job.Options.ClientNotify, 1);
    EXPECT_EQ(+job.Options.DVD, 0);
    EXPECT_EQ(+job.Options.FileSystem, 0);
    EXPECT_EQ(+job.Options.BurnSpeed, 0);
}

// Server, share folder, client, data size and Reserved outlive a reset; the other fields set here
// go back to empty or to their defaults. Each gets a value unlike its default first, so that
// keeping and clearing can be told apart.
TEST_F(SettingsTest, ResetKeepsPlacementAndSizeButClearsTheJob) {
    SetField(job.Server, "\\\\SRV");
    SetField(job.ShareFolder, kShareFolder);
    SetField(job.ClientID, "PC7");
    SetField(job.JobID, "Old");
    SetField(job.LabelText, "label");
    SetField(job.Options.VolumeName, "VOL");
    job.DataSizeLow = 7;
    job.Reserved = 0xDEADBEEF;
    job.FileCount = 2;
    job.Copies = 5;
    job.JobType = Audio;
    files = {"/a", "/b"};

    ResetJob(job, files, path);

    EXPECT_EQ(GetField(job.Server), "\\\\SRV");
    EXPECT_EQ(GetField(job.ShareFolder), kShareFolder);
    EXPECT_EQ(GetField(job.ClientID), "PC7");
    EXPECT_EQ(+job.DataSizeLow, 7u);
    EXPECT_EQ(+job.Reserved, 0xDEADBEEFu);
    EXPECT_EQ(GetField(job.JobID), "");
    EXPECT_EQ(GetField(job.LabelText), "");
    EXPECT_EQ(GetField(job.Options.VolumeName), "");
    EXPECT_EQ(+job.FileCount, 0);
    EXPECT_EQ(+job.Copies, 1);
    EXPECT_EQ(+job.JobType, Data);
    EXPECT_TRUE(files.empty());
}

TEST_F(SettingsTest, TruthValuesAndTheirWriteBack) {
    struct Case {
        const char* stored;      // the line in the file
        std::int32_t dvd;        // what the job gets
        const char* afterwards;  // the line after the reset
    };
    // Only the word true switches an option on, in any case and with or without quotes; "yes" and
    // "1" are off. A line with a value stays exactly as it was, while an empty one counts as
    // missing and gets the default written in.
    const Case cases[] = {
        {"DVD=true", 1, "DVD=true"},
        {"DVD=True", 1, "DVD=True"},
        {"dvd=TRUE", 1, "dvd=TRUE"},
        {"DVD=yes", 0, "DVD=yes"},
        {"DVD=1", 0, "DVD=1"},
        {"DVD=", 0, "DVD=FALSE"},
        {"DVD = \"TRUE\"", 1, "DVD = \"TRUE\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteFile(path, std::string("[OPTIONS]\r\n") + c.stored + "\r\nDeleteFolder=\r\n");
        ResetJob(job, files, path);
        EXPECT_EQ(+job.Options.DVD, c.dvd);
        EXPECT_EQ(+job.Options.DeleteFolder, 1);
        const std::string written = ReadFile(path);
        // rfind with position 0 tries only the start of the text, so this compares a prefix; the
        // switches added by the reset follow behind it.
        EXPECT_EQ(written.rfind(
                      std::string("[OPTIONS]\r\n") + c.afterwards + "\r\nDeleteFolder=TRUE\r\n", 0),
                  0u)
            << written;
    }
}

TEST_F(SettingsTest, NumbersAndVolumeName) {
    // The stored name has 40 characters and the job gets the first 31: the 26 letters and the
    // digits 0 to 4.
    WriteFile(path,
              "[OPTIONS]\r\nVolumeName=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd\r\n"
              "FileSystem=3\r\nBurnSpeed=-1\r\n");
    ResetJob(job, files, path);
    EXPECT_EQ(GetField(job.Options.VolumeName), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    EXPECT_EQ(+job.Options.FileSystem, 3);
    EXPECT_EQ(+job.Options.BurnSpeed, -1);
    const std::string written = ReadFile(path);
    // The missing switches are added behind the lines already there, so DVD comes right after
    // BurnSpeed.
    EXPECT_EQ(written.find("FileSystem=3\r\nBurnSpeed=-1\r\nDVD=FALSE\r\n"),
              written.find("FileSystem"));

    // Text that is no number and an empty value both read as 0.
    WriteFile(path, "[OPTIONS]\r\nFileSystem=abc\r\nBurnSpeed=\r\n");
    ResetJob(job, files, path);
    EXPECT_EQ(+job.Options.FileSystem, 0);
    EXPECT_EQ(+job.Options.BurnSpeed, 0);
    EXPECT_EQ(ReadFile(path).find("BurnSpeed=0"), std::string::npos)
        << "numbers are not written back";
}

TEST_F(SettingsTest, SaveOptionDefaultsWritesEveryKeyInOrder) {
    // The braces zero the whole struct, so switches not set below are written as FALSE and the
    // volume name is empty. DeleteFolder comes before RejectNotBlank here, the other way round
    // than in a file that ResetJob fills.
    JobOptions options{};
    options.DVD = 1;
    options.VerifyDisc = 7;  // any non-zero is on
    options.FileSystem = -1;
    options.BurnSpeed = 11;
    SaveOptionDefaults(options, path);
    EXPECT_EQ(ReadFile(path),
              "[OPTIONS]\r\nDVD=TRUE\r\nCloseDisc=FALSE\r\nDeleteFolder=FALSE\r\n"
              "RejectNotBlank=FALSE\r\nVerifyDisc=TRUE\r\nSetNow=FALSE\r\nMode2=FALSE\r\n"
              "SessionAtOnce=FALSE\r\nClientNotify=FALSE\r\nUseMergeFile=FALSE\r\n"
              "FileSystem=-1\r\nBurnSpeed=11\r\n");

    // An empty volume name in the options leaves the stored one alone; only a name that is not
    // empty replaces it.
    WriteFile(path, "[OPTIONS]\r\nVolumeName=KEEP\r\n");
    SaveOptionDefaults(options, path);
    EXPECT_EQ(ReadFile(path).rfind("[OPTIONS]\r\nVolumeName=KEEP\r\nDVD=TRUE\r\n", 0), 0u);
    SetField(options.VolumeName, "NEW");
    SaveOptionDefaults(options, path);
    EXPECT_EQ(ReadFile(path).rfind("[OPTIONS]\r\nVolumeName=NEW\r\nDVD=TRUE\r\n", 0), 0u);
}

TEST_F(SettingsTest, CurrentServerAndSearchRetry) {
    EXPECT_EQ(ReadCurrentServer(path), "Unknown");
    EXPECT_EQ(ReadServerSearchRetry(path), 40);

    // A stored 0 is a value of its own and is not replaced by the default of 40.
    WriteFile(path, "[shared_folder]\r\nComputer=\r\n[Options]\r\nServerSearchRetry=0\r\n");
    EXPECT_EQ(ReadCurrentServer(path), "Unknown") << "empty counts as missing";
    EXPECT_EQ(ReadServerSearchRetry(path), 0);

    // The name has 42 characters, counting the two backslashes, and comes back with the first 31.
    SaveCurrentServer("\\\\A234567890123456789012345678901234567890", path);
    EXPECT_EQ(ReadCurrentServer(path), "\\\\A2345678901234567890123456789");
    EXPECT_EQ(ReadFile(path).rfind("[shared_folder]\r\nComputer=\\\\A234", 0), 0u)
        << "an existing key keeps its place and spelling";
}

TEST_F(SettingsTest, WritesToAFileThatCannotBeWrittenFailSilently) {
    WriteFile(path, "[OPTIONS]\r\nDVD=TRUE\r\n");
    // With the file read-only and its folder closed to new entries, neither writing in place nor
    // putting a new file in its place can work. These mode bits do not hold back root, so the test
    // needs an ordinary user.
    chmod(path.c_str(), 0444);
    chmod(dir.path().c_str(), 0555);
    ResetJob(job, files, path);
    EXPECT_FALSE(SaveCurrentServer("\\\\SRV", path));
    // The folder is opened again before the checks, so that its content can be deleted afterwards.
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(+job.Options.DVD, 1);
    EXPECT_EQ(+job.Options.DeleteFolder, 1) << "in-memory defaults hold although the write failed";
    EXPECT_EQ(ReadFile(path), "[OPTIONS]\r\nDVD=TRUE\r\n");
}

TEST_F(SettingsTest, SettingsInAMissingFolderAreDefaultsAndNothingIsCreated) {
    const std::string missing = dir / "missing/VarnixClient.ini";
    ResetJob(job, files, missing);
    SaveCurrentServer("\\\\SRV", missing);
    EXPECT_EQ(+job.Options.DeleteFolder, 1);
    EXPECT_EQ(ReadCurrentServer(missing), "Unknown");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(SettingsPathTest, ComesFromTheDataPathJoinedWithNothingBetween) {
    TempDir dir;
    test::ScopedEnv registry("VARNIX_REGISTRY", dir / "registry.ini");
    const std::string section = "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]\r\n";

    EXPECT_EQ(ComputeSettingsPath(), "VarnixClient.ini") << "no registry file";
    WriteFile(dir / "registry.ini", section + "DataPath=/srv/data/\r\n");
    EXPECT_EQ(ComputeSettingsPath(), "/srv/data/VarnixClient.ini");
    // Without a slash at the end of DataPath the file name is glued to the last folder's name.
    WriteFile(dir / "registry.ini", section + "DataPath=/srv/data\r\n");
    EXPECT_EQ(ComputeSettingsPath(), "/srv/dataVarnixClient.ini");
    // The slash and 259 letters make 260 bytes, one more than the registry reader returns, so the
    // bare file name is left.
    WriteFile(dir / "registry.ini", section + "DataPath=/" + std::string(259, 'x') + "\r\n");
    EXPECT_EQ(ComputeSettingsPath(), "VarnixClient.ini") << "a value over 260 bytes cannot be read";
}

TEST(SettingsPathTest, ABareFileNameLivesInTheConfigurationFolder) {
    TempDir dir;
    test::ScopedEnv config("XDG_CONFIG_HOME", dir.path());
    JobDescription job = ZeroJob();
    Files files;
    // A name without a folder is looked up below the configuration folder, by the writing and the
    // reading functions alike. The file itself is checked too, as a round trip alone would also
    // succeed in the working directory.
    ResetJob(job, files, "VarnixClient.ini");
    SaveCurrentServer("\\\\SRV", "VarnixClient.ini");
    EXPECT_NE(ReadFile(dir / "varnix/VarnixClient.ini").find("Computer=\\\\SRV\r\n"),
              std::string::npos);
    EXPECT_EQ(ReadCurrentServer("VarnixClient.ini"), "\\\\SRV");
}

}  // namespace
}  // namespace varnix

namespace varnix {
namespace {

// A value from the file goes into the environment only where the variable is empty and the key
// holds something. So port 139 stays although the file says 4450, and the empty SmbTimeout leaves
// its variable empty.
TEST(NetworkSettings, FillWhatTheEnvironmentLeavesUnset) {
    TempDir dir;
    const std::string path = dir / "VarnixClient.ini";
    WriteFile(path,
              "[OPTIONS]\r\nDVD=FALSE\r\n[NETWORK]\r\nNetworkRoot=smb://\r\nSmbPort=4450\r\n"
              "SmbTimeout=\r\nSmbServers=SRV1 SRV2\r\n");
    // Set to empty here, so that values from the shell that runs the tests cannot decide the
    // result.
    test::ScopedEnv root("VARNIX_NETWORK_ROOT", "");
    test::ScopedEnv port("VARNIX_SMB_PORT", "139");  // the user's own setting wins
    test::ScopedEnv timeout("VARNIX_SMB_TIMEOUT", "");
    test::ScopedEnv servers("VARNIX_SMB_SERVERS", "");
    ApplyNetworkSettings(path);
    EXPECT_STREQ(std::getenv("VARNIX_NETWORK_ROOT"), "smb://");
    EXPECT_STREQ(std::getenv("VARNIX_SMB_PORT"), "139");
    EXPECT_STREQ(std::getenv("VARNIX_SMB_TIMEOUT"), "");  // an empty key sets nothing
    EXPECT_STREQ(std::getenv("VARNIX_SMB_SERVERS"), "SRV1 SRV2");
}

}  // namespace
}  // namespace varnix
