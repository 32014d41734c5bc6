#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Texts at the boundary between the server's single-byte code page
// (Windows-1252) and this system's UTF-8 terminals, files and JSON.
namespace varnix::platform {

// Length of the well-formed UTF-8 sequence that starts at text[i]: no overlong
// forms, no surrogates, nothing beyond U+10FFFF. 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// The character a Windows-1252 byte stands for (U+FFFD for the five bytes
// without one).
char32_t Cp1252Char(unsigned char byte);

// c as UTF-8, appended to out.
void AppendUtf8(std::string& out, char32_t c);

// Always well-formed UTF-8: well-formed sequences are kept, every other byte is
// taken as the Windows-1252 character it stands for.
std::string ToUtf8(std::string_view text);

// ToUtf8, with every control character (C0, DEL and C1) except those in keep
// shown as '?': a text from a file can then never move the cursor, clear the
// screen or retitle the user's terminal.
std::string TerminalText(std::string_view text, std::string_view keep = {});

}  // namespace varnix::platform
