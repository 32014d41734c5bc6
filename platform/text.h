#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Texts at the boundary between the server's single-byte code page
// (Windows-1252) and this system's UTF-8 terminals, files and JSON. Records, job
// files and requests hold code-page text; everything local is UTF-8.
namespace varnix::platform {

inline constexpr const char* kCodePageName = "Windows-1252";

// Length of the well-formed UTF-8 sequence that starts at text[i]: no overlong
// forms, no surrogates, nothing beyond U+10FFFF. 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// The character a Windows-1252 byte stands for (U+FFFD for the five bytes
// without one).
char32_t Cp1252Char(unsigned char byte);

// The Windows-1252 byte for c; nullopt when the code page has no character for it.
std::optional<char> CodePageByte(char32_t c);

// c as UTF-8, appended to out.
void AppendUtf8(std::string& out, char32_t c);

// Always well-formed UTF-8: well-formed sequences are kept, every other byte is
// taken as the Windows-1252 character it stands for.
std::string ToUtf8(std::string_view text);

// A local (UTF-8) text in the code page, for a record, a job file or a request.
// nullopt when it holds a character the code page has not, is not well-formed
// UTF-8, or would read back as another text: ToUtf8 gives back exactly the
// given text for every result ("Ã©" in the code page reads back as "é").
std::optional<std::string> ToCodePage(std::string_view utf8);

// A local text in the code page for a record field that is only ever sent as
// it stands and never names a file (a label text, a volume name): nullopt only
// when it holds a character the code page has not, or is not well-formed UTF-8.
std::optional<std::string> ToCodePageText(std::string_view utf8);

// ToCodePage for a text typed by the user that is not a name (a label text):
// what the code page cannot hold becomes '?', as a Windows edit field would make it.
std::string ToCodePageReplacing(std::string_view utf8);

// A code-page character as Windows compares names without regard to case: the
// code page's capitals (A to Z, \xC0 to \xDE but \xD7, and \x8A, \x8C, \x8E,
// \x9F) become their small letters. \xDF and \xB5 have no capital in it.
char FoldCase(char c);
// Whether two code-page texts are equal without regard to case.
bool EqualNoCase(std::string_view a, std::string_view b);
// text with every character folded, to key a lookup without regard to case.
std::string FoldedCase(std::string_view text);

// A to Z as a to z and every other byte as it is: for names of protocols and
// systems (hosts, shares, extensions, URL schemes), which no locale or code
// page changes.
constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string AsciiLower(std::string_view text);

// The message for a name ToCodePage refuses: one with a character the code
// page has not, or one whose code-page bytes read as other UTF-8 text.
std::string OutsideCodePageMessage(std::string_view name);

// ToUtf8, with every control character (C0, DEL and C1) except those in keep
// shown as '?': a text from a file can then never move the cursor, clear the
// screen or retitle the user's terminal.
std::string TerminalText(std::string_view text, std::string_view keep = {});

}  // namespace varnix::platform
