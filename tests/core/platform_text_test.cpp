#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/text.h"

namespace varnix::platform {
namespace {

bool WellFormed(const std::string& text) {
    for (std::size_t i = 0, n; i < text.size(); i += n)
        if ((n = Utf8SequenceLength(text, i)) == 0) return false;
    return true;
}

TEST(Text, OnlyWellFormedUtf8IsKept) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x8e\xb5"},
        // Single bytes of the server's code page.
        {"caf\xe9", "caf\xc3\xa9"},
        {"\x80 \x99 \x9b", "\xe2\x82\xac \xe2\x84\xa2 \xe2\x80\xba"},
        {"\x81\x8d\x8f\x90\x9d", std::string(5, '\0')},  // no character: U+FFFD each
        // Leads that never start a sequence.
        {"\xf5\xff", "\xc3\xb5\xc3\xbf"},
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},                  // overlong "/"
        {"\xe0\x80\xaf", "\xc3\xa0\xe2\x82\xac\xc2\xaf"},  // overlong, three bytes
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},  // a surrogate
        {"\xf4\x90\x80\x80", "\xc3\xb4\xef\xbf\xbd\xe2\x82\xac\xe2\x82\xac"},  // beyond U+10FFFF
        {"\xe6\x97", "\xc3\xa6\xe2\x80\x94"},                                  // cut short
    };
    for (const Case& c : cases) {
        const std::string out = ToUtf8(c.in);
        EXPECT_TRUE(WellFormed(out)) << c.in;
        if (c.out == std::string(5, '\0'))
            EXPECT_EQ(out, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
        else
            EXPECT_EQ(out, c.out) << c.in;
    }
    // Every pair of bytes comes out well formed.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            ASSERT_TRUE(WellFormed(ToUtf8(std::string{static_cast<char>(a), static_cast<char>(b)})))
                << a << " " << b;
}

TEST(Text, LocalTextsInTheCodePage) {
    struct Case {
        std::string in;
        std::optional<std::string> held;
        std::string replacing;
        std::optional<std::string> text = std::nullopt;  // ToCodePageText; held when not given
    };
    const Case cases[] = {
        {"C:\\Music\\one.wav", "C:\\Music\\one.wav", "C:\\Music\\one.wav"},
        {"/home/u/Lied \xc3\xa9\xc3\x9f.wav", "/home/u/Lied \xe9\xdf.wav",
         "/home/u/Lied \xe9\xdf.wav"},
        {"\xe2\x82\xac \xe2\x84\xa2 \xc5\x93", "\x80 \x99 \x9c", "\x80 \x99 \x9c"},
        // Characters the code page has not.
        {"\xe6\x97\xa5\xe6\x9c\xac.wav", std::nullopt, "??.wav"},
        {"\xf0\x9f\x8e\xb5", std::nullopt, "?"},
        {"\xc2\x81", std::nullopt, "?"},  // U+0081: one of the five bytes without a character
        // Not UTF-8: a name on the disk that no text here can name.
        {"caf\xe9", std::nullopt, "caf?"},
        // "\xc3\xa9" in the code page is "\xc3\x83\xc2\xa9"; as bytes it would read back as
        // "\xc3\xa9".
        // A text that never names a file is held as it is.
        {"\xc3\x83\xc2\xa9", std::nullopt, "\xc3\xa9", "\xc3\xa9"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToCodePage(c.in), c.held) << c.in;
        EXPECT_EQ(ToCodePageReplacing(c.in), c.replacing) << c.in;
        EXPECT_EQ(ToCodePageText(c.in), c.text ? c.text : c.held) << c.in;
    }
    // Every byte with a character comes back from its UTF-8 form.
    for (int byte = 1; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        if (Cp1252Char(static_cast<unsigned char>(byte)) == 0xFFFD) continue;
        EXPECT_EQ(ToCodePage(ToUtf8(one)), one) << byte;
    }
    EXPECT_EQ(OutsideCodePageMessage("/m/\xe6\x97\xa5.wav"),
              "\"/m/\xe6\x97\xa5.wav\" holds characters that the server's code page (Windows-1252) "
              "cannot hold. Rename it, or leave it out of the job.");
    // All of it is in the code page: what is wrong is that its bytes read as UTF-8.
    EXPECT_EQ(OutsideCodePageMessage("J\xc3\x83\xc2\xa9"),
              "\"J\xc3\x83\xc2\xa9\" cannot be used as it is: in the server's code page "
              "(Windows-1252) its bytes are those of \"J\xc3\xa9\" in UTF-8, and a file name made "
              "of them would read as that. Rename it.");
}

TEST(Text, CaseFoldsAsWindowsFoldsTheCodePage) {
    // Every pair of a capital and its small letter, from Windows' own mapping
    // of the code page's characters; nothing else folds.
    std::string capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8A\x8C\x8E\x9F";
    std::string smalls = "abcdefghijklmnopqrstuvwxyz\x9A\x9C\x9E\xFF";
    for (int byte = 0xC0; byte <= 0xDE; ++byte) {
        if (byte == 0xD7) continue;  // the multiplication sign
        capitals += static_cast<char>(byte);
        smalls += static_cast<char>(byte + 0x20);
    }
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const std::size_t at = capitals.find(c);
        EXPECT_EQ(FoldCase(c), at == std::string::npos ? c : smalls[at]) << byte;
    }
    EXPECT_TRUE(EqualNoCase("PC7_\xC9t\xC9", "pc7_\xE9T\xE9"));
    EXPECT_FALSE(EqualNoCase("\xDF", "ss"));
    EXPECT_FALSE(EqualNoCase("a", "ab"));
    EXPECT_EQ(FoldedCase("Caf\xC9 \x8C\xB5"), "caf\xE9 \x9C\xB5");
}

TEST(Text, TerminalTextShowsNoControlCharacter) {
    struct Case {
        std::string in, keep, out;
    };
    const Case cases[] = {
        {"Idle", "", "Idle"},
        {"\x1b[2J\x1b]0;owned\x07", "", "?[2J?]0;owned?"},
        {"a\tb\r\nc\x7f", "", "a?b??c?"},
        {"a\tb\r\nc", "\t\r\n", "a\tb\r\nc"},
        {"\xc2\x9b"
         "2J",
         "", "?2J"},  // C1 control sequence introducer as UTF-8
        {"\x9b"
         "2J",
         "",
         "\xe2\x80\xba"
         "2J"},  // as Windows-1252 it is a harmless quote
        {"caf\xe9", "", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalText(c.in, c.keep), c.out) << c.in;
}

}  // namespace
}  // namespace varnix::platform
