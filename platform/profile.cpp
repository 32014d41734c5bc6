#include "platform/profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "platform/files.h"
#include "platform/paths.h"

namespace varnix::platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

struct NoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (char c : text) {
            hash ^= static_cast<unsigned char>(Fold(c));
            hash *= 1099511628211ull;
        }
        return static_cast<std::size_t>(hash);
    }
};

struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return EqualNoCase(a, b); }
};

template <class T>
using NoCaseMap = std::unordered_map<std::string, T, NoCaseHash, NoCaseEqual>;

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
    } else if (content[first] == '[') {
        // A header without "]" still starts a section, so its keys never
        // count as keys of the section before it.
        line.kind = LineKind::Section;
        const std::size_t close = content.find(']', first + 1);
        line.name =
            Trim(content.substr(first + 1, close == std::string_view::npos ? std::string_view::npos
                                                                           : close - first - 1));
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

// Calls visit(line) for every line; CR LF, LF and a lone CR each end a line.
// visit returns false to stop.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        std::size_t next = text.size();
        std::size_t lineEnd = text.size();
        if (end != std::string_view::npos) {
            lineEnd = end;
            next = end + 1;
            if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
        }
        if (!visit(Classify(text, pos, lineEnd, next))) return;
        pos = next;
    }
}

// The value as read: trimmed, one pair of matching outer quotes removed. A NUL
// ends it, as it would end the text of the C functions.
std::string ReadValue(std::string_view text, const Line& line) {
    std::string_view raw = text.substr(line.valueBegin, line.end - line.valueBegin);
    raw = raw.substr(0, raw.find('\0'));
    raw = Trim(raw);
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        raw = raw.substr(1, raw.size() - 2);
    return std::string(raw);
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
            found = ReadValue(text, line);
            return false;
        }
        return true;
    });
    return found;
}

std::string Cut(std::string_view value, std::size_t size) {
    return std::string(value.substr(0, size == 0 ? 0 : size - 1));
}

std::optional<std::string> ReadProfileText(const std::string& path) {
    std::string text;
    if (ReadWholeFile(ProfileLocalPath(path), text, kMaxProfileBytes) != 0) return std::nullopt;
    return text;
}

bool HasAny(std::string_view text, std::string_view chars) {
    return text.find_first_of(chars) != std::string_view::npos;
}

bool ValidSectionName(std::string_view name) {
    return !name.empty() && !HasAny(name, std::string_view("]\r\n\0", 4));
}

bool ValidKeyName(std::string_view name) {
    return !name.empty() && name.front() != ';' && name.front() != '[' &&
           !HasAny(name, std::string_view("=\r\n\0", 4));
}

// The file text with the key set. section and key are trimmed and valid; value
// is as it is written.
std::string Compose(std::string_view text, std::string_view section, std::string_view key,
                    std::string_view value) {
    const std::string keyLine = std::string(key) + "=" + std::string(value) + "\r\n";
    bool inSection = false, sectionSeen = false, replaced = false;
    std::size_t insertAt = 0;
    bool insertNeedsBreak = false;
    std::string result;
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
            result.reserve(text.size() + value.size());
            result.append(text.substr(0, valueAt));
            result.append(value);
            result.append(text.substr(line.end));
            replaced = true;
            return false;
        }
        if (line.kind != LineKind::Blank) {
            insertAt = line.next;
            insertNeedsBreak = line.next == line.end;
        }
        return true;
    });
    if (replaced) return result;
    result.reserve(text.size() + section.size() + keyLine.size() + 8);
    if (sectionSeen) {
        result.append(text.substr(0, insertAt));
        if (insertNeedsBreak) result.append("\r\n");
        result.append(keyLine);
        result.append(text.substr(insertAt));
        return result;
    }
    result.append(text);
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') result.append("\r\n");
    result.append("[").append(section).append("]\r\n").append(keyLine);
    return result;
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

struct ProfileSnapshot::Data {
    NoCaseMap<NoCaseMap<std::string>> sections;
};

ProfileSnapshot ProfileSnapshot::Load(const std::string& path) {
    const std::optional<std::string> text = ReadProfileText(path);
    return text ? Parse(*text) : ProfileSnapshot();
}

ProfileSnapshot ProfileSnapshot::Parse(std::string_view text) {
    auto data = std::make_shared<Data>();
    NoCaseMap<std::string>* current = nullptr;
    ForEachLine(text, [&](const Line& line) {
        if (line.kind == LineKind::Section) {
            // A repeated section is never looked at: the first one wins.
            auto [it, inserted] = data->sections.try_emplace(std::string(line.name));
            current = inserted ? &it->second : nullptr;
        } else if (line.kind == LineKind::Key && current) {
            if (current->find(line.name) == current->end())
                current->emplace(std::string(line.name), ReadValue(text, line));
        }
        return true;
    });
    ProfileSnapshot snapshot;
    snapshot.data_ = std::move(data);
    return snapshot;
}

const std::string* ProfileSnapshot::Find(std::string_view section, std::string_view key) const {
    if (!data_) return nullptr;
    const auto sectionIt = data_->sections.find(Trim(section));
    if (sectionIt == data_->sections.end()) return nullptr;
    const auto keyIt = sectionIt->second.find(Trim(key));
    return keyIt == sectionIt->second.end() ? nullptr : &keyIt->second;
}

std::string ProfileSnapshot::GetString(std::string_view section, std::string_view key,
                                       std::string_view def, std::size_t size) const {
    const std::string* value = Find(section, key);
    return Cut(value ? std::string_view(*value) : def, size);
}

int ProfileSnapshot::GetInt(std::string_view section, std::string_view key, int def) const {
    const std::string* value = Find(section, key);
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
    section = Trim(section);
    key = Trim(key);
    if (!ValidSectionName(section) || !ValidKeyName(key)) return false;
    // A line break in a value would start new keys or sections: keep the first line.
    value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
    text = Compose(text, section, key, ProfileValueText(value));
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
    std::string text;
    const int readError = ReadWholeFile(local, text, kMaxProfileBytes);
    const bool existed = readError == 0;
    if (!existed && readError != ENOENT) return false;

    std::string updated = text;
    if (!SetProfileValue(updated, section, key, value)) return false;
    if (existed && updated == text) return true;
    // Settings and status files are written key by key, many keys in a row: a
    // flush per key would cost about 10 ms each. The rename alone already keeps
    // readers and a crashed program from ever seeing half a file.
    return WriteFileAtomic(local, updated, false) == 0;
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
