// What every share keeps, whichever it is: the local one, one held in memory,
// and one over SMB against a Samba server of the test's own (run only when
// tests/e2e/smb_share.sh sets it up: $VARNIX_TEST_SMB_SHARE_FOLDER is the
// local folder behind \\127.0.0.1\VarnixJobsNW).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "memory_share.h"
#include "platform/temp_name.h"
#include "share/local/local_share.h"
#include "share/share.h"
#include "temp_dir.h"

namespace varnix::share {
namespace {

// A place gives the fixture a share and a root folder to work in. There is no common base class:
// the template below needs only share() and root(), and a further kind of share joins by offering
// both and being added to Places.
struct LocalPlace {
    test::TempDir dir;
    Share& share() { return Local(); }
    std::string root() { return dir.path(); }
};

// The root has to exist before a test puts anything below it, so the constructor makes it in the
// new, empty share.
struct MemoryPlace {
    test::MemoryShare memory;
    Share& share() { return memory; }
    std::string root() { return "/m"; }
    MemoryPlace() { (void)memory.MakeFolder("/m"); }
};

// A folder of its own on the share over SMB, gone afterwards.
struct SmbPlace {
    // The random suffix keeps runs on the same server out of each other's folder. folder stays
    // empty when the variable is not set, and that is what marks the place as skipped.
    std::string folder, name = "contract-" + platform::RandomSuffix();
    SmbPlace() {
        const char* local = std::getenv("VARNIX_TEST_SMB_SHARE_FOLDER");
        if (!local || !*local) return;
        folder = std::string(local) + "/" + name;
        // The folder is made through the local path, while root() names the same folder through
        // SMB, so the tests themselves go over the network protocol.
        std::filesystem::create_directory(folder);
    }
    ~SmbPlace() {
        // The overload with an error code does not throw for a failed removal, which in a
        // destructor would end the program.
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    bool skipped() const { return folder.empty(); }
    Share& share() { return ShareFor("smb://127.0.0.1/VarnixJobsNW"); }
    std::string root() { return "smb://127.0.0.1/VarnixJobsNW/" + name; }
};

// Runs one test body against one kind of share. gtest makes a new fixture for each test, and with
// it a new place, so names such as "a.txt" can be used again in the next test.
template <class Place>
class ShareContract : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only SmbPlace has skipped(), so the call must not be compiled for the other places; a
        // plain if would not build. A skip in SetUp also keeps the test body from running.
        if constexpr (std::is_same_v<Place, SmbPlace>)
            if (place_.skipped()) GTEST_SKIP() << "run by tests/e2e/smb_share.sh";
    }
    Share& share() { return place_.share(); }
    std::string At(const std::string& name) { return place_.root() + "/" + name; }

    // Returns the content, or a text such as "<error 2>" when the file cannot be opened, so that a
    // failed comparison shows the error number.
    std::string Read(const std::string& path) {
        std::unique_ptr<Reader> reader;
        struct stat st {};
        if (const Result opened = share().OpenReader(path, reader, st); !opened.ok())
            return "<error " + std::to_string(opened.error()) + ">";
        std::string content;
        char buffer[100];
        // n starts at 1 only to enter the loop; a read that yields 0 bytes is the end of the file.
        // Content longer than the 100-byte buffer is put together from several reads.
        for (std::size_t n = 1; n > 0;) {
            EXPECT_TRUE(reader->Read(buffer, sizeof buffer, n).ok());
            content.append(buffer, n);
        }
        return content;
    }
    int StatError(const std::string& path) {
        struct stat st {};
        return share().Stat(path, st).error();
    }

