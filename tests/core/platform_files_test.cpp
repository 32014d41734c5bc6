/*
 * Runs the platform's file functions on real files in temporary folders and checks the error code
 * as well as what is left on disk. Tree() turns a folder into a map of names and contents, so one
 * comparison also finds stray temporary files and partial copies. The copy tests share a source
 * folder with links and one big file, and a scripted observer that records reports, answers
 * questions and cancels at a chosen point. Cases about permissions go through Unprivileged or are
 * skipped for root, whom file modes do not stop.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "temp_dir.h"

namespace varnix::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;
using test::Unprivileged;
using test::WriteFile;

// Every file below root with its content, and every folder (content "<dir>").
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> tree;
    // The iterator does not enter linked folders, so a link back to an ancestor cannot make this
    // walk endless.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string relative = fs::relative(it->path(), root).string();
        // Links are tested first because is_directory() follows them and would take a link to a
        // folder for a folder.
        if (it->is_symlink())
            tree[relative] = "<link>";
        else if (it->is_directory())
            tree[relative] = "<dir>";
        else
            tree[relative] = ReadFile(it->path().string());
    }
    return tree;
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
// stat() follows a link to its target.
mode_t Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(Folders, CreateRemoveAndDeleteTree) {
    TempDir dir;
    EXPECT_EQ(CreateFolder(dir / "job"), 0);
    // Whatever holds the name, a folder or a file, gives the same error.
    EXPECT_EQ(CreateFolder(dir / "job"), kErrorAlreadyExists);
    WriteFile(dir / "file", "x");
    EXPECT_EQ(CreateFolder(dir / "file"), kErrorAlreadyExists);
    // Only the last part of a path is made; a missing parent is an error.
    EXPECT_EQ(CreateFolder(dir / "missing/job"), ENOENT);

    // WriteFile makes the folders on the way, here Data.
    WriteFile(dir / "job/Data/a.txt", "a");
    EXPECT_EQ(RemoveFolder(dir / "job"), ENOTEMPTY);
    EXPECT_EQ(RemoveFolder(dir / "missing"), ENOENT);

    // A link inside the tree is removed, never what it points to.
    WriteFile(dir / "outside/keep.txt", "keep");
    fs::create_directory_symlink(dir / "outside", dir / "job/Data/link");
    WriteFile(dir / "job/Data/deep/er/.hidden", "h");
    // Deleting needs write permission on the folder, not on the file, so a read-only file must not
    // stop it.
    ASSERT_EQ(chmod((dir / "job/Data/a.txt").c_str(), 0444), 0);
    EXPECT_EQ(DeleteTree(dir / "job"), 0);
    EXPECT_FALSE(fs::exists(dir / "job"));
    EXPECT_EQ(ReadFile(dir / "outside/keep.txt"), "keep");
    EXPECT_EQ(DeleteTree(dir / "job"), ENOENT);

    EXPECT_EQ(CreateFolder(dir / "empty"), 0);
    EXPECT_EQ(RemoveFolder(dir / "empty"), 0);
}

TEST(Folders, UncPathsMapBelowNetworkRoot) {
    TempDir dir;
    // The trailing slash must make no difference to where the paths lead.
    ScopedEnv root("VARNIX_NETWORK_ROOT", dir.path() + "/");
    ASSERT_EQ(CreateFolder(dir / "SRV"), 0);
    ASSERT_EQ(CreateFolder(dir / "SRV/VarnixJobsNW"), 0);
    // The server and the share become folders below the root, so \\SRV\VarnixJobsNW\PC1_Job1 ends
    // up in SRV/VarnixJobsNW/PC1_Job1.
    EXPECT_EQ(CreateFolder("\\\\SRV\\VarnixJobsNW\\PC1_Job1"), 0);
    EXPECT_TRUE(fs::is_directory(dir / "SRV/VarnixJobsNW/PC1_Job1"));
    EXPECT_EQ(CreateFolder("\\\\SRV\\VarnixJobsNW\\PC1_Job1"), kErrorAlreadyExists);
    EXPECT_EQ(DeleteTree("\\\\SRV\\VarnixJobsNW\\PC1_Job1"), 0);
    EXPECT_FALSE(fs::exists(dir / "SRV/VarnixJobsNW/PC1_Job1"));
}

// A share's folder names match without regard to case, code page included, as
// on the server's Windows, also when the share is a local folder here; local
// paths keep the file system's own rule.
TEST(Folders, ShareFolderNamesMatchWithoutRegardToCase) {
    TempDir dir;
    ScopedEnv root("VARNIX_NETWORK_ROOT", dir.path());
    ASSERT_EQ(CreateFolder(dir / "SRV"), 0);
    ASSERT_EQ(CreateFolder(dir / "SRV/VarnixJobsNW"), 0);
    WriteFile(dir / "SRV/VarnixJobsNW/PC7_\xc3\x89t\xc3\xa9/Data/a", "a");  // PC7_Été
    // On disk the name is UTF-8, here it is code page bytes, and all three letters after the
    // underscore can differ in case. Matching therefore needs both a conversion and a case fold
    // beyond ASCII.
    const std::string other = "\\\\SRV\\VarnixJobsNW\\pc7_\xe9T\xe9";       // pc7_éTé, code page
    EXPECT_EQ(CreateFolder(other), kErrorAlreadyExists);
    // A trailing backslash still names the same folder.
    EXPECT_EQ(CreateFolder(other + "\\"), kErrorAlreadyExists);
    EXPECT_EQ(RemoveFolder(other), ENOTEMPTY);
    EXPECT_EQ(DeleteTree(other), 0);
    EXPECT_FALSE(fs::exists(dir / "SRV/VarnixJobsNW/PC7_\xc3\x89t\xc3\xa9"));
    // With the old folder gone the name is free, and the new one gets the spelling asked for, with
    // 0xE9 written as the UTF-8 bytes C3 A9.
    EXPECT_EQ(CreateFolder(other), 0);
    EXPECT_TRUE(fs::is_directory(dir / "SRV/VarnixJobsNW/pc7_\xc3\xa9T\xc3\xa9"));
    EXPECT_EQ(RemoveFolder("\\\\SRV\\VarnixJobsNW\\PC7_\xc9T\xc9"), 0);
    EXPECT_EQ(RemoveFolder(other), ENOENT);

    ASSERT_EQ(CreateFolder(dir / "Local"), 0);
    // Two names that differ only in case are two folders here, which needs a file system that
    // tells case apart.
    EXPECT_EQ(CreateFolder(dir / "local"), 0);
}

TEST(TempFiles, PrefixInTmpdir) {
    TempDir dir;
    {
        // The slash at the end must not be doubled in the name returned, which the prefix check
        // below would notice.
        ScopedEnv tmp("TMPDIR", dir.path() + "/");
        const auto first = CreateTempFile("NEW");
        const auto second = CreateTempFile("NEW");
        ASSERT_TRUE(first && second);
        EXPECT_NE(*first, *second);
        // rfind with position 0 tests whether the name begins with this text.
        EXPECT_EQ(first->rfind(dir / "NEW", 0), 0u) << *first;
        EXPECT_TRUE(fs::is_regular_file(*first));
        EXPECT_EQ(fs::file_size(*first), 0u);
    }
    {
        // A TMPDIR that does not exist is a failure, with no falling back to /tmp.
        ScopedEnv tmp("TMPDIR", dir / "missing");
        EXPECT_FALSE(CreateTempFile("NEW"));
    }
    {
        // An empty TMPDIR counts as not set, so /tmp is used.
        ScopedEnv tmp("TMPDIR", "");
        const auto inTmp = CreateTempFile("NEW");
        ASSERT_TRUE(inTmp);
        EXPECT_EQ(inTmp->rfind("/tmp/NEW", 0), 0u);
        // This file lies outside the test's folder and has to be removed by hand.
        fs::remove(*inTmp);
    }
}

TEST(CopyNoReplace, CopiesButNeverOverwrites) {
    TempDir dir;
    const std::string content(3 << 20, 'c');  // larger than one buffer
    WriteFile(dir / "src.txt", content);
    ASSERT_EQ(chmod((dir / "src.txt").c_str(), 0640), 0);
    EXPECT_EQ(CopyFileNoReplace(dir / "src.txt", dir / "dst.txt"), 0);
    EXPECT_EQ(ReadFile(dir / "dst.txt"), content);
    // Mode and time come from the source; 0640 is not what a new file gets under the common umask
    // 022.
    EXPECT_EQ(Mode(dir / "dst.txt"), 0640u);
    EXPECT_EQ(fs::last_write_time(dir / "dst.txt"), fs::last_write_time(dir / "src.txt"));

    WriteFile(dir / "existing.txt", "keep");
    EXPECT_EQ(CopyFileNoReplace(dir / "src.txt", dir / "existing.txt"), EEXIST);
    EXPECT_EQ(ReadFile(dir / "existing.txt"), "keep");

    EXPECT_EQ(CopyFileNoReplace(dir / "missing.txt", dir / "new1.txt"), ENOENT);
    EXPECT_FALSE(fs::exists(dir / "new1.txt"));
    // A folder as the source is refused before a target is made.
    EXPECT_EQ(CopyFileNoReplace(dir.path(), dir / "new2.txt"), EISDIR);
    EXPECT_FALSE(fs::exists(dir / "new2.txt"));
    // The folder of the target is not made on the way.
    EXPECT_EQ(CopyFileNoReplace(dir / "src.txt", dir / "missing/new.txt"), ENOENT);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(CopyNoReplace, PartialTargetIsRemoved) {
    TempDir dir;
    // A source that cannot be read fails after the target was created exclusively.
    EXPECT_EQ(CopyFileNoReplace("/proc/self/mem", dir / "mem.bin"), EIO);
    EXPECT_FALSE(fs::exists(dir / "mem.bin"));
}

TEST(AtomicWrite, ReplacesWholeKeepingModeAndLeavingNoTemporary) {
    TempDir dir;
    const std::string path = dir / "request.jrq";
    EXPECT_EQ(WriteFileAtomic(path, "one\r\n"), 0);
    EXPECT_EQ(ReadFile(path), "one\r\n");
    // 0604 is a mode that no usual umask yields, so finding it afterwards shows that it was
    // carried over.
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    EXPECT_EQ(WriteFileAtomic(path, "two\r\n", false), 0);
    EXPECT_EQ(ReadFile(path), "two\r\n");
    EXPECT_EQ(Mode(path), 0604u);
    // One entry means that no temporary file was left beside the target.
    EXPECT_EQ(Tree(dir.path()).size(), 1u);

    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // The folder would allow a new file to be renamed over this one, so the refusal has to come
    // from the file's own mode.
    EXPECT_EQ(WriteFileAtomic(path, "three"), EACCES);
    EXPECT_EQ(ReadFile(path), "two\r\n");

    EXPECT_EQ(WriteFileAtomic(dir / "missing/x", "x"), ENOENT);
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(WriteFileAtomic(dir.path(), "x"), EISDIR);
    // Still one entry after three failures: none of them left anything behind.
    EXPECT_EQ(Tree(dir.path()).size(), 1u);
}

TEST(AtomicWrite, WritesInPlaceWhereNoFileCanBeMadeBesideIt) {
    // A file this user may write in a folder they may not, as a shared settings file.
    TempDir dir;
    // The user that Unprivileged switches to must be able to pass through the test's folder.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string folder = dir / "locked";
    const std::string path = folder + "/VarnixClient.ini";
    WriteFile(path, "[SHARED_FOLDER]\r\nComputer=\\\\OLD\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    // The file may be written but nothing can be made beside it, so a temporary file and a rename
    // are ruled out.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);

    // The new text is shorter than the old, so writing in place must also cut off the rest. The
    // next call covers the growing case.
    EXPECT_EQ(Unprivileged([&] { return WriteFileAtomic(path, "short"); }), 0);
    EXPECT_EQ(ReadFile(path), "short");
    EXPECT_EQ(Unprivileged([&] { return WriteFileAtomic(path, "longer than before", false); }), 0);
    EXPECT_EQ(ReadFile(path), "longer than before");
    EXPECT_EQ(Mode(path), 0666u);
    // No file of its own to write: the failure is reported, nothing is made.
    EXPECT_EQ(Unprivileged([&] { return WriteFileAtomic(folder + "/new.ini", "x"); }), EACCES);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(Unprivileged([&] { return WriteFileAtomic(path, "refused"); }), EACCES);
    EXPECT_EQ(ReadFile(path), "longer than before");
    EXPECT_EQ(Tree(folder).size(), 1u);
    // Without write permission on the folder, a user other than root could not remove the file in
    // it afterwards.
    chmod(folder.c_str(), 0755);
}

TEST(PlaceNoReplace, AppearsWholeWithTheOrdinaryModeAndNeverOverAFile) {
    TempDir dir;
    WriteFile(dir / "NEWabc", "DeleteFiles=YES\r\n");
    // The source's narrow mode must not reach the share; the placed file gets what the umask
    // leaves.
    ASSERT_EQ(chmod((dir / "NEWabc").c_str(), 0600), 0);  // as a temporary file is made
    // A part file of the same request must neither block the placing nor be touched, as the last
    // check shows.
    WriteFile(dir / "share/.PC7_Job0.jrq.part", "left by a crash");
    for (const mode_t mask : {022, 027}) {
        SCOPED_TRACE(mask);
        // Frees the name for the second mask; in the first pass there is nothing to remove, which
        // is no error.
        fs::remove(dir / "share/PC7_Job0.jrq");
        const mode_t old = umask(mask);
        EXPECT_EQ(PlaceFileNoReplace(dir / "NEWabc", dir / "share/PC7_Job0.jrq"), 0);
        // The umask belongs to the whole process, so it is put back at once.
        umask(old);
        EXPECT_EQ(ReadFile(dir / "share/PC7_Job0.jrq"), "DeleteFiles=YES\r\n");
        // 0666 without the mask: 022 leaves 0644 and 027 leaves 0640.
        EXPECT_EQ(Mode(dir / "share/PC7_Job0.jrq"), 0666u & ~mask);
    }
    WriteFile(dir / "share/PC7_Job0.jrq", "waiting");
    EXPECT_EQ(PlaceFileNoReplace(dir / "NEWabc", dir / "share/PC7_Job0.jrq"), EEXIST);
    EXPECT_EQ(ReadFile(dir / "share/PC7_Job0.jrq"), "waiting");
    EXPECT_EQ(PlaceFileNoReplace(dir / "missing", dir / "share/PC7_Job1.jrq"), ENOENT);
    EXPECT_EQ(PlaceFileNoReplace(dir / "NEWabc", dir / "gone/PC7_Job1.jrq"), ENOENT);
    // Comparing the whole folder shows that the failed calls added no file.
    EXPECT_EQ(Tree(dir / "share"),
              (std::map<std::string, std::string>{{".PC7_Job0.jrq.part", "left by a crash"},
                                                  {"PC7_Job0.jrq", "waiting"}}));
}

TEST(ReadWhole, RegularFilesOnly) {
    TempDir dir;
    std::string content = "stale";
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    WriteFile(dir / "f", std::string("a\0b", 3));
    EXPECT_EQ(ReadWholeFile(dir / "f", content), 0);
    EXPECT_EQ(content, std::string("a\0b", 3));
    EXPECT_EQ(ReadWholeFile(dir / "missing", content), ENOENT);
    EXPECT_EQ(ReadWholeFile(dir.path(), content), EISDIR);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A plain open of a fifo for reading blocks until someone opens it for writing, so a wrong
    // call here would hang the test.
    EXPECT_EQ(ReadWholeFile(dir / "fifo", content), EINVAL);  // and no waiting for a writer
    // A failed read empties the string, so no earlier content can be taken for the file's.
    EXPECT_EQ(content, "");
}

TEST(ReadFileStartTest, AtMostTheCountOfRegularFiles) {
    TempDir dir;
    std::string content = "stale";
    WriteFile(dir / "f", std::string("\x1b\x07\0rest", 7));
    EXPECT_EQ(ReadFileStart(dir / "f", 3, content), 0);
    EXPECT_EQ(content, std::string("\x1b\x07\0", 3));
    // Asking for more than there is succeeds with the 7 bytes of the file.
    EXPECT_EQ(ReadFileStart(dir / "f", 32, content), 0);
    EXPECT_EQ(content.size(), 7u);
    EXPECT_EQ(ReadFileStart(dir / "missing", 32, content), ENOENT);
    EXPECT_EQ(ReadFileStart(dir.path(), 32, content), EISDIR);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadFileStart(dir / "fifo", 32, content), EINVAL);  // no waiting for a writer
    EXPECT_EQ(content, "");
}

TEST(RenameNoReplaceTest, MovesOnlyToAFreeName) {
    TempDir dir;
    WriteFile(dir / "tmp", "request");
    WriteFile(dir / "taken.jrq", "other");
    // The refused rename must leave both files as they were.
    EXPECT_EQ(RenameNoReplace(dir / "tmp", dir / "taken.jrq"), EEXIST);
    EXPECT_EQ(ReadFile(dir / "taken.jrq"), "other");
    EXPECT_EQ(ReadFile(dir / "tmp"), "request");
    EXPECT_EQ(RenameNoReplace(dir / "tmp", dir / "free.jrq"), 0);
    EXPECT_EQ(ReadFile(dir / "free.jrq"), "request");
    EXPECT_FALSE(fs::exists(dir / "tmp"));
    // The first move took the source away, so a second one finds nothing.
    EXPECT_EQ(RenameNoReplace(dir / "tmp", dir / "again.jrq"), ENOENT);
}

// Records every report and answers questions from a script.
class RecordingObserver : public CopyObserver {
  public:
    bool Progress(const CopyProgress& progress) override {
        reports.push_back(progress);
        // The report is stored before it is counted: with cancelAfter 1 the first passes and the
        // second cancels, with 0 the first already cancels.
        return cancelAfter < 0 || static_cast<int>(reports.size()) <= cancelAfter;
    }
    bool ConfirmReplace(const std::string& target) override {
        questions.push_back(target);
        return replace;
    }
    std::vector<CopyProgress> reports;
    std::vector<std::string> questions;
    bool replace = true;
    int cancelAfter = -1;  // reports allowed before a cancel; -1 never cancels
};

// The source has a hidden file, an empty folder, a file link that stays inside and a folder link
// back to an ancestor. The tests change it freely, as each gets a folder of its own.
class CopyTreeTest : public testing::Test {
  protected:
    void SetUp() override {
        WriteFile(dir / "src/a.txt", "alpha");
        WriteFile(dir / "src/.hidden", "hidden");
        // Nine MiB, large enough for progress to be reported while this one file is being copied.
        WriteFile(dir / "src/sub/b.bin", std::string(9 << 20, 'b'));  // a report inside it
        WriteFile(dir / "src/sub/deeper/c.txt", "gamma");
        fs::create_directories(dir / "src/empty");
        WriteFile(dir / "single.txt", "single");
        WriteFile(dir / "elsewhere/linked.txt", "linked content");
        fs::create_symlink("sub/deeper/c.txt", dir / "src/link.txt");
        fs::create_directory_symlink(dir / "src", dir / "src/sub/loop");  // back to an ancestor
        fs::create_directories(dir / "dst");
    }

    // What a copy of src holds, with names relative to it. The file link appears as a file with
    // its target's content, and the link back to src does not appear at all.
    std::map<std::string, std::string> Expected() const {
        return {{"a.txt", "alpha"},      {".hidden", "hidden"},
                {"sub", "<dir>"},        {"sub/b.bin", std::string(9 << 20, 'b')},
                {"sub/deeper", "<dir>"}, {"sub/deeper/c.txt", "gamma"},
                {"empty", "<dir>"},      {"link.txt", "gamma"}};
    }

    TempDir dir;
};

TEST_F(CopyTreeTest, CopiesEverythingWithProgress) {
    RecordingObserver observer;
    ASSERT_EQ(CopyTree({dir / "src", dir / "single.txt"}, dir / "dst", &observer), 0);

    std::map<std::string, std::string> expected;
    // The chosen folder itself is made in the target, so the names go below "src/".
    for (const auto& [name, content] : Expected()) expected["src/" + name] = content;
    expected["src"] = "<dir>";
    expected["single.txt"] = "single";
    EXPECT_EQ(Tree(dir / "dst"), expected);
    EXPECT_EQ(ReadFile(dir / "dst/src/link.txt"), "gamma");
    EXPECT_FALSE(fs::is_symlink(dir / "dst/src/link.txt"));
    EXPECT_TRUE(observer.questions.empty());

    // In order: a.txt, .hidden, b.bin, c.txt, link.txt with the bytes of c.txt again, and
    // single.txt. That makes six files and 9437211 bytes.
    const std::uint64_t totalBytes = 5 + 6 + (9 << 20) + 5 + 5 + 6;
    ASSERT_FALSE(observer.reports.empty());
    const CopyProgress& first = observer.reports.front();
    EXPECT_EQ(first.bytesDone, 0u);
    EXPECT_EQ(first.filesDone, 0u);
    for (const CopyProgress& report : observer.reports) {
        // The totals are complete in the very first report, so everything must have been measured
        // before the copying began.
        EXPECT_EQ(report.bytesTotal, totalBytes);
        EXPECT_EQ(report.filesTotal, 6u);
    }
    for (std::size_t i = 1; i < observer.reports.size(); ++i) {
        EXPECT_GE(observer.reports[i].bytesDone, observer.reports[i - 1].bytesDone);
        EXPECT_GE(observer.reports[i].filesDone, observer.reports[i - 1].filesDone);
    }
    EXPECT_EQ(observer.reports.back().bytesDone, totalBytes);
    EXPECT_EQ(observer.reports.back().filesDone, 6u);
    // One report per file plus a few inside the big one, not one per block.
    EXPECT_GE(observer.reports.size(), 1u + 6u + 1u);
    // Between 8 and 11 reports in all: one at the start, one for each of six files, and one to
    // four inside the big one.
    EXPECT_LE(observer.reports.size(), 1u + 6u + 4u);
}

TEST_F(CopyTreeTest, UncTargetAndMissingTargetFolder) {
    ScopedEnv root("VARNIX_NETWORK_ROOT", dir.path());
    fs::create_directories(dir / "SRV/VarnixJobsNW/Job");
    // Job exists and Data does not; this last folder of the target is made by the copy.
    EXPECT_EQ(CopyTree({dir / "single.txt"}, "\\\\SRV\\VarnixJobsNW\\Job\\Data", nullptr), 0);
    EXPECT_EQ(ReadFile(dir / "SRV/VarnixJobsNW/Job/Data/single.txt"), "single");
}

TEST_F(CopyTreeTest, ExistingTargetsAskBeforeReplacing) {
    WriteFile(dir / "dst/src/a.txt", "old");
    WriteFile(dir / "dst/src/keep.txt", "untouched");

    // No: the file stays and the copy is cancelled.
    RecordingObserver keep;
    keep.replace = false;
    EXPECT_EQ(CopyTree({dir / "src"}, dir / "dst", &keep), ECANCELED);
    // One question only: the refusal ends the copy instead of skipping the file.
    EXPECT_EQ(keep.questions, std::vector<std::string>{dir / "dst/src/a.txt"});
    EXPECT_EQ(ReadFile(dir / "dst/src/a.txt"), "old");

    // No observer: an existing file is a failure, and it stays.
    EXPECT_EQ(CopyTree({dir / "src"}, dir / "dst", nullptr), EEXIST);
    EXPECT_EQ(ReadFile(dir / "dst/src/a.txt"), "old");

    // Yes: replaced, and the folder is merged with what was there.
    RecordingObserver replace;
    EXPECT_EQ(CopyTree({dir / "src"}, dir / "dst", &replace), 0);
    EXPECT_EQ(ReadFile(dir / "dst/src/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(dir / "dst/src/keep.txt"), "untouched");
    EXPECT_EQ(ReadFile(dir / "dst/src/sub/deeper/c.txt"), "gamma");
    // Every file that existed after the failed runs was asked about once.
    EXPECT_GE(replace.questions.size(), 1u);
    // Eight entries come from src, and with src itself and keep.txt there are ten. Any leftover
    // temporary file would raise the count.
    EXPECT_EQ(Tree(dir / "dst").size(), Expected().size() + 2);  // + src itself + keep.txt
}

TEST_F(CopyTreeTest, CancelLeavesNoPartialFile) {
    // Cancel at the first report inside the big file.
    RecordingObserver observer;
    const auto big = dir / "src/sub/b.bin";
    // The first report comes before any byte is copied and passes; the second comes from inside
    // the file and cancels.
    observer.cancelAfter = 1;
    EXPECT_EQ(CopyTree({big}, dir / "dst", &observer), ECANCELED);
    EXPECT_FALSE(fs::exists(dir / "dst/b.bin"));
    EXPECT_TRUE(Tree(dir / "dst").empty());

    // Cancel at once: nothing copied.
    RecordingObserver atOnce;
    atOnce.cancelAfter = 0;
    EXPECT_EQ(CopyTree({dir / "src"}, dir / "dst", &atOnce), ECANCELED);
    // Not even the folder src is made when the first report is refused.
    EXPECT_TRUE(Tree(dir / "dst").empty());

    // A replaced file stays whole when the copy over it is cancelled.
    WriteFile(dir / "dst/b.bin", "previous");
    RecordingObserver midReplace;
    midReplace.cancelAfter = 1;
    EXPECT_EQ(CopyTree({big}, dir / "dst", &midReplace), ECANCELED);
    // The old content survives because the new bytes do not go into the target directly, and what
    // had been written of them is gone.
    EXPECT_EQ(Tree(dir / "dst"), (std::map<std::string, std::string>{{"b.bin", "previous"}}));
}

TEST_F(CopyTreeTest, Failures) {
    // A missing source fails before anything is made.
    EXPECT_EQ(CopyTree({dir / "single.txt", dir / "missing"}, dir / "new", nullptr), ENOENT);
    EXPECT_FALSE(fs::exists(dir / "new"));

    // Into itself, or over itself.
    EXPECT_EQ(CopyTree({dir / "src"}, dir / "src/sub", nullptr), EINVAL);
    EXPECT_EQ(CopyTree({dir / "src"}, dir / "src/new", nullptr), EINVAL);
    EXPECT_FALSE(fs::exists(dir / "src/new"));
    RecordingObserver yes;
    // The target would be the source itself. The observer agrees to every replacement, but this is
    // refused all the same.
    EXPECT_EQ(CopyTree({dir / "single.txt"}, dir.path(), &yes), EINVAL);
    EXPECT_EQ(ReadFile(dir / "single.txt"), "single");

    // A folder where a file is to go, a file where a folder is to go.
    fs::create_directories(dir / "dst/single.txt");
    // Agreeing to replace covers a file by a file only; neither kind may take the place of the
    // other.
    EXPECT_EQ(CopyTree({dir / "single.txt"}, dir / "dst", &yes), EISDIR);
    WriteFile(dir / "dst2/src", "a file");
    EXPECT_EQ(CopyTree({dir / "src"}, dir / "dst2", &yes), ENOTDIR);

    // A target folder whose parent does not exist.
    EXPECT_EQ(CopyTree({dir / "single.txt"}, dir / "no/such", nullptr), ENOENT);
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(CopyTreeTest, UnreadableFileFailsAndRemovesItsPartialCopy) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ASSERT_EQ(chmod((dir / "src/a.txt").c_str(), 0), 0);
    EXPECT_EQ(CopyTree({dir / "src/a.txt"}, dir / "dst", nullptr), EACCES);
    EXPECT_FALSE(fs::exists(dir / "dst/a.txt"));
}

// The bytes of the files of a Tree().
std::uint64_t FileBytes(const std::map<std::string, std::string>& tree) {
    std::uint64_t bytes = 0;
    for (const auto& [name, content] : tree)
        if (content != "<dir>") bytes += content.size();
    return bytes;
}

TEST(CopyTreeLinks, OnlyLinksThatStayInsideTheChosenFolderAreFollowed) {
    TempDir dir;
    WriteFile(dir / "sibling/big.bin", std::string(4096, 's'));
    // A plain prefix comparison would take chosenx for a part of chosen; the link "near" is there
    // to catch that.
    WriteFile(dir / "chosenx/near.txt", "near");  // its name only begins as the chosen one's
    WriteFile(dir / "chosen/a.txt", "alpha");
    WriteFile(dir / "chosen/sub/b.txt", "bravo");
    // Five links lead out of the chosen folder: up, out.bin, absolute, near and hop. They are
    // relative and absolute, to files and to folders, and one lies a level deeper.
    fs::create_directory_symlink("..", dir / "chosen/up");
    fs::create_symlink("../sibling/big.bin", dir / "chosen/out.bin");
    fs::create_directory_symlink(dir / "sibling", dir / "chosen/absolute");
    fs::create_directory_symlink("../chosenx", dir / "chosen/near");
    fs::create_directory_symlink("../../sibling", dir / "chosen/sub/hop");
    // "in" and "inb" stay inside and are followed, so b.txt is copied three times in all.
    fs::create_directory_symlink("sub", dir / "chosen/in");
    fs::create_symlink("sub/b.txt", dir / "chosen/inb");
    // "loop" and "self" stay inside the chosen folder but lead back to a folder on the way down,
    // so following them would never end.
    fs::create_directory_symlink("..", dir / "chosen/sub/loop");
    fs::create_directory_symlink(".", dir / "chosen/sub/self");
    fs::create_directory_symlink("chosen", dir / "pick");

    using Entries = std::map<std::string, std::string>;
    // Puts a tree below a folder of the given name, as a copy into the target would.
    const auto under = [](const std::string& name, const Entries& tree) {
        Entries result{{name, "<dir>"}};
        for (const auto& [path, content] : tree) result[name + "/" + path] = content;
        return result;
    };
    // Below the chosen folder "in" leads to "sub" again; its loop and self lead back.
    const Entries chosen = {{"a.txt", "alpha"}, {"sub", "<dir>"},      {"sub/b.txt", "bravo"},
                            {"in", "<dir>"},    {"in/b.txt", "bravo"}, {"inb", "bravo"}};
    const Entries sub = {{"b.txt", "bravo"}};  // its loop now leads out
    // What counts as inside depends on the item chosen. A chosen item that is a link is followed
    // wherever it leads, out.bin even outside, and the copy bears the link's name.
    const std::pair<std::string, Entries> cases[] = {
        {dir / "chosen", under("chosen", chosen)},
        {dir / "chosen/", under("chosen", chosen)},
        {dir / "pick", under("pick", chosen)},  // a chosen link is followed
        {dir / "chosen/sub", under("sub", sub)},
        {dir / "chosen/in", under("in", sub)},
        {dir / "chosen/inb", {{"inb", "bravo"}}},
        {dir / "chosen/out.bin", {{"out.bin", std::string(4096, 's')}}},
    };
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(source);
        const std::string target = dir / "dst";
        // Each case starts with no target, so nothing of the one before can be left in the
        // comparison.
        fs::remove_all(target);
        CopyFailure failure;
        ASSERT_EQ(CopyTree({source}, target, nullptr, &failure), 0) << failure.reason;
        EXPECT_EQ(Tree(target), expected);
        // Measuring must follow the same links as copying: for "chosen" both come to four files of
        // 5 bytes, that is 20.
        EXPECT_EQ(MeasureTree(source), FileBytes(expected));
    }
}

void MakeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, because the closing zero has to fit into sun_path as well.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Binding makes the socket's file, and closing the descriptor does not remove it.
    close(fd);
}

// Each case puts one bad entry into an otherwise good tree and expects an error that names it,
// with the target not even begun.
TEST(CopyTreeFaults, AnEntryThatCannotBeCopiedStopsTheCopyBeforeAnythingIsMade) {
    const std::string denied = std::strerror(EACCES);
    const auto link = [](const char* to) {
        return [to](const std::string& path) { fs::create_symlink(to, path); };
    };
    const auto file = [](const std::string& path) { WriteFile(path, "x"); };
    const auto pipe = [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); };
    const auto folder = [](const std::string& path) { WriteFile(path + "/inside.txt", "x"); };
    const auto locked = [](const std::string& path) {
        WriteFile(path + "/inside.txt", "x");
        // The file inside is written first, as the folder can no longer be entered by an ordinary
        // user afterwards.
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
    };
    const auto unreadable = [](const std::string& path) {
        WriteFile(path, "secret");
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
    };
    struct Case {
        const char* entry;  // below the test's folder; src/... lies in the chosen folder
        std::function<void(const std::string&)> make;
        int error;
        std::string reason;
        bool permissions = false;  // met only by a user to whom permissions apply
    };
    // A link to itself and a link through a file would make stat() fail with ELOOP and ENOTDIR;
    // the copy reports both like a missing target, as ENOENT.
    const Case cases[] = {
        {"src/sub/gone", link("nowhere"), ENOENT, kLinkLeadsNowhere},
        {"src/me", link("me"), ENOENT, kLinkLeadsNowhere},
        {"src/through", link("a.txt/x"), ENOENT, kLinkLeadsNowhere},
        {"src/sub/pipe", pipe, EINVAL, kNotFileOrFolder},
        {"src/sock", MakeSocket, EINVAL, kNotFileOrFolder},
        {"src/bad\x01name", file, EILSEQ, kControlInName},
        {"src/sub/tab\tfolder", folder, EILSEQ, kControlInName},
        {"src/del\x7f", file, EILSEQ, kControlInName},
        {"src/esc\x1b[2J", link("a.txt"), EILSEQ, kControlInName},
        {"src/line\nbreak", file, EILSEQ, kControlInName},
        {"src/sub/secret", unreadable, EACCES, denied, true},
        {"src/locked", locked, EACCES, denied, true},
        // The chosen item itself.
        {"pipe", pipe, EINVAL, kNotFileOrFolder},
        {"gone", link("nowhere"), ENOENT, kLinkLeadsNowhere},
        {"ctl\x02.txt", file, EILSEQ, kControlInName},
        {"secret.txt", unreadable, EACCES, denied, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        TempDir dir;
        // Opened to others so that the user without privileges gets as far as the entry under
        // test.
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        WriteFile(dir / "first.txt", "first");
        WriteFile(dir / "src/a.txt", "alpha");
        WriteFile(dir / "src/sub/b.txt", "bravo");
        const std::string entry = dir / c.entry;
        c.make(entry);
        const bool inFolder = std::string(c.entry).rfind("src/", 0) == 0;
        // A good file goes first. If copying began before the walk was done, the target would
        // exist at the end. A bad entry below src is met through its folder, any other is chosen
        // directly.
        const std::vector<std::string> sources = {dir / "first.txt",
                                                  inFolder ? dir / "src" : entry};
        const std::string target = dir / "dst";

        if (c.permissions) {
            // As a user to whom the permissions apply; a mismatch is told as 254.
            EXPECT_EQ(Unprivileged([&] {
                          CopyFailure failure;
                          const int error = CopyTree(sources, target, nullptr, &failure);
                          return failure.entry == entry && failure.reason == c.reason ? error : 254;
                      }),
                      c.error);
        } else {
            CopyFailure failure;
            EXPECT_EQ(CopyTree(sources, target, nullptr, &failure), c.error);
            EXPECT_EQ(failure.entry, entry);
            EXPECT_EQ(failure.reason, c.reason);
            // A measure leaves the entry out and goes on.
            EXPECT_EQ(MeasureTree(inFolder ? dir / "src" : entry), inFolder ? 10u : 0u);
        }
        EXPECT_FALSE(fs::exists(target));
    }
}

TEST(CopyTreeFaults, FailuresAfterTheWalkNameTheEntryAndACancelNamesNone) {
    TempDir dir;
    WriteFile(dir / "src/a.txt", "alpha");
    WriteFile(dir / "dst/src/a.txt", "old");
    CopyFailure failure;
    EXPECT_EQ(CopyTree({dir / "src"}, dir / "dst", nullptr, &failure), EEXIST);
    // The failure names the source entry, although it is the target that stands in the way.
    EXPECT_EQ(failure.entry, dir / "src/a.txt");
    EXPECT_EQ(failure.reason, std::strerror(EEXIST));

    RecordingObserver keep;
    keep.replace = false;
    // The same object still holds the failure from above, so the copy has to empty it when the
    // user cancels.
    EXPECT_EQ(CopyTree({dir / "src"}, dir / "dst", &keep, &failure), ECANCELED);
    EXPECT_TRUE(failure.entry.empty());
    EXPECT_TRUE(failure.reason.empty());
}

TEST(CopyTreeFaults, ControlCharacters) {
    // Bytes below 0x20 and the byte 0x7F count as control characters. Bytes from 0x80 up do not,
    // not even C2 9F, which is a control character in UTF-8. The length 8 keeps the zero byte
    // inside the text.
    const std::pair<std::string, bool> cases[] = {
        {"plain name.txt", false},
        {"caf\xc3\xa9 \xe2\x80\x94 \xc2\x9f.wav", false},
        {"\x7f", true},
        {std::string("nul\0byte", 8), true},
        {"a\x1f", true},
        {"\r", true},
        {"~ ", false},
    };
    for (const auto& [text, control] : cases)
        EXPECT_EQ(HoldsControlCharacter(text), control) << testing::PrintToString(text);
}

TEST(CopyTreeFaults, NamesAWindowsShareCannotCarry) {
    // An empty reason means that the name fits; ".." does, though it ends with a dot. Where bytes
    // are not UTF-8, the position counts from 1: in "caf\xe9.txt" the byte 0xE9 is at 4.
    const std::pair<std::string, std::string> cases[] = {
        {"plain name.txt", ""},
        {".hidden", ""},
        {"caf\xc3\xa9 (1) [a]; b=c, d+e & f'g.wav", ""},
        {"..", ""},
        {"a:b", "its name holds \":\", which a Windows share cannot carry"},
        {"why?", "its name holds \"?\", which a Windows share cannot carry"},
        {"*", "its name holds \"*\", which a Windows share cannot carry"},
        {"<a>", "its name holds \"<\", which a Windows share cannot carry"},
        {"a>b", "its name holds \">\", which a Windows share cannot carry"},
        {"a|b", "its name holds \"|\", which a Windows share cannot carry"},
        {"say \"hi\"", "its name holds \"\"\", which a Windows share cannot carry"},
        {"back\\slash", "its name holds \"\\\", which a Windows share cannot carry"},
        {"ends.", "its name ends with a dot, which a Windows share cannot carry"},
        {"ends ", "its name ends with a blank, which a Windows share cannot carry"},
        // Bytes of another encoding (Latin-1 "café"), a cut sequence, an overlong one.
        {"caf\xe9.txt",
         "its name is not UTF-8 text (byte 0xE9 at 4), which a share over SMB cannot carry"},
        {"a\xc3",
         "its name is not UTF-8 text (byte 0xC3 at 2), which a share over SMB cannot carry"},
        {"\xc0\xaf",
         "its name is not UTF-8 text (byte 0xC0 at 1), which a share over SMB cannot carry"},
    };
    for (const auto& [name, why] : cases) EXPECT_EQ(ShareUnfitName(name), why) << name;

    // A mounted share, or a local folder, takes them: what it cannot carry it refuses.
    TempDir dir;
    // Both names would be refused by ShareUnfitName, one for its characters and one for the dot at
    // the end of a folder.
    WriteFile(dir / "src/a:b?.txt", "x");
    WriteFile(dir / "src/ends./c.txt", "y");
    EXPECT_EQ(CopyTree({dir / "src"}, dir / "dst", nullptr), 0);
    EXPECT_EQ(ReadFile(dir / "dst/src/a:b?.txt"), "x");
    EXPECT_EQ(ReadFile(dir / "dst/src/ends./c.txt"), "y");
}

}  // namespace
}  // namespace varnix::platform
