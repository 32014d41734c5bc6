// The data copy into a share over SMB with several files in flight, against a
// Samba server of the test's own: each test runs only when
// tests/e2e/smb_copy.sh sets it up ($VARNIX_TEST_SMB_COPY_FOLDER, the local
// folder behind \\127.0.0.1\VarnixJobsNW).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "temp_dir.h"

namespace varnix::platform {
namespace {

namespace fs = std::filesystem;

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::string Content(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string text(size, '\0');
    for (char& c : text) c = static_cast<char>(random());
    return text;
}

void Write(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every file below folder by its path relative to it, with its content.
std::map<std::string, std::string> Files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = Read(entry.path());
    return files;
}

class Observer : public CopyObserver {
  public:
    int cancelAfter = -1;  // Progress calls before a cancel; -1 never
    bool replace = true;
    std::vector<std::string> asked;
    int reports = 0;
    CopyProgress last;
    bool Progress(const CopyProgress& progress) override {
        EXPECT_LE(progress.bytesDone, progress.bytesTotal);
        EXPECT_LE(progress.filesDone, progress.filesTotal);
        last = progress;
        return cancelAfter < 0 || reports++ < cancelAfter;
    }
    bool ConfirmReplace(const std::string& target) override {
        asked.push_back(target);
        return replace;
    }
};

class SmbCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* folder = Env("VARNIX_TEST_SMB_COPY_FOLDER");
        if (!folder) GTEST_SKIP() << "run by tests/e2e/smb_copy.sh";
        share_ = folder;
        source_ = dir_.path() + "/job";
        // Many small files in nested folders, an empty one and a big file
        // that is written in pieces by several connections.
        for (int i = 0; i < 60; ++i)
            Write(source_ / ("d" + std::to_string(i % 3)) / ("e" + std::to_string(i % 2)) /
                      ("f" + std::to_string(i) + ".dat"),
                  Content(100 + static_cast<std::size_t>(i) * 37, static_cast<unsigned>(i)));
        Write(source_ / "empty.dat", "");
        Write(source_ / "big.iso", Content((13u << 20) + 12345, 99));
    }
    void TearDown() override {
        if (!share_.empty()) fs::remove_all(share_ / "Target");
    }
    int Copy(CopyObserver* observer, CopyFailure* failure = nullptr) {
        return CopyTree({source_.string()}, "\\\\127.0.0.1\\VarnixJobsNW\\Target", observer,
                        failure);
    }
    // Hidden temporary files of a copy left on the share.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(share_ / "Target"))
            if (entry.path().filename().string()[0] == '.') found.push_back(entry.path().string());
        return found;
    }

    test::TempDir dir_;
    fs::path share_, source_;
};

TEST_F(SmbCopy, CopiesEveryFileWholeAndClosedBeforeItReturns) {
    Observer observer;
    ASSERT_EQ(Copy(&observer), 0);
    const auto copied = Files(share_ / "Target" / "job");
    EXPECT_EQ(copied.size(), 62u);
    EXPECT_TRUE(copied == Files(source_)) << "a file differs";
    EXPECT_EQ(observer.last.filesDone, 62u);
    EXPECT_EQ(observer.last.bytesDone, observer.last.bytesTotal);
    // A file placed after the copy returned is newer than every data file:
    // one still being written would be changed after it.
    const std::string request = "\\\\127.0.0.1\\VarnixJobsNW\\Target\\job.req";
    ASSERT_EQ(CreateFileExclusive(request, "request"), 0);
    const auto placed = fs::last_write_time(share_ / "Target" / "job.req");
    for (const auto& entry : fs::recursive_directory_iterator(share_ / "Target" / "job"))
        if (entry.is_regular_file()) {
            EXPECT_LE(entry.last_write_time(), placed) << entry.path() << " changed after";
        }
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SmbCopy, ExistingFilesAreReplacedOrKeptAsTheObserverSays) {
    const fs::path target = share_ / "Target" / "job";
    struct Case {
        const char* name;
        CopyObserver* observer;
        bool replace;
        int error;
    } cases[] = {
        {"no observer", nullptr, false, EEXIST},
        {"replace refused", nullptr, false, ECANCELED},
        {"replace allowed", nullptr, true, 0},
    };
    Observer observers[3];
    cases[1].observer = &observers[1];
    cases[2].observer = &observers[2];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        fs::remove_all(share_ / "Target");
        Write(target / "d1" / "e0" / "f4.dat", "old");
        Write(target / "big.iso", "old big");
        observers[i].replace = cases[i].replace;
        CopyFailure failure;
        EXPECT_EQ(Copy(cases[i].observer, &failure), cases[i].error);
        if (cases[i].error == EEXIST) {
            // Reported once, naming one of the two.
            EXPECT_TRUE(failure.entry == (source_ / "d1" / "e0" / "f4.dat").string() ||
                        failure.entry == (source_ / "big.iso").string())
                << failure.entry;
            EXPECT_FALSE(failure.reason.empty());
        }
        if (cases[i].error == 0) {
            EXPECT_TRUE(Files(target) == Files(source_));
            EXPECT_EQ(observers[i].asked.size(), 2u);
        } else {
            EXPECT_EQ(Read(target / "big.iso"), "old big");
            EXPECT_EQ(Read(target / "d1" / "e0" / "f4.dat"), "old");
        }
        // Whatever stopped the copy, what it left is whole.
        for (const auto& [name, content] : Files(target))
            if (content.rfind("old", 0) != 0) {
                EXPECT_EQ(content, Read(source_ / name)) << name;
            }
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(SmbCopy, ACancelStopsTheCopyAndLeavesNoPartOfAFile) {
    for (const int after : {0, 1, 5}) {
        SCOPED_TRACE(after);
        fs::remove_all(share_ / "Target");
        Observer observer;
        observer.cancelAfter = after;
        EXPECT_EQ(Copy(&observer), ECANCELED);
        if (fs::exists(share_ / "Target" / "job")) {
            const auto copied = Files(share_ / "Target" / "job");
            EXPECT_LT(copied.size(), 62u) << "not cancelled";
            for (const auto& [name, content] : copied)
                EXPECT_EQ(content, Read(source_ / name)) << name << " is part of a file";
        }
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(SmbCopy, AFailureIsReportedOnceForTheFileThatFailed) {
    // A folder where a file is to go: that file fails, and only it is named.
    fs::create_directories(share_ / "Target" / "job" / "d2" / "e1" / "f5.dat");
    CopyFailure failure;
    EXPECT_EQ(Copy(nullptr, &failure), EISDIR);
    EXPECT_EQ(failure.entry, (source_ / "d2" / "e1" / "f5.dat").string());
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SmbCopy, ANameThatIsNotUtf8IsNamedBeforeAnythingIsCopied) {
    // Latin-1 "café": the library would fail on it with "Cannot allocate memory".
    const fs::path odd = source_ / "d1" / "caf\xe9.txt";
    Write(odd, "latin-1");
    CopyFailure failure;
    EXPECT_EQ(Copy(nullptr, &failure), EILSEQ);
    EXPECT_EQ(failure.entry, odd.string());
    EXPECT_EQ(failure.reason,
              "its name is not UTF-8 text (byte 0xE9 at 4), which a share over SMB cannot carry");
    EXPECT_FALSE(fs::exists(share_ / "Target"));
}

}  // namespace
}  // namespace varnix::platform