    Place place_;
};

using Places = ::testing::Types<LocalPlace, MemoryPlace, SmbPlace>;
// Every TYPED_TEST below is built once for each type in Places. The base class then depends on a
// template parameter, which is why the bodies reach its members through this->.
TYPED_TEST_SUITE(ShareContract, Places);

TYPED_TEST(ShareContract, NewNamesAreNeverTakenFromAnExistingEntry) {
    Share& share = this->share();
    ASSERT_TRUE(share.CreateExclusive(this->At("a.txt"), "first").ok());
    ASSERT_TRUE(share.MakeFolder(this->At("dir")).ok());
    EXPECT_EQ(share.CreateExclusive(this->At("a.txt"), "second").error(), EEXIST);
    EXPECT_EQ(share.MakeFolder(this->At("dir")).error(), EEXIST);
    EXPECT_EQ(share.MakeFolder(this->At("a.txt")).error(), EEXIST);
    std::unique_ptr<Writer> writer;
    EXPECT_EQ(share.NewFile(this->At("a.txt"), 0644, Placing::Exclusive, writer).error(), EEXIST);
    ASSERT_TRUE(share.CreateExclusive(this->At("b.txt"), "b").ok());
    // A refused rename must leave both files as they were, which the two reads after it confirm.
    // Only then is b.txt moved to a free name.
    EXPECT_EQ(share.RenameNoReplace(this->At("b.txt"), this->At("a.txt")).error(), EEXIST);
    EXPECT_EQ(this->Read(this->At("a.txt")), "first");
    EXPECT_EQ(this->Read(this->At("b.txt")), "b");
    EXPECT_TRUE(share.RenameNoReplace(this->At("b.txt"), this->At("c.txt")).ok());
    EXPECT_EQ(this->StatError(this->At("b.txt")), ENOENT);
    EXPECT_EQ(this->Read(this->At("c.txt")), "b");
}

TYPED_TEST(ShareContract, ListsFoldersAndFilesAndRemovesAsAsked) {
    Share& share = this->share();
    ASSERT_TRUE(share.MakeFolder(this->At("dir")).ok());
    ASSERT_TRUE(share.MakeFolder(this->At("dir/sub")).ok());
    ASSERT_TRUE(share.CreateExclusive(this->At("dir/f.txt"), "f").ok());
    ASSERT_TRUE(share.CreateExclusive(this->At("dir/sub/g.txt"), "g").ok());
    std::vector<Entry> entries;
    ASSERT_TRUE(share.List(this->At("dir"), entries).ok());
    std::map<std::string, bool> listed;
    // The map sorts by name, so the order in which a share lists its entries does not matter.
    for (const Entry& entry : entries) listed[entry.name] = entry.folder;
    EXPECT_EQ(listed, (std::map<std::string, bool>{{"f.txt", false}, {"sub", true}}));

    // RemoveFolder takes only an empty folder, and dir/sub still holds g.txt. RemoveTree below
    // takes the folder with all that is left in it.
    EXPECT_EQ(share.RemoveFolder(this->At("dir/sub")).error(), ENOTEMPTY);
    EXPECT_TRUE(share.RemoveFile(this->At("dir/f.txt")).ok());
    EXPECT_EQ(share.RemoveFile(this->At("dir/f.txt")).error(), ENOENT);
    EXPECT_TRUE(share.RemoveTree(this->At("dir")).ok());
    EXPECT_EQ(this->StatError(this->At("dir")), ENOENT);
    EXPECT_EQ(share.RemoveTree(this->At("dir")).error(), ENOENT);
}

TYPED_TEST(ShareContract, AFolderIsNoFileToRead) {
    ASSERT_TRUE(this->share().MakeFolder(this->At("dir")).ok());
    std::unique_ptr<Reader> reader;
    struct stat st {};
    EXPECT_EQ(this->share().OpenReader(this->At("dir"), reader, st).error(), EISDIR);
    EXPECT_EQ(this->share().OpenReader(this->At("none"), reader, st).error(), ENOENT);
    // An atomic write may replace a file but not a folder of that name.
    EXPECT_EQ(this->share().WriteAtomic(this->At("dir"), "x", false).error(), EISDIR);
}

TYPED_TEST(ShareContract, AWrittenFileIsWholeOrNotThere) {
    Share& share = this->share();
    ASSERT_TRUE(share.WriteAtomic(this->At("w.txt"), "old", false).ok());
    ASSERT_TRUE(share.WriteAtomic(this->At("w.txt"), "new content", false).ok());
    EXPECT_EQ(this->Read(this->At("w.txt")), "new content");

    // A writer dropped before it finished leaves nothing of its file, and the
    // file it would have replaced whole.
    for (const Placing placing : {Placing::Exclusive, Placing::Replacing, Placing::NotReplacing}) {
        // Exclusive needs a name that is still free; the other two placings aim at the existing
        // w.txt, which must keep its content.
        const std::string name = placing == Placing::Exclusive ? "dropped.txt" : "w.txt";
        std::unique_ptr<Writer> writer;
        // With NotReplacing a share may refuse the taken name at once or hand out a writer all the
        // same. Both are allowed here, hence the test of writer below.
        ASSERT_TRUE(share.NewFile(this->At(name), 0644, placing, writer).ok() ||
                    placing == Placing::NotReplacing);
        if (writer) {
            ASSERT_TRUE(writer->Write("half").ok());
        }
        // Destroying the writer without Finish is the drop: what was written so far must vanish
        // with it.
        writer.reset();
        EXPECT_EQ(this->StatError(this->At("dropped.txt")), ENOENT);
        EXPECT_EQ(this->Read(this->At("w.txt")), "new content");
        std::vector<Entry> entries;
        ASSERT_TRUE(share.List(this->place_.root(), entries).ok());
        // Only w.txt may be listed; a second entry would be a temporary file left by a dropped
        // writer.
        EXPECT_EQ(entries.size(), 1u) << "a hidden file is left";
    }
}

TYPED_TEST(ShareContract, ACopyKeepsItsSourcesModificationTime) {
    Share& share = this->share();
    test::TempDir source;
    const std::string from = source / "from.txt";
    test::WriteFile(from, "copied");
    struct stat st {};
    ASSERT_EQ(::stat(from.c_str(), &st), 0);
    // A time long past cannot be mistaken for the moment of the copy. UTIME_OMIT leaves the access
    // time of the source alone.
    st.st_mtim = {1500000000, 0};
    const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, from.c_str(), times, 0), 0);

    // The order matters: Exclusive creates to.txt, and Replacing then finds it there. The other
    // way round, Exclusive would fail with EEXIST.
    for (const Placing placing : {Placing::Exclusive, Placing::Replacing}) {
        std::unique_ptr<Reader> reader;
        struct stat found {};
        // The source lies on the local disk whichever share is tested, so it is read through
        // Local().
        ASSERT_TRUE(Local().OpenReader(from, reader, found).ok());
        std::unique_ptr<Writer> writer;
        ASSERT_TRUE(share.NewFile(this->At("to.txt"), 0644, placing, writer).ok());
        ASSERT_TRUE(writer->Pour(*reader, static_cast<std::uint64_t>(found.st_size), {}).ok());
        // The source's time is handed over only with Finish, after the 6 bytes of content have
        // been poured.
        ASSERT_TRUE(writer->Finish(&found.st_mtim).ok());
        struct stat copied {};
        ASSERT_TRUE(share.Stat(this->At("to.txt"), copied).ok());
        EXPECT_EQ(copied.st_mtime, 1500000000);
        EXPECT_EQ(this->Read(this->At("to.txt")), "copied");
    }
}

TYPED_TEST(ShareContract, AnOrdinaryNameFitsAndAtLeastOneFileIsCopiedAtOnce) {
    // An empty text means that the name fits.
    EXPECT_EQ(this->share().UnfitName("Job 7.txt"), "");
    EXPECT_GE(this->share().FilesAtOnce(), 1);
}

}  // namespace
}  // namespace varnix::share
