#include "platform/profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace varnix::platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

struct NoCaseHash {
    std::size_t operator()(std::string_view text) const {
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (char c : text) {
            hash ^= static_cast<unsigned char>(FoldCase(c));
            hash *= 1099511628211ull;
        }
        return static_cast<std::size_t>(hash);
    }
};

enum class LineKind { Blank, Comment, Section, Key, Other };

// One line of the file: content is [begin, end), its line end is [end, next).
struct Line {
    std::size_t begin = 0, end = 0, next = 0;
    LineKind kind = LineKind::Blank;
    std::string_view name;       // section or key name, trimmed
    std::size_t valueBegin = 0;  // keys: just after the "="
};

Line Classify(std::string_view text, std::size_t begin, std::size_t end, std::size_t next) {
    Line line;
    line.begin = begin;
    line.end = end;
    line.next = next;
    const std::string_view content = text.substr(begin, end - begin);
    std::size_t first = 0;
    while (first < content.size() && IsBlank(content[first])) ++first;
    if (first == content.size()) return line;
    if (content[first] == ';') {
        line.kind = LineKind::Comment;
    } else if (std::size_t close = 0;
               content[first] == '[' && (close = content.rfind(']')) != std::string_view::npos) {
        // As Windows reads a header: the name runs to the last "]", blanks
        // and all, and what follows that is ignored. Without a "]" the line
        // is an ordinary one of the section before.
        line.kind = LineKind::Section;
        line.name = content.substr(first + 1, close - first - 1);
    } else if (const std::size_t equals = content.find('=', first);
               equals != std::string_view::npos) {
        line.kind = LineKind::Key;
        line.name = Trim(content.substr(first, equals - first));
        line.valueBegin = begin + equals + 1;
    } else {
        line.kind = LineKind::Other;
    }
    return line;
}

// Finds line breaks with memchr, each of CR and LF looked for again only once
// passed: linear however the lines end (a file of lone CRs has no LF at all),
// and several times faster than find_first_of, which tests every byte
// against the set through a call.
class LineBreaks {
  public:
    explicit LineBreaks(std::string_view text) : text_(text) {
        cr_ = Find('\r', 0);
        lf_ = Find('\n', 0);
    }
    // The first CR or LF from pos, or text.size().
    std::size_t From(std::size_t pos) {
        if (cr_ < pos) cr_ = Find('\r', pos);
        if (lf_ < pos) lf_ = Find('\n', pos);
        return std::min(cr_, lf_);
    }

  private:
    std::size_t Find(char c, std::size_t pos) const {
        if (pos >= text_.size()) return text_.size();
        const void* at = std::memchr(text_.data() + pos, c, text_.size() - pos);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text_.data())
                  : text_.size();
    }
    std::string_view text_;
    std::size_t cr_ = 0, lf_ = 0;
};

// Calls visit(line) for every line; CR LF, LF and a lone CR each end a line.
// visit returns false to stop.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
    LineBreaks breaks(text);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = breaks.From(pos);
        std::size_t next = end;
        if (end < text.size()) {
            next = end + 1;
            if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
        }
        if (!visit(Classify(text, pos, end, next))) return;
        pos = next;
    }
}

// The value as read: trimmed, one pair of matching outer quotes removed. A NUL
// ends it, as it would end the text of the C functions.
std::string_view ReadValue(std::string_view text, const Line& line) {
    std::string_view raw = text.substr(line.valueBegin, line.end - line.valueBegin);
    raw = raw.substr(0, raw.find('\0'));
    raw = Trim(raw);
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        raw = raw.substr(1, raw.size() - 2);
    return raw;
}

// The first matching key of the first matching section, in one pass that stops
// as soon as it is answered.
std::optional<std::string> Lookup(std::string_view text, std::string_view section,
                                  std::string_view key) {
    section = Trim(section);
    key = Trim(key);
    std::optional<std::string> found;
    bool inSection = false, sectionSeen = false;
    ForEachLine(text, [&](const Line& line) {
        if (line.kind == LineKind::Section) {
            if (inSection) return false;  // only the first matching section counts
            if (!sectionSeen && EqualNoCase(line.name, section)) inSection = sectionSeen = true;
            return true;
        }
        if (inSection && line.kind == LineKind::Key && EqualNoCase(line.name, key)) {
            found = std::string(ReadValue(text, line));
            return false;
        }
        return true;
    });
    return found;
}

