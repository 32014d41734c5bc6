/*
 * Pins down how local items are measured and told apart: the size of a file or tree, its display
 * in MB, whether a path is a folder and which extension it has. The tree tests write files of
 * chosen sizes with Put, so that a sum tells which of them were counted. The copy test runs
 * platform::CopyTree over the same items and adds up the written bytes with CopiedBytes, so link
 * handling changed in one of the two must be changed in the other.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "job/local_items.h"
#include "platform/files.h"
#include "temp_dir.h"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Writes a file below dir (making its folders) and gives its path.
std::string Put(const TempDir& dir, const std::string& name, const std::string& content) {
    test::WriteFile(dir / name, content);
    return dir / name;
}

// The sums show what was reached: 10 + 100 + 20 + 1000 + 5 + 500 = 1635 for the root, and 20 +
// 1000 + 5 = 1025 for sub.
TEST(JobLocalItems, TreeSize) {
    TempDir dir;
    const std::string root = dir / "root";
    Put(dir, "root/a.txt", std::string(10, 'a'));
    Put(dir, "root/.hidden", std::string(100, 'h'));
    Put(dir, "root/sub/b.bin", std::string(20, 'b'));
    Put(dir, "root/sub/.cache/c", std::string(1000, 'c'));
    Put(dir, "root/sub/deeper/e", std::string(5, 'e'));
    Put(dir, "root/.dotdir/d", std::string(500, 'd'));
    fs::create_directories(root + "/empty");

    // A tail of *.* or * stands for the folder before it, after a backslash as well as a slash.
    // Behind a file or a missing folder it gives 0, as do the empty path and "/".
    const std::pair<std::string, std::uint64_t> cases[] = {
        // Hidden names count too: the submission copies them.
        {root, 1635},
        {root + "/", 1635},
        {root + "/*.*", 1635},
        {root + "/*", 1635},
        {root + "\\*.*", 1635},
        {root + "/a.txt", 10},
        {root + "/sub", 1025},
        {root + "/.hidden", 100},
        {root + "/.dotdir", 500},
        {root + "/.dotdir/d", 500},
        {root + "/.dotdir/*.*", 500},
        {root + "/empty", 0},
        {root + "/missing", 0},
        {root + "/missing/*.*", 0},
        {root + "/a.txt/*.*", 0},
        {"", 0},
        {"/", 0},
    };
    for (const auto& [path, size] : cases) EXPECT_EQ(GetTreeSize(path), size) << path;
}

TEST(JobLocalItems, TreeSizeFollowsLinksButNotIntoLoops) {
    TempDir dir;
    const std::string root = dir / "loop";
    Put(dir, "loop/x", std::string(3, 'x'));
    Put(dir, "loop/sub/y", std::string(4, 'y'));
    Put(dir, "loop/p/pf", std::string(5, 'p'));
    Put(dir, "loop/q/qf", std::string(6, 'q'));
    // back and self lead to folders the walk is already inside, so they add nothing. l1 and l2
    // point p and q at each other: each is entered once through the other and the walk stops
    // there. A folder reached by two separate ways is therefore counted twice.
    fs::create_directory_symlink(root, root + "/sub/back");
    fs::create_directory_symlink(".", root + "/sub/self");
    fs::create_directory_symlink("../q", root + "/p/l1");
    fs::create_directory_symlink("../p", root + "/q/l2");
    fs::create_symlink("x", root + "/flink");
    // A link without a target counts 0, both inside the tree and when it is asked for directly.
    fs::create_symlink("gone", root + "/dangling");
    fs::create_directory_symlink(root, dir / "outside");

    // x + flink + y + p (pf, then q's qf through l1) + q (qf, then pf through l2).
    EXPECT_EQ(GetTreeSize(root), 3u + 3 + 4 + 11 + 11);
    EXPECT_EQ(GetTreeSize(dir / "outside"), 32u);
    EXPECT_EQ(GetTreeSize(root + "/flink"), 3u);
    EXPECT_EQ(GetTreeSize(root + "/dangling"), 0u);
}

// Bytes of the files below root, links not followed.
std::uint64_t CopiedBytes(const std::string& root) {
    std::uint64_t bytes = 0;
    // The iterator does not enter linked folders by default, but is_regular_file looks through a
    // link to its target; without the is_symlink test a file link kept in the copy would be
    // counted.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && !entry.is_symlink()) bytes += entry.file_size();
    return bytes;
}

// GetTreeSize must agree with what CopyTree writes. A link leading out of the chosen item is left
// out and one to a folder inside it is followed, while a chosen item that is itself a link is
// followed wherever it leads: docs/big.bin adds nothing to docs, yet gives 5000 when chosen.
TEST(JobLocalItems, TreeSizeIsWhatTheCopyCarries) {
    TempDir dir;
    // Much larger than all of docs, so following a link out by mistake shows at once in the sums.
    Put(dir, "sibling/big.bin", std::string(5000, 's'));
    Put(dir, "docs/a.txt", std::string(10, 'a'));
    Put(dir, "docs/sub/b.txt", std::string(20, 'b'));
    fs::create_directory_symlink("..", dir / "docs/up");                    // out
    fs::create_symlink("../sibling/big.bin", dir / "docs/big.bin");         // out, a file
    fs::create_directory_symlink(dir / "sibling", dir / "docs/sub/there");  // out, absolute
    fs::create_directory_symlink("sub", dir / "docs/again");                // inside
    fs::create_directory_symlink("..", dir / "docs/sub/loop");              // a loop
    fs::create_directory_symlink("docs", dir / "chosen");                   // a chosen link

    // docs: a, sub/b and again/b; sub alone: b, its loop now leading out.
    const std::pair<std::string, std::uint64_t> cases[] = {
        {dir / "docs", 50},     {dir / "docs/", 50},      {dir / "chosen", 50},
        {dir / "docs/sub", 20}, {dir / "docs/again", 20}, {dir / "docs/big.bin", 5000},
    };
    for (const auto& [item, size] : cases) {
        SCOPED_TRACE(item);
        const std::string target = dir / "dst";
        // The items share one destination, so what the last copy left there would be counted
        // again.
        fs::remove_all(target);
        EXPECT_EQ(GetTreeSize(item), size);
        // A failed copy ends the test here, because CopiedBytes would throw on a folder that does
        // not exist.
        ASSERT_EQ(platform::CopyTree({item}, target, nullptr), 0);
        EXPECT_EQ(CopiedBytes(target), size);
    }
    EXPECT_EQ(GetTreeSize(dir / "docs/*.*"), 50u);
}

TEST(JobLocalItems, TreeSizeOfUncPath) {
    TempDir dir;
    Put(dir, "SRV/Share/f.txt", std::string(7, 'f'));
    // Server and share are plain folders below this root, so \\SRV\Share\f.txt is found as
    // SRV/Share/f.txt in the temporary folder.
    const test::ScopedEnv root("VARNIX_NETWORK_ROOT", dir.path());
    EXPECT_EQ(GetTreeSize("\\\\SRV\\Share\\f.txt"), 7u);
    EXPECT_EQ(GetTreeSize("\\\\SRV\\Share\\*.*"), 7u);
    EXPECT_TRUE(IsFolder("\\\\SRV\\Share"));
}

// Hundredths are cut off, not rounded: 1048575 bytes give 0.99 MB. The first step lies between
// 10485 (times 100 is 1048500, below 1048576) and 10486 (1048600, above it). The last row guards
// against overflow, since the largest count times 100 does not fit in 64 bits.
TEST(JobLocalItems, FormatSize) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0.00 MB"},           {10485, "0.00 MB"},         {10486, "0.01 MB"},
        {1048575, "0.99 MB"},     {1048576, "1.00 MB"},       {1572864, "1.50 MB"},
        {734003200, "700.00 MB"}, {4294967296, "4096.00 MB"}, {UINT64_MAX, "17592186044415.99 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatSize(bytes), text) << bytes;
}

// A link to a folder counts as one and a slash at the end does no harm, but "/" alone gives false,
// just as GetTreeSize gives 0 for it.
TEST(JobLocalItems, IsFolder) {
    TempDir dir;
    const std::string file = Put(dir, "f/file.txt", "x");
    fs::create_directory_symlink(dir / "f", dir / "link");
    const std::pair<std::string, bool> cases[] = {
        {dir / "f", true},     {dir / "f/", true}, {dir / "link", true}, {file, false},
        {dir / "none", false}, {"/", false},       {"", false},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(IsFolder(path), folder) << path;
}

// Case and blanks at the end are ignored, a tab is not, and 20 characters after the period are too
// many. A period that begins the whole text starts no extension, though one right after a slash
// does: ".mp3" is false and "/m/.mp3" true. A period in a folder name is not taken for the file's.
TEST(JobLocalItems, HasExtension) {
    const std::tuple<std::string, const char*, bool> cases[] = {
        {"song.mp3", "mp3", true},
        {"SONG.MP3", "mp3", true},
        {"/m/song.Mp3  ", "mp3", true},
        {"song.mp3" + std::string(16, ' '), "mp3", true},   // 19 characters after the period
        {"song.mp3" + std::string(17, ' '), "mp3", false},  // 20
        {"song.mp3\t", "mp3", false},
        {"song.mp3x", "mp3", false},
        {"song.mp", "mp3", false},
        {"song", "mp3", false},
        {".mp3", "mp3", false},
        {"/m/.mp3", "mp3", true},
        {"dir.mp3/song", "mp3", false},
        {"dir.mp3\\song", "mp3", false},
        {"a.b.mp3", "mp3", true},
        {"a.mp3.txt", "mp3", false},
        {"C:\\label.PRN", "prn", true},
        {"", "mp3", false},
    };
    for (const auto& [path, ext, result] : cases) {
        EXPECT_EQ(HasExtension(path, ext), result) << path << " " << ext;
    }
}

// The bare word "wav" is refused because it has no period, so it is no extension.
TEST(JobLocalItems, IsAudioFile) {
    const std::pair<const char*, bool> cases[] = {
        {"a.mp3", true},  {"a.WAV", true},  {"a.wma", true},
        {"a.wmv", false}, {"a.ogg", false}, {"wav", false},
    };
    for (const auto& [path, audio] : cases) EXPECT_EQ(IsAudioFile(path), audio) << path;
}

}  // namespace
}  // namespace varnix
