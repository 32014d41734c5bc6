#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace varnix::platform {

// INI files with the observable rules of the Windows private-profile functions.
//
// Reading: section and key names match without regard to case (the code
// page's letters too, see FoldCase), blanks around the names asked for and
// around keys in the file ignored; a header is a line whose first non-blank
// is "[" and that holds a "]": its name runs to the last "]", blanks and all,
// and the rest of the line is ignored (a "[" line without "]" is an ordinary
// line); the value is everything after the first "=", trimmed of blanks
// and tabs, then one pair of matching outer quotes removed; ";" starts a comment
// line; first matching section and key win; CR LF, LF and CR line ends.
// A file that starts with a UTF-16 byte-order mark (LE or BE) is UTF-16: it is
// read in the code page ("?" for what it has not) and written back as UTF-16
// with its mark.
// A missing file, section or key gives the default; an empty value gives "".
// A value is cut to size - 1 characters (size 0 gives "").
//
// A path without any "/" is a bare file name and lands in the configuration
// folder (see ConfigFolder()), which is created on demand.

// A file larger than this is not read: every read gives the default and no
// write is made. A server listing 100,000 jobs writes about 27 MB; this is nine
// times that and more, so only a runaway or broken file meets it, and reading
// one at the limit still costs little more memory than its own size.
inline constexpr std::size_t kMaxProfileBytes = 256u << 20;

// One version of a file, for callers that read many keys at once. It keeps the
// file's text once and an index of its sections (and of the keys of its long
// sections): about a fifth more memory than the file itself, and values are
// views into the text, never copies.
class ProfileSnapshot {
  public:
    ProfileSnapshot() = default;  // an empty file: every read gives the default
    static ProfileSnapshot Load(const std::string& path);
    static ProfileSnapshot Parse(std::string_view text);

    // nullopt when the section or key is missing; else the value, unquoted,
    // valid as long as a copy of this snapshot lives.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
    std::string GetString(std::string_view section, std::string_view key, std::string_view def,
                          std::size_t size) const;
    int GetInt(std::string_view section, std::string_view key, int def) const;

    // Why Load gave an empty snapshot: 0 when the file was read, EFBIG when it
    // is longer than kMaxProfileBytes, else the error of the read (ENOENT...).
    int Error() const { return error_; }
    // The file's length as Load found it, also when it was too long.
    std::uint64_t FileBytes() const { return fileBytes_; }
    // Read from the same text with the same outcome: every lookup gives the same.
    bool SameAs(const ProfileSnapshot& other) const;

  private:
    static ProfileSnapshot Build(std::string text);
    struct Data;  // see profile.cpp
    std::shared_ptr<const Data> data_;
    int error_ = 0;
    std::uint64_t fileBytes_ = 0;
};

// The value of one key in a file's text, as GetProfileString reads it; nullopt
// when the section or key is missing.
std::optional<std::string> LookupProfileValue(std::string_view text, std::string_view section,
                                              std::string_view key);

// Each call reads the file anew, as the profile functions do.
std::string GetProfileString(std::string_view section, std::string_view key, std::string_view def,
                             std::size_t size, const std::string& path);
int GetProfileInt(std::string_view section, std::string_view key, int def, const std::string& path);

// Writes one key: an existing key keeps its place and only its value changes,
// a new key goes last in its section (after its last non-blank line), a new
// section at the end of the file. Every other byte of the file is kept; lines
// written end with CR LF. A value is cut at its first line break (or NUL), so it
// can never add keys or sections. Names that are empty or could not be read
// back as written (a key name with "=" or starting with ";" or "[", any line
// break or NUL) are refused. Replaces the file
// atomically, keeping its permissions.
// Returns false when the file cannot be written; nothing changes then.
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& path);

// The same change made to a file's text in memory; false (text unchanged) when
// the names are refused.
bool SetProfileValue(std::string& text, std::string_view section, std::string_view key,
                     std::string_view value);

// How value is written after "=" so that it reads back unchanged: as it stands,
// or in quotes when reading would otherwise trim its blanks or take off its own
// outer quotes. value holds no line break or NUL.
std::string ProfileValueText(std::string_view value);

// Parses a whole number the way the profile functions do: blanks, a sign, then
// decimal digits, or "0x" and hex digits, up to the first other character;
// no digits gives 0. Values beyond the int range are clamped to it.
int ParseProfileInt(std::string_view text);

// Where a profile path lives here: UNC texts are mapped with LocalPath(), and a
// path without any "/" lands in ConfigFolder().
std::string ProfileLocalPath(const std::string& path);

}  // namespace varnix::platform