std::string Cut(std::string_view value, std::size_t size) {
    return std::string(value.substr(0, size == 0 ? 0 : size - 1));
}

bool HasAny(std::string_view text, std::string_view chars) {
    return text.find_first_of(chars) != std::string_view::npos;
}

bool ValidSectionName(std::string_view name) {
    return !name.empty() && !HasAny(name, std::string_view("\r\n\0", 3));
}

bool ValidKeyName(std::string_view name) {
    return !name.empty() && name.front() != ';' && name.front() != '[' &&
           !HasAny(name, std::string_view("=\r\n\0", 4));
}

// One change to a file's text: removed bytes at at are replaced by inserted.
struct Edit {
    std::size_t at = 0, removed = 0;
    std::string inserted;
};

// The edit that sets the key. section and key are trimmed and valid; value is
// as it is written.
Edit PlanEdit(std::string_view text, std::string_view section, std::string_view key,
              std::string_view value) {
    const std::string keyLine = std::string(key) + "=" + std::string(value) + "\r\n";
    bool inSection = false, sectionSeen = false;
    std::optional<Edit> replaced;
    std::size_t insertAt = 0;
    bool insertNeedsBreak = false;
    ForEachLine(text, [&](const Line& line) {
        if (line.kind == LineKind::Section) {
            if (inSection) return false;
            if (!sectionSeen && EqualNoCase(line.name, section)) {
                inSection = sectionSeen = true;
                insertAt = line.next;
                insertNeedsBreak = line.next == line.end;
            }
            return true;
        }
        if (!inSection) return true;
        if (line.kind == LineKind::Key && EqualNoCase(line.name, key)) {
            // Keep the key's spelling and the blanks after "=", replace the value.
            std::size_t valueAt = line.valueBegin;
            while (valueAt < line.end && IsBlank(text[valueAt])) ++valueAt;
            replaced = Edit{valueAt, line.end - valueAt, std::string(value)};
            return false;
        }
        if (line.kind != LineKind::Blank) {
            insertAt = line.next;
            insertNeedsBreak = line.next == line.end;
        }
        return true;
    });
    if (replaced) return *replaced;
    if (sectionSeen) return Edit{insertAt, 0, (insertNeedsBreak ? "\r\n" : "") + keyLine};
    Edit edit{text.size(), 0, {}};
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') edit.inserted = "\r\n";
    edit.inserted.append("[").append(section).append("]\r\n").append(keyLine);
    return edit;
}

// The edit that sets the key as WriteProfileString does; nullopt when the
// names are refused.
std::optional<Edit> PlanSet(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (!ValidSectionName(section) || !ValidKeyName(key)) return std::nullopt;
    // A line break in a value would start new keys or sections: keep the first line.
    value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
    return PlanEdit(text, section, key, ProfileValueText(value));
}

// A file as the profile functions hold it. Windows reads a file that starts
// with a UTF-16 byte-order mark as UTF-16 and writes it back so, mark and all;
// every other file is code-page text. The rules read a UTF-16 file through
// text, one code-page character per UTF-16 unit (a character the code page
// has not reads as "?", as the ANSI functions give it), so an edit planned on
// text applies unit for unit and leaves every other unit as it was.
struct ProfileFile {
    enum class Encoding { CodePage, Utf16Le, Utf16Be } encoding = Encoding::CodePage;
    std::string text;
    std::u16string units;  // UTF-16: the units after the mark
    std::string tail;      // UTF-16: a last odd byte, kept as it is
};

constexpr std::size_t kMarkBytes = 2;

// The code-page byte a UTF-16 unit reads as. The five bytes the code page
// leaves undefined stand for the units of their own value, as in Windows'
// table, so they travel both ways.
char ReadAs(char16_t unit) {
    if (unit >= 0x80 && unit <= 0x9F && Cp1252Char(static_cast<unsigned char>(unit)) == 0xFFFD)
        return static_cast<char>(unit);
    return CodePageByte(unit).value_or('?');
}

char16_t UnitOf(char byte) {
    const char32_t c = Cp1252Char(static_cast<unsigned char>(byte));
    return c == 0xFFFD ? static_cast<unsigned char>(byte) : static_cast<char16_t>(c);
}

