/*
 * Checks LocalNetwork against a folder tree that plays the network: VARNIX_NETWORK_ROOT names the
 * root, its subfolders are machines, and folders inside those are shares. The tests build the tree
 * in a TempDir and set the variable through ScopedEnv before they ask a temporary LocalNetwork.
 * Both calls keep absence, told as an empty list or NoSuchShare, apart from a failure to find out,
 * told as Error or OtherError.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/network.h"
#include "temp_dir.h"

namespace varnix::platform {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

TEST(LocalNetworkTest, MachinesAreTheFoldersOfTheRootSortedByName) {
    TempDir dir;
    ScopedEnv root("VARNIX_NETWORK_ROOT", dir.path());
    // Mixed case shows that sorting ignores it: plain byte order would put Linked and SRV1 before
    // beta. The dotted folder must not be listed.
    for (const char* name : {"srv2", "Alpha", "beta", "SRV1", ".hidden"})
        fs::create_directories(dir / name);
    WriteFile(dir / "a-file", "not a machine");
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "Linked");

    // The old entry shows that the list is replaced, not added to.
    std::vector<std::string> names = {"stale"};
    EXPECT_EQ(LocalNetwork().EnumerateMachines(names), EnumResult::Ok);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Alpha", "beta", "elsewhere", "Linked", "SRV1", "srv2"}));
}

TEST(LocalNetworkTest, MissingRootIsAnEmptyNetworkOtherFailuresAreErrors) {
    TempDir dir;
    std::vector<std::string> names = {"stale"};
    {
        ScopedEnv root("VARNIX_NETWORK_ROOT", dir / "missing");
        EXPECT_EQ(LocalNetwork().EnumerateMachines(names), EnumResult::Ok);
        EXPECT_TRUE(names.empty());
    }
    {
        WriteFile(dir / "file", "x");
        ScopedEnv root("VARNIX_NETWORK_ROOT", dir / "file");
        names = {"stale"};
        EXPECT_EQ(LocalNetwork().EnumerateMachines(names), EnumResult::Error);
        EXPECT_TRUE(names.empty());
    }
}

TEST(LocalNetworkTest, UnreadableRootIsAnError) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    TempDir dir;
    fs::create_directories(dir / "root/SRV");
    ASSERT_EQ(chmod((dir / "root").c_str(), 0), 0);
    ScopedEnv root("VARNIX_NETWORK_ROOT", dir / "root");
    std::vector<std::string> names;
    EXPECT_EQ(LocalNetwork().EnumerateMachines(names), EnumResult::Error);
    // Gives access back so that the folder can be listed and removed again; the check above is an
    // EXPECT so that this line is reached even when it fails.
    chmod((dir / "root").c_str(), 0755);
}

TEST(LocalNetworkTest, ProbeTellsMissingSharesFromOtherFailures) {
    TempDir dir;
    ScopedEnv root("VARNIX_NETWORK_ROOT", dir.path());
    fs::create_directories(dir / "SRV/VarnixJobsNW");
    fs::create_directories(dir / "PC");
    WriteFile(dir / "FILESHARE/VarnixJobsNW", "a file, not a share");
    WriteFile(dir / "AFILE", "a file, not a machine");
    // Resolving this gives ELOOP rather than ENOENT, so it must not pass for a missing share.
    fs::create_symlink(dir / "LOOP/VarnixJobsNW", dir / "LOOP");  // a link to itself

    const struct {
        const char* machine;
        ProbeResult expected;
    } cases[] = {
        {"SRV", ProbeResult::Shared},
        {"PC", ProbeResult::NoSuchShare},
        {"NOBODY", ProbeResult::NoSuchShare},
        {"FILESHARE", ProbeResult::NoSuchShare},
        {"AFILE", ProbeResult::NoSuchShare},
        {"LOOP", ProbeResult::OtherError},
        {"", ProbeResult::OtherError},
        {"..", ProbeResult::OtherError},
        {"SRV/VarnixJobsNW/..", ProbeResult::OtherError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalNetwork().Probe(c.machine, "VarnixJobsNW"), c.expected) << c.machine;
    // Joined to the root unchecked, this share name would lead back to the real share and give
    // Shared.
    EXPECT_EQ(LocalNetwork().Probe("SRV", "../SRV/VarnixJobsNW"), ProbeResult::OtherError);

    // Probes run on many threads at once.
    std::vector<std::thread> threads;
    // One counter per thread, read after the joins, needs no lock.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Neighbouring threads start with opposite answers: at i = 0 thread 0 probes SRV
                // and thread 1 probes PC.
                const bool shared = (i + t) % 2 == 0;
                const ProbeResult result =
                    LocalNetwork().Probe(shared ? "SRV" : "PC", "VarnixJobsNW");
                if (result != (shared ? ProbeResult::Shared : ProbeResult::NoSuchShare)) ++wrong[t];
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace varnix::platform
