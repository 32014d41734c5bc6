/*
 * These tests pin down how profile (INI) text is read, edited and written back, mostly by
 * comparing exact strings. Reading goes two ways that have to agree: a ProfileSnapshot parsed once
 * from text or a file, and per-call functions that take the path each time. Writing is checked by
 * reading the file's bytes back as well as by asking for the key again. Fixtures are built in a
 * TempDir owned by the test, so no state passes from one test to another. Later tests cover where
 * a path leads, what a failed write leaves behind, and random or huge input.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "temp_dir.h"

namespace varnix::platform {
namespace {

using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

// Directory iteration has no fixed order, so the names are sorted to allow comparison with a
// literal list. Tests use this after a write to prove that the folder holds the profile and no
// leftover temporary file.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One file with most of the reading rules in it; the same table is checked
// through a snapshot and through the per-call functions.
const std::string kSample =
    "; leading comment=1\r\n"
    "Orphan=before any section\r\n"
    "[System]\r\n"
    "SystemDesc =  \"Quoted Value\" \t\r\n"
    "Single='single'\r\n"
    "Mismatch=\"x'\r\n"
    "LoneQuote=\"\r\n"
    "Empty=\r\n"
    "Blanks=  \t \r\n"
    "EmptyQuotes=\"\"\r\n"
    "Inner=a \"b\" c\r\n"
    "Comment=value ; not a comment\r\n"
    "NoEquals line\r\n"
    "   ;Commented=1\r\n"
    "Equals=a=b\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "  Spaced Key  =  v  \r\n"
    "\t[ Spaced Section ]  trailing\r\n"
    "Key=in spaced\r\n"
    "[system]\r\n"
    "Later=second System section is never read\r\n"
    "[LF]\n"
    "lf=1\n"
    "[CR]\r"
    "cr=2\r"
    "[Unclosed\r\n"
    "u=3\r\n"
    "[Last]\r\n"
    "NoLineEnd=end";

// One question to kSample and its answer. A null expected differs from an empty one: "Empty=" is a
// key that exists with the value "", so the caller's default must not appear for it.
struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;  // nullptr: the key is missing
};

// The rows depend on the order of lines in kSample. "Dup" answers "first" because the earlier of
// two equal keys wins, and "Later" is missing because [system] equals [System] without regard to
// case, so the first section alone is searched. Only a matching outer pair of quotes is removed:
// 'single' loses its quotes, while "x' and a lone quote stay as they are.
const ReadCase kReadCases[] = {
    {"System", "SystemDesc", "Quoted Value"},
    {"SYSTEM", "systemdesc", "Quoted Value"},
    {" System ", " SystemDesc\t", "Quoted Value"},
    {"System", "Single", "single"},
    {"System", "Mismatch", "\"x'"},
    {"System", "LoneQuote", "\""},
    {"System", "Empty", ""},
    {"System", "Blanks", ""},
    {"System", "EmptyQuotes", ""},
    {"System", "Inner", "a \"b\" c"},
    {"System", "Comment", "value ; not a comment"},
    {"System", "NoEquals line", nullptr},
    {"System", "NoEquals", nullptr},
    {"System", ";Commented", nullptr},
    {"System", "Commented", nullptr},
    {"System", "Equals", "a=b"},
    {"System", "Dup", "first"},
    {"System", "Spaced Key", "v"},
    {"System", "Later", nullptr},
    {"System", "Orphan", nullptr},
    {"Spaced Section", "Key", nullptr},  // its name keeps the blanks: " Spaced Section "
    {"LF", "lf", "1"},
    {"CR", "cr", "2"},
    {"Unclosed", "u", nullptr},  // no "]": an ordinary line of [CR]
    {"CR", "u", "3"},
    {"Last", "NoLineEnd", "end"},
    {"Missing", "Key", nullptr},
};

TEST(ProfileRead, SampleThroughSnapshotAndFile) {
    TempDir dir;
    const std::string path = dir / "sample.ini";
    WriteFile(path, kSample);
    const ProfileSnapshot parsed = ProfileSnapshot::Parse(kSample);
    const ProfileSnapshot loaded = ProfileSnapshot::Load(path);
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // DEFAULT occurs nowhere in the sample, so getting it back proves that the key was not
        // found. The size of 256 is longer than every value in the sample, which keeps cutting out
        // of this test.
        const std::string expected = c.expected ? c.expected : "DEFAULT";
        EXPECT_EQ(GetProfileString(c.section, c.key, "DEFAULT", 256, path), expected);
        EXPECT_EQ(parsed.GetString(c.section, c.key, "DEFAULT", 256), expected);
        EXPECT_EQ(loaded.GetString(c.section, c.key, "DEFAULT", 256), expected);
        const auto found = parsed.Find(c.section, c.key);
        // This has to stop the test on a mismatch: the next check compares with c.expected, which
        // is a null pointer for a missing key.
        ASSERT_EQ(found.has_value(), c.expected != nullptr);
        if (found) {
            EXPECT_EQ(*found, c.expected);
        }
    }
}

// Headers as Windows and Wine read them: the name runs from "[" to the last
// "]" of the line, blanks and all; what follows it is ignored; a line without
// "]" is an ordinary line of the section before.
TEST(ProfileRead, SectionHeaders) {
    // Some texts appear twice with different sections asked for, to show both who owns the key and
    // who does not. In "[A], [B, k=1" the second line has no closing bracket, so k answers under A
    // with 1 and is missing under B.
    struct Case {
        const char* file;
        const char* section;
        const char* value;  // of key k; nullptr: missing
    } cases[] = {
        {"[A]\r\n[B\r\nk=1\r\n", "A", "1"},
        {"[A]\r\n[B\r\nk=1\r\n", "B", nullptr},
        {"[A]\r\n[B=x\r\nk=1\r\n", "A", "1"},
        {"[C]]\r\nk=1\r\n", "C]", "1"},
        {"[C]]\r\nk=1\r\n", "C", nullptr},
        {"[a]b]c\r\nk=1\r\n", "a]b", "1"},
        {"[D] trailing ; text\r\nk=1\r\n", "D", "1"},
        {"[D]=1\r\nk=2\r\n", "D", "2"},
        {" \t[E]\r\nk=1\r\n", "E", "1"},
        {"[ F ]\r\nk=1\r\n", "F", nullptr},
        {"[ F ]\r\nk=1\r\n", " F ", nullptr},  // the name asked for is trimmed
        {"[G ]\r\nk=1\r\n", "G", nullptr},
        {"[]\r\nk=1\r\n", "H", nullptr},
        {"[]\r\nk=1\r\n[H]\r\nk=2\r\n", "H", "2"},
    };
    TempDir dir;
    const std::string path = dir / "h.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.section);
        WriteFile(path, c.file);
        const std::string expected = c.value ? c.value : "DEFAULT";
        // The name asked for is trimmed but the name in the file is not. A header "[ F ]"
        // therefore can't be reached at all: asking for " F " looks for "F", which is not equal to
        // " F ".
        EXPECT_EQ(GetProfileString(c.section, "k", "DEFAULT", 64, path), expected);
        EXPECT_EQ(ProfileSnapshot::Parse(c.file).GetString(c.section, "k", "DEFAULT", 64),
                  expected);
    }
}

// SetProfileValue edits the string in place, so these cases need no file. A section that isn't
// found is appended with its own header: "[C]]" names "C]", so writing to "C" adds a separate [C]
// below it. The name "x]y" is accepted because "[x]y]" reads back up to its last bracket.
TEST(ProfileWrite, SectionHeadersAsTheyAreRead) {
    struct Case {
        const char* before;
        const char* section;
        const char* after;
    } cases[] = {
        // The unclosed line belongs to [A]: the new key goes after it.
        {"[A]\r\na=1\r\n[B\r\n", "A", "[A]\r\na=1\r\n[B\r\nk=v\r\n"},
        {"[A]\r\na=1\r\n[B\r\n", "B", "[A]\r\na=1\r\n[B\r\n[B]\r\nk=v\r\n"},
        {"[C]]\r\n", "C]", "[C]]\r\nk=v\r\n"},
        {"[C]]\r\n", "C", "[C]]\r\n[C]\r\nk=v\r\n"},
        {"", "x]y", "[x]y]\r\nk=v\r\n"},
    };
    for (const Case& c : cases) {
        std::string text = c.before;
        ASSERT_TRUE(SetProfileValue(text, c.section, "k", "v")) << c.before;
        EXPECT_EQ(text, c.after) << c.before << " / " << c.section;
        EXPECT_EQ(LookupProfileValue(text, c.section, "k"), "v") << c.before;
    }
}

// Names match as Windows compares them: the code page's letters fold too, in
// short sections (scanned) and long ones (hashed) alike.
TEST(ProfileRead, NamesMatchWithoutRegardToTheCodePagesCase) {
    // The first name is written into the text as both section and key, and the second is used to
    // ask for both. The names are raw code-page bytes, one byte to a letter, as the escapes show.
    struct Case {
        const char* written;
        const char* asked;
        bool same;
    } cases[] = {
        {"PC7_CAF\xC9", "pc7_caf\xE9", true},            // É é
        {"\xC0\xD8\xDE", "\xE0\xF8\xFE", true},          // À Ø Þ
        {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", true},  // Š Œ Ž Ÿ
        {"\xD7", "\xF7", false},                         // × is no capital of ÷
        {"\xDF", "SS", false},                           // ß has no capital
        {"\xB5", "\xCC", false},                         // nor has µ
        {"\xC9", "E", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.written) + " / " + c.asked);
        std::string text = "[" + std::string(c.written) + "]\r\n" + c.written + "=1\r\n";
        std::string longText = text;
        // Forty more keys push the section past the length at which lookups switch from scanning
        // to a hashed table. The case folding used for hashing must agree with the one used for
        // comparing, or a name would be found in the short text and lost in the long one.
        for (int i = 0; i < 40; ++i) longText += "Job" + std::to_string(i) + "=x\r\n";
        const std::string expected = c.same ? "1" : "DEFAULT";
        EXPECT_EQ(ProfileSnapshot::Parse(text).GetString(c.asked, c.asked, "DEFAULT", 8), expected);
        EXPECT_EQ(ProfileSnapshot::Parse(longText).GetString(c.asked, c.asked, "DEFAULT", 8),
                  expected);
        // The one-key reader folds names too, and it is tested on the short text, before the write
        // below changes that text.
        EXPECT_EQ(LookupProfileValue(text, c.asked, c.asked).value_or("DEFAULT"), expected);
        // A write finds the same key, and keeps its spelling.
        ASSERT_TRUE(SetProfileValue(text, c.asked, c.asked, "2"));
        // For names that differ, the write finds no such section and appends a new one, so the
        // exact text is compared only where the existing line was to be changed.
        if (c.same) {
            EXPECT_EQ(text, "[" + std::string(c.written) + "]\r\n" + c.written + "=2\r\n");
        }
    }
}

// A file as Notepad saves "Unicode": a byte-order mark, then UTF-16 units.
std::string Utf16File(std::u16string_view text, bool littleEndian) {
    // The mark is U+FEFF in the byte order of the file: FF FE for little-endian, FE FF for
    // big-endian.
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
        // The loop works on units, not characters, so U+1F600 goes out as its two surrogates. The
        // euro sign U+20AC becomes AC 20 in little-endian and 20 AC in big-endian order.
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

// Reading converts to code-page bytes, which loses what the code page lacks, but a write must not
// pass that loss on to the file. The key Far reads as "?" and yet its line still holds U+65E5
// after three writes to other keys.
TEST(ProfileUtf16, ReadInTheCodePageAndWrittenBackInItsOwnEncoding) {
    // The comment line holds characters outside the code page, one of them a surrogate pair, so
    // converting the whole file there and back would visibly damage it.
    const std::u16string before =
        u"; \u65E5\u672C \U0001F600\r\n"
        u"[OPTIONS]\r\n"
        u"VolumeName=Caf\u00E9 \u20AC\r\n"
        u"Far=\u65E5\r\n"
        u"[SHARED_FOLDER]\r\n"
        u"Computer=\\\\SRV\r\n";
    for (const bool le : {true, false}) {
        SCOPED_TRACE(le ? "LE" : "BE");
        TempDir dir;
        const std::string path = dir / "VarnixClient.ini";
        WriteFile(path, Utf16File(before, le) + "!");  // an odd last byte stays as it is
        EXPECT_EQ(GetProfileString("SHARED_FOLDER", "Computer", "Unknown", 32, path), "\\\\SRV");
        EXPECT_EQ(GetProfileString("OPTIONS", "VolumeName", "", 32, path), "Caf\xE9 \x80");
        EXPECT_EQ(GetProfileString("OPTIONS", "Far", "", 32, path), "?");
        EXPECT_EQ(ProfileSnapshot::Load(path).GetString("options", "volumename", "", 32),
                  "Caf\xE9 \x80");

        // The three writes take the three possible ways: replacing a value, adding a key to a
        // section that is not the last, and adding a new section at the end. The new section goes
        // before the odd last byte, which must remain the last.
        ASSERT_TRUE(WriteProfileString("SHARED_FOLDER", "Computer", "\\\\NEW", path));
        ASSERT_TRUE(WriteProfileString("OPTIONS", "DVD", "TRUE", path));
        ASSERT_TRUE(WriteProfileString("NEW", "k", "\xC9\x80\x81", path));
        // Byte 80 is written as U+20AC, its meaning in the code page. Byte 81 has no character
        // there and is kept as U+0081, which lets the same three bytes be read back below.
        const std::u16string after =
            u"; \u65E5\u672C \U0001F600\r\n"
            u"[OPTIONS]\r\n"
            u"VolumeName=Caf\u00E9 \u20AC\r\n"
            u"Far=\u65E5\r\n"
            u"DVD=TRUE\r\n"
            u"[SHARED_FOLDER]\r\n"
            u"Computer=\\\\NEW\r\n"
            u"[NEW]\r\n"
            u"k=\u00C9\u20AC\u0081\r\n";
        EXPECT_EQ(ReadFile(path), Utf16File(after, le) + "!");
        EXPECT_EQ(GetProfileString("NEW", "k", "", 32, path), "\xC9\x80\x81");
    }
}

TEST(ProfileUtf16, OnlyTheMarkMakesAFileUtf16) {
    TempDir dir;
    const std::string path = dir / "a.ini";
    // The mark alone: still UTF-16 when the first key is written.
    WriteFile(path, "\xFF\xFE");
    ASSERT_TRUE(WriteProfileString("A", "k", "v", path));
    // The mark is kept once and the new section follows it directly, with no blank line in
    // between.
    EXPECT_EQ(ReadFile(path), Utf16File(u"[A]\r\nk=v\r\n", true));
    // UTF-16 without a mark is taken as code-page text.
    WriteFile(path, std::string("[\0A\0]\0", 6));
    // The six bytes form one code-page line whose name between the brackets contains NULs, so it
    // is not section A. The write ends that line and adds a section of its own: 6 bytes, 2 for the
    // line end, 5 for the header and 5 for the key make the 18 compared below.
    ASSERT_TRUE(WriteProfileString("A", "k", "v", path));
    EXPECT_EQ(ReadFile(path), std::string("[\0A\0]\0\r\n[A]\r\nk=v\r\n", 18));
}

// Nothing to read is not an error for the caller: each function returns the default it was given,
// and the number is passed through even when negative.
TEST(ProfileRead, MissingFileAndEmptySnapshotGiveDefaults) {
    TempDir dir;
    EXPECT_EQ(GetProfileString("S", "K", "def", 10, dir / "none.ini"), "def");
    EXPECT_EQ(GetProfileInt("S", "K", -7, dir / "none.ini"), -7);
    EXPECT_EQ(ProfileSnapshot().GetString("S", "K", "def", 10), "def");
    EXPECT_FALSE(ProfileSnapshot::Load(dir / "none.ini").Find("S", "K"));
    // A folder or a pipe in the file's place is no file: defaults, and no waiting.
    EXPECT_EQ(GetProfileString("S", "K", "def", 10, dir.path()), "def");
    const std::string fifo = dir / "fifo.ini";
    // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
    // so here, so a reader that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(GetProfileString("S", "K", "def", 10, fifo), "def");
}

// A refresh keeps what it showed only when the file read again is the same.
TEST(ProfileRead, SnapshotsAreTheSameOnlyForTheSameBytesAndOutcome) {
    TempDir dir;
    const std::string path = dir / "status.ini";
    const std::string text = "[S]\r\nK=Recording\r\n";
    WriteFile(path, text);
    // Loaded before the file is overwritten and compared after it. The snapshot must hold its own
    // content, not look at the file again.
    const ProfileSnapshot first = ProfileSnapshot::Load(path);
    WriteFile(path, "[S]\r\nK=Recordinh\r\n");  // the same length, one byte else
    const ProfileSnapshot rewritten = ProfileSnapshot::Load(path);
    // The last two rows separate content from outcome. Empty text and a default snapshot are the
    // same, but a failed load differs from both although it holds no keys either, so a file that
    // disappears counts as a change.
    const struct {
        const char* name;
        ProfileSnapshot a, b;
        bool same;
    } cases[] = {
        {"the same text", ProfileSnapshot::Parse(text), ProfileSnapshot::Parse(text), true},
        {"a copy", first, first, true},
        {"one byte changed", ProfileSnapshot::Parse(text),
         ProfileSnapshot::Parse("[S]\r\nK=Recordinh\r\n"), false},
        {"a value added", ProfileSnapshot::Parse(text), ProfileSnapshot::Parse(text + "L=1\r\n"),
         false},
        {"empty either way", ProfileSnapshot::Parse(""), ProfileSnapshot(), true},
        {"missing, not empty", ProfileSnapshot::Load(dir / "none.ini"), ProfileSnapshot(), false},
    };
    for (const auto& c : cases) {
        // Asked in both directions, because the answer may not depend on which snapshot is the
        // older one.
        EXPECT_EQ(c.a.SameAs(c.b), c.same) << c.name;
        EXPECT_EQ(c.b.SameAs(c.a), c.same) << c.name;
    }
    // Read again unchanged, and changed in place without changing its length.
    EXPECT_TRUE(rewritten.SameAs(ProfileSnapshot::Load(path)));
    EXPECT_FALSE(rewritten.SameAs(first));
}

// The size counts the closing NUL of a C buffer, as in the Windows call. The six letters of
// "abcdef" need size 7, and size 4 leaves "abc". Size 0 gives an empty string, not an underflow to
// a huge length. The default is cut by the same rule, so "xyzw" at size 3 becomes "xy".
TEST(ProfileRead, ValuesAndDefaultsAreCutToSizeLessOne) {
    const ProfileSnapshot p = ProfileSnapshot::Parse("[S]\r\nK=abcdef\r\nE=\r\n");
    EXPECT_EQ(p.GetString("S", "K", "xyz", 0), "");
    EXPECT_EQ(p.GetString("S", "K", "xyz", 1), "");
    EXPECT_EQ(p.GetString("S", "K", "xyz", 4), "abc");
    EXPECT_EQ(p.GetString("S", "K", "xyz", 7), "abcdef");
    EXPECT_EQ(p.GetString("S", "K", "xyz", 100), "abcdef");
    EXPECT_EQ(p.GetString("S", "Missing", "xyzw", 3), "xy");
    // The key exists with an empty value, so the default is not used. GetInt decides the other way
    // for the same line.
    EXPECT_EQ(p.GetString("S", "E", "xyz", 10), "");
}

// Parsing skips leading blanks, takes one sign and an optional 0x, then stops at the first
// character that is no digit: "12abc" is 12, and "- 5" is 0 because a blank follows the sign. A
// leading zero does not mean octal. Values out of range stop at the nearest limit of int and do
// not wrap.
TEST(ProfileRead, WholeNumbers) {
    const struct {
        const char* text;
        // The smallest int is spelled as -2147483647 - 1 in the rows because 2147483648 alone does
        // not fit an int.
        int expected;
    } cases[] = {
        {"12", 12},
        {"  42", 42},
        {"\t-17", -17},
        {"+5", 5},
        {"12abc", 12},
        {"1 2", 1},
        {"0x10", 16},
        {"0XfF", 255},
        {"-0x10", -16},
        {"0x", 0},
        {"0xg", 0},
        {"007", 7},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},
        {"", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
        {"0xFFFFFFFFFF", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseProfileInt(c.text), c.expected) << c.text;

    TempDir dir;
    const std::string path = dir / "ints.ini";
    WriteFile(path, "[S]\r\nN= 12abc\r\nQ=\"34\"\r\nE=\r\nT=text\r\n");
    EXPECT_EQ(GetProfileInt("s", "n", 9, path), 12);
    // The quotes are removed before the number is parsed, so a quoted number counts as a number.
    EXPECT_EQ(GetProfileInt("S", "Q", 9, path), 34);
    EXPECT_EQ(GetProfileInt("S", "E", 9, path), 9);  // empty counts as missing
    // Text without digits is a value that parses to 0, and the default is for a missing or empty
    // value only. Callers can't tell "text" from "0" here.
    EXPECT_EQ(GetProfileInt("S", "T", 9, path), 0);  // no digits
    EXPECT_EQ(GetProfileInt("S", "Missing", 9, path), 9);
    const ProfileSnapshot p = ProfileSnapshot::Load(path);
    EXPECT_EQ(p.GetInt("S", "N", 9), 12);
    EXPECT_EQ(p.GetInt("S", "E", 9), 9);
    EXPECT_EQ(p.GetInt("S", "T", 9), 0);
}

// One write to one file: the bytes before, the call, and the bytes expected after it. The name is
// shown when the case fails.
struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

// A write may touch only its own line and must leave the other bytes alone, even odd lines and
// mixed line ends. Lines that are added end in CR LF whatever the rest of the file uses, while a
// replaced line keeps its own ending, or the lack of one.
TEST(ProfileWrite, ExactBytes) {
    // A new key goes after the last line of its section that isn't blank, so the blank lines
    // before the next header remain a separator. In an empty section that place is right below the
    // header. Replacing "  DVD = FALSE  " keeps the text up to the value and drops the blanks
    // behind it, giving "  DVD = TRUE".
    const WriteCase cases[] = {
        {"existing key keeps place, spelling and blanks after =",
         "; note\n[Options]\r\n  DVD = FALSE  \r\nOther=1\n", "options", "dvd", "TRUE",
         "; note\n[Options]\r\n  DVD = TRUE\r\nOther=1\n"},
        {"existing quoted value", "[A]\r\nk=\"old\"\r\n", "A", "k", "new", "[A]\r\nk=new\r\n"},
        {"existing key on the last line without line end", "[A]\r\nk=old", "A", "k", "new",
         "[A]\r\nk=new"},
        {"new key before blank lines and the next header",
         "[A]\r\na=1\r\n\r\n \t\r\n[B]\r\nb=2\r\n", "A", "c", "3",
         "[A]\r\na=1\r\nc=3\r\n\r\n \t\r\n[B]\r\nb=2\r\n"},
        {"new key after comments and odd lines of the section",
         "[A]\na=1\n; about a\nnot a key\n\n[B]\n", "A", "c", "3",
         "[A]\na=1\n; about a\nnot a key\nc=3\r\n\n[B]\n"},
        {"new key in the last section without final line end", "[A]\r\na=1", "A", "c", "3",
         "[A]\r\na=1\r\nc=3\r\n"},
        {"new key in an empty section", "[A]\r\n\r\n[B]\r\n", "A", "c", "3",
         "[A]\r\nc=3\r\n\r\n[B]\r\n"},
        {"new key right after a header at the end", "[A]", "A", "c", "3", "[A]\r\nc=3\r\n"},
        {"new key goes to the first of two same sections", "[A]\r\na=1\r\n[B]\r\n[a]\r\n", "A", "c",
         "3", "[A]\r\na=1\r\nc=3\r\n[B]\r\n[a]\r\n"},
        {"first of two same keys changes", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "9",
         "[A]\r\nk=9\r\nK=2\r\n"},
        {"a key of another section is not taken", "[A]\r\nk=1\r\n[B]\r\n", "B", "k", "2",
         "[A]\r\nk=1\r\n[B]\r\nk=2\r\n"},
        {"new section after CR LF", "[A]\r\na=1\r\n", "B", "b", "2",
         "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
        {"new section adds the missing line end", "[A]\r\na=1", "B", "b", "2",
         "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
        {"new section after an LF line end", "[A]\na=1\n", "B", "b", "2",
         "[A]\na=1\n[B]\r\nb=2\r\n"},
        {"new section after blank lines", "[A]\r\na=1\r\n\r\n", "B", "b", "2",
         "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
        {"empty file", "", "OPTIONS", "VolumeName", "", "[OPTIONS]\r\nVolumeName=\r\n"},
        {"names are written trimmed", "", " S ", "\tk ", "v", "[S]\r\nk=v\r\n"},
        {"CR-only lines", "[A]\ra=1\r[B]\r", "A", "c", "3", "[A]\ra=1\rc=3\r\n[B]\r"},
        {"a value is cut at its first line break", "[A]\r\n", "A", "k", "one\r\n[Evil]\r\nx=1",
         "[A]\r\nk=one\r\n"},
        {"a value is cut at a lone LF", "", "A", "k", "one\nx=2", "[A]\r\nk=one\r\n"},
    };
    TempDir dir;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "w.ini";
        // The path is shared by all cases, so the file of the case before is removed. With an
        // empty text no file is made at all, and the write has to create it.
        std::filesystem::remove(path);
        if (!c.before.empty()) WriteFile(path, c.before);
        ASSERT_TRUE(WriteProfileString(c.section, c.key, c.value, path));
        EXPECT_EQ(ReadFile(path), c.after);
    }
}

// A line break inside a value would otherwise start a line of its own, and the rest of the value
// could become a section and a key. The value is cut there, so only "line1" is stored and [Evil]
// never exists.
TEST(ProfileWrite, ReadsBackAndNeverAddsKeysFromValue) {
    TempDir dir;
    const std::string path = dir / "w.ini";
    ASSERT_TRUE(WriteProfileString("A", "k", "line1\r\n[Evil]\r\nx=1", path));
    EXPECT_EQ(GetProfileString("A", "k", "d", 100, path), "line1");
    EXPECT_EQ(GetProfileString("Evil", "x", "d", 100, path), "d");
    // The length is given because a plain literal would end at the NUL and the test would pass
    // only "a". With 5 the bytes after the NUL reach the function too.
    ASSERT_TRUE(WriteProfileString("A", "nul", std::string_view("a\0[B]", 5), path));
    EXPECT_EQ(GetProfileString("A", "nul", "d", 100, path), "a");
}

// Reading trims outer blanks and removes one matching outer pair of quotes. A value that would
// lose something that way is written with an extra pair, so that exactly this pair is removed. A
// value with a single open quote needs none, because unmatched quotes are kept.
TEST(ProfileWrite, ValuesWithOuterBlanksOrQuotesReadBackUnchanged) {
    TempDir dir;
    const std::string path = dir / "w.ini";
    struct Case {
        std::string value, written;  // the value, and its line as written
    };
    const Case cases[] = {
        {"plain", "k=plain"},
        {" lead", "k=\" lead\""},
        {"trail\t", "k=\"trail\t\""},
        {"\"quoted\"", "k=\"\"quoted\"\""},
        {"'single'", "k=\"'single'\""},
        {"\"open", "k=\"open"},
        {"in \"side\" x", "k=in \"side\" x"},
        {"\"", "k=\""},
        {"", "k="},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        ASSERT_TRUE(WriteProfileString("A", "k", c.value, path));
        EXPECT_EQ(ReadFile(path), "[A]\r\n" + c.written + "\r\n") << c.value;
        // For "quoted" the line holds two quotes on either side, and reading takes one from each,
        // which gives the original value back.
        EXPECT_EQ(GetProfileString("A", "k", "d", 100, path), c.value);
        // Written again, not one byte changes.
        ASSERT_TRUE(WriteProfileString("A", "k", c.value, path));
        EXPECT_EQ(ReadFile(path), "[A]\r\n" + c.written + "\r\n") << c.value;
    }
}

TEST(ProfileRead, FileBeyondTheLimitIsUnreadableNotWrittenAndSaysItsSize) {
    TempDir dir;
    const std::string path = dir / "big.ini";
    // Sparse: the length is what counts, no data is written.
    WriteFile(path, "[System]\r\nSystemStatus=Busy\r\n");
    // One byte over the limit, the smallest size that must be refused. The extension reads as
    // zeros, and the real section stays at the front, where a reader that took only the first part
    // would still find it.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kMaxProfileBytes) + 1), 0);
    EXPECT_EQ(GetProfileString("System", "SystemStatus", "Unknown", 100, path), "Unknown");
    const ProfileSnapshot big = ProfileSnapshot::Load(path);
    EXPECT_FALSE(big.Find("System", "SystemStatus"));
    // The error tells a file that is too large from one that is missing, although both give
    // defaults. The size is reported even though nothing of the content is kept.
    EXPECT_EQ(big.Error(), EFBIG);
    EXPECT_EQ(big.FileBytes(), kMaxProfileBytes + 1);
    // The write must fail too: it needs the whole old text to build the new file, and going on
    // with a part of it would cut the rest off. The unchanged size shows that nothing was
    // replaced.
    EXPECT_FALSE(WriteProfileString("System", "SystemStatus", "Idle", path));
    EXPECT_EQ(std::filesystem::file_size(path), kMaxProfileBytes + 1);

    const ProfileSnapshot missing = ProfileSnapshot::Load(dir / "none.ini");
    EXPECT_EQ(missing.Error(), ENOENT);
    const std::string text = "[System]\r\nSystemStatus=Busy\r\n";
    WriteFile(path, text);
    const ProfileSnapshot small = ProfileSnapshot::Load(path);
    EXPECT_EQ(small.Error(), 0);
    EXPECT_EQ(small.FileBytes(), text.size());
    EXPECT_EQ(small.GetString("System", "SystemStatus", "Unknown", 100), "Busy");
}

// Long sections get a table of their keys, short ones are read line by line:
// both must answer as the one-key reader does, first key and first section
// winning, in any case, over every size around the switch.
TEST(ProfileRead, LongAndShortSectionsAnswerAlike) {
    // The extra job0 line below adds one to each count, so the sections hold from 1 to 1001 keys.
    for (int keys : {0, 1, 15, 16, 17, 40, 1000}) {
        SCOPED_TRACE(keys);
        std::string text = "[L]\r\n";
        for (int i = 0; i < keys; ++i)
            text += "Job" + std::to_string(i) + " = v" + std::to_string(i) + "\r\n";
        // Three traps: a repeated key in the same section, the section repeated in another case,
        // and a key of the same kind in a different section. A table that let later entries
        // overwrite earlier ones would answer "second" for Job0.
        text += "job0=second\r\n[l]\r\nJob1=repeated section\r\n[Other]\r\nJob2=o\r\n";
        const ProfileSnapshot p = ProfileSnapshot::Parse(text);
        // Two numbers beyond the last key are asked as well. With one key, Job1 exists only in the
        // repeated section and Job2 only in [Other], so both must be missing from L.
        for (int i = 0; i < keys + 2; ++i) {
            const std::string key = (i % 2 ? "JOB" : "job") + std::to_string(i);
            EXPECT_EQ(p.Find(" l ", key), LookupProfileValue(text, "L", key)) << key;
        }
        // With no generated keys the job0 line is the first and only one in the section, which
        // makes "second" the right answer there.
        EXPECT_EQ(p.GetString("L", "Job0", "d", 100), keys ? "v0" : "second");
        EXPECT_EQ(p.GetString("L", "Job1", "d", 100), keys > 1 ? "v1" : "d");
        EXPECT_EQ(p.GetString("other", "job2", "d", 100), "o");
    }
}

TEST(ProfileWrite, RefusesNamesThatCannotBeReadBack) {
    TempDir dir;
    const std::string path = dir / "w.ini";
    const std::string before = "[A]\r\nk=1\r\n";
    WriteFile(path, before);
    // Each name would come back as something else once written. "k=x" would be read as key k, ";k"
    // as a comment, and "[k" would turn into a header as soon as the value contained a closing
    // bracket. Names with a NUL are built with a length, since a literal would end before it.
    const std::pair<std::string, std::string> refused[] = {
        {"", "k"},
        {"  ", "k"},
        {"a\r\nb", "k"},
        {"a\nb", "k"},
        {"A", ""},
        {"A", " "},
        {"A", "k=x"},
        {"A", ";k"},
        {"A", "[k"},
        {"A", "k\nb"},
        {"A", "k\rb"},
        {std::string("a\0b", 3), "k"},
        {"A", std::string("k\0", 2)},
    };
    for (const auto& [section, key] : refused) {
        EXPECT_FALSE(WriteProfileString(section, key, "v", path)) << section << "/" << key;
        // The same refusal with no file present: the names have to be checked before anything is
        // created, as the check for new.ini below confirms.
        EXPECT_FALSE(WriteProfileString(section, key, "v", dir / "new.ini"));
    }
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "new.ini"));
    EXPECT_FALSE(WriteProfileString("A", "k", "v", ""));
}

TEST(ProfileWrite, ReplacesAtomicallyKeepingPermissions) {
    TempDir dir;
    const std::string path = dir / "w.ini";
    WriteFile(path, "[A]\r\nk=1\r\n");
    // Set explicitly so that the mode to be kept is known and does not depend on the umask of
    // whoever runs the test.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(WriteProfileString("A", "k", "2", path));
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // The mask drops the file type and leaves the permission and special bits. A file renamed into
    // place starts with its own mode, so the old one has to be copied onto it.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed into place
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"w.ini"});  // no temporary left

    // Through a link, the link stays and its target changes.
    const std::string link = dir / "link.ini";
    std::filesystem::create_symlink(path, link);
    // Renaming onto the link would replace the link itself with a regular file and leave the
    // target at its old value. The write therefore has to go to the file the link points to.
    ASSERT_TRUE(WriteProfileString("A", "k", "3", link));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(path), "[A]\r\nk=3\r\n");
}

TEST(ProfileWrite, FailsWithoutChangingAnything) {
    TempDir dir;
    // A folder that does not exist is not created.
    EXPECT_FALSE(WriteProfileString("A", "k", "v", dir / "missing/w.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    // A read-only file stays as it is (also for root, as the read-only attribute would).
    const std::string readOnly = dir / "ro.ini";
    WriteFile(readOnly, "[A]\r\nk=1\r\n");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    // Renaming over a file needs rights on the folder, not on the file, so the system alone would
    // let this replacement through. The write has to look at the file's own mode to refuse.
    EXPECT_FALSE(WriteProfileString("A", "k", "2", readOnly));
    EXPECT_EQ(ReadFile(readOnly), "[A]\r\nk=1\r\n");

    // Writing the same value again changes nothing and succeeds.
    ASSERT_EQ(chmod(readOnly.c_str(), 0644), 0);
    struct stat before {
    }, after{};
    ASSERT_EQ(stat(readOnly.c_str(), &before), 0);
    // The names differ in case from the stored ones and still find the key. As the value is equal,
    // no new file is put in place, and the inode compared below stays the same.
    EXPECT_TRUE(WriteProfileString("a", "K", "1", readOnly));
    ASSERT_EQ(stat(readOnly.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// A folder without write permission takes no new entries, so a temporary file and a rename are
// impossible in it. A write to an existing file must then go into the file itself, and a file that
// does not exist yet can't be made.
TEST(ProfileWrite, ReadOnlyFolderTakesWritesOfItsWritableFilesOnly) {
    TempDir dir;
    // The other user has to be able to pass through the temporary folder to reach the one inside
    // it.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string folder = dir / "locked";
    WriteFile(folder + "/w.ini", "[A]\r\nk=1\r\n");
    ASSERT_EQ(chmod((folder + "/w.ini").c_str(), 0666), 0);
    // Locked only after w.ini is in place, since an ordinary user could not create it afterwards.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    // Run without privileges because root is not held back by permission bits, which would make
    // both writes succeed and prove nothing.
    EXPECT_EQ(
        test::Unprivileged([&] { return WriteProfileString("A", "k", "2", folder + "/w.ini"); }),
        1);
    EXPECT_EQ(
        test::Unprivileged([&] { return WriteProfileString("A", "k", "2", folder + "/new.ini"); }),
        0);
    // Write permission is given back so that the folder can be emptied when the test's files are
    // removed.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(ReadFile(folder + "/w.ini"), "[A]\r\nk=2\r\n");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"w.ini"});
}

// A name without a folder belongs to the varnix folder below XDG_CONFIG_HOME. The first write
// creates the missing levels deep, config and varnix, unlike a write to a full path, which fails
// if its folder is missing.
TEST(ProfilePaths, BareNameLandsInCreatedConfigFolder) {
    TempDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", dir / "deep/config");
    EXPECT_EQ(GetProfileString("S", "K", "d", 10, "VarnixClient.ini"), "d");
    EXPECT_FALSE(std::filesystem::exists(dir / "deep"));  // reading creates nothing
    ASSERT_TRUE(WriteProfileString("S", "K", "v", "VarnixClient.ini"));
    EXPECT_EQ(ReadFile(dir / "deep/config/varnix/VarnixClient.ini"), "[S]\r\nK=v\r\n");
    EXPECT_EQ(GetProfileString("S", "K", "d", 10, "VarnixClient.ini"), "v");
    EXPECT_EQ(ProfileLocalPath("VarnixClient.ini"), dir / "deep/config/varnix/VarnixClient.ini");
}

// The leading backslashes are dropped, the rest become slashes, and the result is put below
// VARNIX_NETWORK_ROOT, so the server name turns into the first folder there. Reading, writing and
// loading a snapshot must all map the path alike.
TEST(ProfilePaths, UncPathGoesBelowNetworkRoot) {
    TempDir dir;
    ScopedEnv root("VARNIX_NETWORK_ROOT", dir.path());
    WriteFile(dir / "SRV/VarnixJobsNW/Status/QZSTATUS.TXT", "[System]\r\nSystemStatus=Idle\r\n");
    const std::string unc = "\\\\SRV\\VarnixJobsNW\\Status\\QZSTATUS.TXT";
    EXPECT_EQ(GetProfileString("System", "SystemStatus", "Offline", 100, unc), "Idle");
    ASSERT_TRUE(WriteProfileString("System", "DriveSpace", "5", unc));
    EXPECT_EQ(ProfileSnapshot::Load(unc).GetInt("System", "DriveSpace", 0), 5);
}

TEST(ProfileBadInput, BinaryNulAndHugeLines) {
    std::string binary;
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) binary += static_cast<char>(random() & 0xff);
    // The leading line feed ends whatever line the random bytes left open. Without it the header
    // would be the tail of that line and not a header.
    binary += "\n[Good]\r\nkey=value\r\n";
    const ProfileSnapshot p = ProfileSnapshot::Parse(binary);
    EXPECT_EQ(p.GetString("Good", "key", "d", 100), "value");

    // A NUL ends a value as it ends a C text; names with NUL simply do not match.
    const std::string withNul("[S]\r\nk=ab\0cd\r\nn\0x=1\r\n", 21);
    // The bytes after the NUL are not shown to the caller, although they stay part of the line:
    // "ab" is returned for the value "ab", NUL, "cd".
    EXPECT_EQ(ProfileSnapshot::Parse(withNul).GetString("S", "k", "d", 100), "ab");
    EXPECT_EQ(ProfileSnapshot::Parse(withNul).GetString("S", "n", "d", 100), "d");

    const std::string megabyte(1 << 20, 'x');
    TempDir dir;
    const std::string path = dir / "big.ini";
    // The second long line has no equals sign and must be passed over without ending the section,
    // or "after" would not be found.
    WriteFile(path, "[S]\r\nbig=" + megabyte + "\r\n" + megabyte + "\r\nafter=1\r\n");
    EXPECT_EQ(GetProfileString("S", "big", "d", 11, path), "xxxxxxxxxx");
    EXPECT_EQ(GetProfileString("S", "after", "d", 11, path), "1");
    // Find returns the value in full, where GetString would cut it to the size it is given.
    EXPECT_EQ(ProfileSnapshot::Load(path).Find("S", "big")->size(), megabyte.size());
    ASSERT_TRUE(WriteProfileString("S", "new", "2", path));
    EXPECT_EQ(ReadFile(path),
              "[S]\r\nbig=" + megabyte + "\r\n" + megabyte + "\r\nafter=1\r\nnew=2\r\n");
}

TEST(ProfileBadInput, ThousandsOfSections) {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "[Job" + std::to_string(i) + "]\r\nJobID=Name" + std::to_string(i) +
                "\r\nno equals here\r\n";
    TempDir dir;
    const std::string path = dir / "many.ini";
    WriteFile(path, text);
    const ProfileSnapshot p = ProfileSnapshot::Load(path);
    // The first, a middle and the last section, to catch errors at either end of the section list.
    for (int i : {0, 2500, 4999})
        EXPECT_EQ(p.GetString("job" + std::to_string(i), "jobid", "d", 100),
                  "Name" + std::to_string(i));
    EXPECT_EQ(GetProfileString("Job4999", "JobID", "d", 100, path), "Name4999");
    ASSERT_TRUE(WriteProfileString("Job2500", "GoodDiscs", "3", path));
    EXPECT_EQ(GetProfileInt("Job2500", "GoodDiscs", 0, path), 3);
    // The file grows by exactly one line of 13 bytes, so the key went into the existing section
    // and no second header was added.
    EXPECT_EQ(ReadFile(path).size(), text.size() + std::string("GoodDiscs=3\r\n").size());
}

// Random files made of the characters that matter: a write must make exactly
// its own key read back and leave every other answer as it was, and the
// snapshot must answer as the per-call reader does.
TEST(ProfileBadInput, RandomFilesKeepTheirMeaningAcrossWrites) {
    // The length of 11 takes in the NUL at the end of the literal. These characters and four
    // letters make 15 to draw from, few enough that headers, keys and repeats turn up often in
    // short texts.
    const std::string alphabet = std::string("[]=; \t\"'\r\n\0", 11) + "abAB";
    // Several of these are the same name after trimming and folding, such as "a", "A" and " a", so
    // different questions must often give one answer.
    const char* names[] = {"a", "b", "A", "ab", " a", "B "};
    std::mt19937 random(1234);
    TempDir dir;
    for (int round = 0; round < 500; ++round) {
        // A new name each round: replacing a file makes the file system flush it first.
        const std::string path = dir / ("r" + std::to_string(round) + ".ini");
        std::string text;
        const int length = static_cast<int>(random() % 60);
        for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        WriteFile(path, text);
        const ProfileSnapshot before = ProfileSnapshot::Parse(text);
        for (const char* s : names)
            for (const char* k : names) {
                const auto found = before.Find(s, k);
                // The marker for a missing key can't be mistaken for a value, because none of its
                // characters are in the alphabet.
                ASSERT_EQ(GetProfileString(s, k, "<none>", 1000, path), found.value_or("<none>"))
                    << "text: " << testing::PrintToString(text) << " " << s << "/" << k;
            }

        const char* section = names[random() % 6];
        const char* key = names[random() % 6];
        // The letter v is not in the alphabet and the round number changes, so this value cannot
        // have been in the file before the write.
        const std::string value = "v" + std::to_string(round);
        ASSERT_TRUE(WriteProfileString(section, key, value, path));
        const ProfileSnapshot after = ProfileSnapshot::Load(path);
        for (const char* s : names)
            for (const char* k : names) {
                const auto was = before.Find(s, k);
                const auto now = after.Find(s, k);
                // The header is written with the name trimmed, as it is looked up.
                std::string header = section;
                // Needed because a header keeps its blanks while a name asked for is trimmed: "[
                // a]" would never match, and the write would seem to have changed nothing.
                header.erase(0, header.find_first_not_of(' '));
                header.erase(header.find_last_not_of(' ') + 1);
                // The parser itself decides whether the pair asked for is the one written, using a
                // file with that key alone. After writing " a" and "B " the text is "[a]", then "B
                // =x": asking for A and b finds it and expects the new value, while ab and b does
                // not and expects the old answer.
                const bool written = ProfileSnapshot::Parse("[" + header + "]\n" + key + "=x")
                                         .Find(s, k)
                                         .has_value();
                const std::string expected = written ? value : std::string(was.value_or("<none>"));
                ASSERT_EQ(now.value_or("<none>"), expected)
                    << "text: " << testing::PrintToString(text) << " wrote " << section << "/"
                    << key << ", read " << s << "/" << k
                    << "\nafter: " << testing::PrintToString(ReadFile(path));
            }
    }
}

TEST(ProfileBadInput, FileReplacedWhileRead) {
    TempDir dir;
    const std::string path = dir / "status.ini";
    // The two texts differ in length and in where the status stands: near the start here, behind
    // 50000 semicolons in the other. A read that mixed them, such as the start of the second with
    // the end of this one, could find no status and return "none".
    const std::string one = "[System]\r\nSystemStatus=One\r\n" + std::string(100000, ';') + "\r\n";
    const std::string two = "[System]\r\n" + std::string(50000, ';') + "\r\nSystemStatus=Two\r\n";
    ASSERT_EQ(WriteFileAtomic(path, one), 0);
    // Set by the writer thread and polled by the reading loop, so it has to be atomic.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // The file starts with the first text, so the writer begins with the second and every
        // write changes the content. A result of 0 means success.
        for (int i = 0; i < 60; ++i) EXPECT_EQ(WriteFileAtomic(path, i % 2 ? one : two, false), 0);
        done = true;
    });
    int reads = 0;
    // At least ten reads are made even if the writer finishes before the loop gets going.
    while (!done || reads < 10) {
        const std::string status = GetProfileString("System", "SystemStatus", "none", 100, path);
        ASSERT_TRUE(status == "One" || status == "Two") << status;
        ++reads;
    }
    writer.join();
}

}  // namespace
}  // namespace varnix::platform