ProfileFile Decode(std::string bytes) {
    ProfileFile file;
    const bool le = bytes.size() >= kMarkBytes && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    const bool be = bytes.size() >= kMarkBytes && bytes[0] == '\xFE' && bytes[1] == '\xFF';
    if (!le && !be) {
        file.text = std::move(bytes);
        return file;
    }
    file.encoding = le ? ProfileFile::Encoding::Utf16Le : ProfileFile::Encoding::Utf16Be;
    const std::size_t count = (bytes.size() - kMarkBytes) / 2;
    file.units.resize(count);
    file.text.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto first = static_cast<unsigned char>(bytes[kMarkBytes + 2 * i]);
        const auto second = static_cast<unsigned char>(bytes[kMarkBytes + 2 * i + 1]);
        const auto unit = static_cast<char16_t>(le ? first | second << 8 : first << 8 | second);
        file.units[i] = unit;
        file.text[i] = ReadAs(unit);
    }
    file.tail = bytes.substr(kMarkBytes + 2 * count);
    return file;
}

// The file's bytes after edit.
std::string Encode(const ProfileFile& file, const Edit& edit) {
    if (file.encoding == ProfileFile::Encoding::CodePage) {
        std::string bytes = file.text;
        bytes.replace(edit.at, edit.removed, edit.inserted);
        return bytes;
    }
    const bool le = file.encoding == ProfileFile::Encoding::Utf16Le;
    std::string bytes = le ? "\xFF\xFE" : "\xFE\xFF";
    bytes.reserve(kMarkBytes + 2 * (file.units.size() + edit.inserted.size()) + 1);
    const auto put = [&](char16_t unit) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += le ? low : high;
        bytes += le ? high : low;
    };
    for (std::size_t i = 0; i < edit.at; ++i) put(file.units[i]);
    for (char c : edit.inserted) put(UnitOf(c));
    for (std::size_t i = edit.at + edit.removed; i < file.units.size(); ++i) put(file.units[i]);
    bytes += file.tail;
    return bytes;
}

std::optional<std::string> ReadProfileText(const std::string& path) {
    std::string bytes;
    if (ReadWholeFile(ProfileLocalPath(path), bytes, kMaxProfileBytes) != 0) return std::nullopt;
    return Decode(std::move(bytes)).text;
}

bool MakeFolders(const std::string& folder) {
    // Creates every missing level; new levels are private to the user.
    for (std::size_t pos = folder.find('/', 1);; pos = folder.find('/', pos + 1)) {
        const std::string part = folder.substr(0, pos);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (pos == std::string::npos) break;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The file's text and open-addressed hash tables of offsets into it: a few
// bytes per section and per key of a long section, where maps of strings
// would cost several times the file.
struct ProfileSnapshot::Data {
    struct Section {
        std::uint32_t name = 0, nameSize = 0;  // the trimmed name in text
        std::uint32_t body = 0, bodyEnd = 0;   // the lines after the header
        std::uint32_t keys = 0, keySlots = 0;  // its slots in keyTable; none: scanned
        std::uint32_t keyCount = 0;
        bool first = false;  // a repeated section is never looked at
    };
    std::string text;
    std::vector<Section> sections;
    std::vector<std::uint32_t> sectionTable;  // index + 1 into sections, 0 empty
    std::vector<std::uint32_t> keyTable;      // key line start + 1, 0 empty

    std::string_view NameOf(const Section& section) const {
        return std::string_view(text).substr(section.name, section.nameSize);
    }
    std::string_view Body(const Section& section) const {
        return std::string_view(text).substr(section.body, section.bodyEnd - section.body);
    }
    const Section* FindSection(std::string_view name) const;
    std::optional<std::string_view> FindKey(const Section& section, std::string_view key) const;
    void IndexKeys(Section& section);
};

namespace {

// A section with more keys than this (a job list) gets a table of its keys;
// the others (a job's dozen keys) are read line by line, which costs less
// than a table would in memory.
constexpr std::uint32_t kScannedKeys = 16;

std::size_t TableSize(std::size_t entries) {
    std::size_t size = 8;
    while (size < entries * 2) size *= 2;
    return size;
}

// The line that starts at begin, within text.
Line LineAt(std::string_view text, std::size_t begin) {
    // One short line: a loop, where a search for the other break could run
    // through the rest of a big file.
    std::size_t end = begin;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    return Classify(text, begin, end, end);
}

}  // namespace

const ProfileSnapshot::Data::Section* ProfileSnapshot::Data::FindSection(
    std::string_view name) const {
    if (sectionTable.empty()) return nullptr;
    const std::size_t mask = sectionTable.size() - 1;
    for (std::size_t slot = NoCaseHash()(name) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = sectionTable[slot];
        if (entry == 0) return nullptr;
        const Section& section = sections[entry - 1];
        if (EqualNoCase(NameOf(section), name)) return &section;
    }
}

std::optional<std::string_view> ProfileSnapshot::Data::FindKey(const Section& section,
                                                               std::string_view key) const {
    if (section.keySlots == 0) {
        const std::string_view body = Body(section);
        std::optional<std::string_view> found;
        ForEachLine(body, [&](const Line& line) {
            if (line.kind != LineKind::Key || !EqualNoCase(line.name, key)) return true;
            found = ReadValue(body, line);
            return false;
        });
        return found;
    }
    const std::size_t mask = section.keySlots - 1;
    for (std::size_t slot = NoCaseHash()(key) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = keyTable[section.keys + slot];
        if (entry == 0) return std::nullopt;
        const Line line = LineAt(text, entry - 1);
        if (EqualNoCase(line.name, key)) return ReadValue(text, line);
    }
}

void ProfileSnapshot::Data::IndexKeys(Section& section) {
    section.keys = static_cast<std::uint32_t>(keyTable.size());
    section.keySlots = static_cast<std::uint32_t>(TableSize(section.keyCount));
    keyTable.resize(keyTable.size() + section.keySlots, 0);
    const std::size_t mask = section.keySlots - 1;
    ForEachLine(Body(section), [&](const Line& line) {
        if (line.kind != LineKind::Key) return true;
        for (std::size_t slot = NoCaseHash()(line.name) & mask;; slot = (slot + 1) & mask) {
            std::uint32_t& entry = keyTable[section.keys + slot];
            if (entry == 0) {
                entry = static_cast<std::uint32_t>(section.body + line.begin + 1);
                break;
            }
            // The first of two equal keys wins.
            if (EqualNoCase(LineAt(text, entry - 1).name, line.name)) break;
        }
        return true;
    });
}

ProfileSnapshot ProfileSnapshot::Load(const std::string& path) {
    std::string text;
    std::uint64_t size = 0;
    const int error = ReadWholeFile(ProfileLocalPath(path), text, kMaxProfileBytes, &size);
    ProfileSnapshot snapshot;
    if (error == 0) snapshot = Build(Decode(std::move(text)).text);
    snapshot.error_ = error;
    snapshot.fileBytes_ = size;
    return snapshot;
}

ProfileSnapshot ProfileSnapshot::Parse(std::string_view text) { return Build(std::string(text)); }

bool ProfileSnapshot::SameAs(const ProfileSnapshot& other) const {
    if (error_ != other.error_ || fileBytes_ != other.fileBytes_) return false;
    if (data_ == other.data_) return true;
    const std::string_view text = data_ ? std::string_view(data_->text) : std::string_view();
    return text == (other.data_ ? std::string_view(other.data_->text) : std::string_view());
}

ProfileSnapshot ProfileSnapshot::Build(std::string text) {
    ProfileSnapshot snapshot;
    // Offsets are 32 bits: far beyond kMaxProfileBytes.
    if (text.size() >= UINT32_MAX) {
        snapshot.error_ = EFBIG;
        snapshot.fileBytes_ = text.size();
        return snapshot;
    }
    auto data = std::make_shared<Data>();
    data->text = std::move(text);
    const std::string_view all = data->text;
    Data::Section* current = nullptr;
    ForEachLine(all, [&](const Line& line) {
        if (line.kind == LineKind::Section) {
            if (current) current->bodyEnd = static_cast<std::uint32_t>(line.begin);
            Data::Section& section = data->sections.emplace_back();
            section.name = static_cast<std::uint32_t>(line.name.data() - all.data());
            section.nameSize = static_cast<std::uint32_t>(line.name.size());
            section.body = section.bodyEnd = static_cast<std::uint32_t>(line.next);
            current = &section;
        } else if (line.kind == LineKind::Key && current) {
            ++current->keyCount;
        }
        return true;
    });
    if (current) current->bodyEnd = static_cast<std::uint32_t>(all.size());

    data->sectionTable.assign(TableSize(data->sections.size()), 0);
    const std::size_t mask = data->sectionTable.size() - 1;
    for (std::size_t i = 0; i < data->sections.size(); ++i) {
        Data::Section& section = data->sections[i];
        const std::string_view name = data->NameOf(section);
        for (std::size_t slot = NoCaseHash()(name) & mask;; slot = (slot + 1) & mask) {
            std::uint32_t& entry = data->sectionTable[slot];
            if (entry == 0) {
                entry = static_cast<std::uint32_t>(i + 1);
                section.first = true;
                break;
            }
            if (EqualNoCase(data->NameOf(data->sections[entry - 1]), name)) break;
        }
        if (section.first && section.keyCount > kScannedKeys) data->IndexKeys(section);
    }
    snapshot.data_ = std::move(data);
    return snapshot;
}

std::optional<std::string_view> ProfileSnapshot::Find(std::string_view section,
                                                      std::string_view key) const {
    if (!data_) return std::nullopt;
    const Data::Section* found = data_->FindSection(Trim(section));
    return found ? data_->FindKey(*found, Trim(key)) : std::nullopt;
}

std::string ProfileSnapshot::GetString(std::string_view section, std::string_view key,
                                       std::string_view def, std::size_t size) const {
    return Cut(Find(section, key).value_or(def), size);
}

int ProfileSnapshot::GetInt(std::string_view section, std::string_view key, int def) const {
    const std::optional<std::string_view> value = Find(section, key);
    return value && !value->empty() ? ParseProfileInt(*value) : def;
}

std::optional<std::string> LookupProfileValue(std::string_view text, std::string_view section,
                                              std::string_view key) {
    return Lookup(text, section, key);
}

std::string ProfileValueText(std::string_view value) {
    const bool trimmed = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    if (!trimmed && !quoted) return std::string(value);
    return "\"" + std::string(value) + "\"";
}

bool SetProfileValue(std::string& text, std::string_view section, std::string_view key,
                     std::string_view value) {
    const std::optional<Edit> edit = PlanSet(text, section, key, value);
    if (!edit) return false;
    text.replace(edit->at, edit->removed, edit->inserted);
    return true;
}

std::string GetProfileString(std::string_view section, std::string_view key, std::string_view def,
                             std::size_t size, const std::string& path) {
    const std::optional<std::string> text = ReadProfileText(path);
    const std::optional<std::string> value = text ? Lookup(*text, section, key) : std::nullopt;
    return Cut(value ? std::string_view(*value) : def, size);
}

int GetProfileInt(std::string_view section, std::string_view key, int def,
                  const std::string& path) {
    const std::optional<std::string> text = ReadProfileText(path);
    const std::optional<std::string> value = text ? Lookup(*text, section, key) : std::nullopt;
    return value && !value->empty() ? ParseProfileInt(*value) : def;
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& path) {
    if (path.empty() || !ValidSectionName(Trim(section)) || !ValidKeyName(Trim(key))) return false;
    const std::string local = ProfileLocalPath(path);
    if (LocalPath(path).find('/') == std::string::npos && !MakeFolders(ConfigFolder()))
        return false;
    std::string bytes;
    const int readError = ReadWholeFile(local, bytes, kMaxProfileBytes);
    const bool existed = readError == 0;
    if (!existed && readError != ENOENT) return false;

    const ProfileFile file = Decode(std::move(bytes));
    const std::optional<Edit> edit = PlanSet(file.text, section, key, value);
    if (!edit) return false;
    if (existed && file.text.compare(edit->at, edit->removed, edit->inserted) == 0) return true;
    // Settings and status files are written key by key, many keys in a row: a
    // flush per key would cost about 10 ms each. The rename alone already keeps
    // readers and a crashed program from ever seeing half a file.
    return WriteFileAtomic(local, Encode(file, *edit), false) == 0;
}

int ParseProfileInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    auto digit = [](char c, int base) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int base = 10;
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        digit(text[i + 2], 16) >= 0) {
        base = 16;
        i += 2;
    }
    // Saturate just past the int range, so clamping below is exact.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(INT_MAX) + 1;
    std::int64_t value = 0;
    for (int d; i < text.size() && (d = digit(text[i], base)) >= 0; ++i)
        value = std::min<std::int64_t>(value * base + d, kLimit);
    if (negative) return static_cast<int>(-value);  // -kLimit is INT_MIN
    return static_cast<int>(std::min<std::int64_t>(value, INT_MAX));
}

std::string ProfileLocalPath(const std::string& path) {
    std::string local = LocalPath(path);
    if (local.find('/') == std::string::npos) return ConfigFolder() + local;
    return local;
}

}  // namespace varnix::platform
