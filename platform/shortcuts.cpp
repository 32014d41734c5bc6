/*
 * Turns a desktop entry of type Link into the local path its URL names. ResolveShortcut picks Type
 * and URL out of the "[Desktop Entry]" group, undoes their string escapes and hands the URL to
 * LocalPathOfFileUrl, which undoes the percent escapes. Both give an empty string for whatever
 * they cannot resolve, and no state is kept between calls.
 */
#include "platform/shortcuts.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/text.h"

namespace varnix::platform {

namespace {

// A shortcut is a small text file; anything larger is not one.
constexpr off_t kMaxEntryBytes = 64 * 1024;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // getline leaves the CR of a CR LF line end in place, so it goes here.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Only s is folded, so start must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view start) {
    if (s.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (AsciiLower(s[i]) != start[i]) return false;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The string escapes of desktop entries: \s \n \t \r \\.
std::string Unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            // Covers "\\" too; an unknown escape loses its backslash, so "\;" gives ";".
            default:
                out += value[i];
                break;
        }
    }
    return out;
}

}  // namespace

std::string LocalPathOfFileUrl(const std::string& url) {
    if (!StartsWithNoCase(url, "file://")) return {};
    std::string_view rest = std::string_view(url).substr(7);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return {};
    rest = rest.substr(slash);
    // A query or fragment is no part of a file's name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Decoding comes after the cut, so a "%3F" stays in the name as "?".
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            if (i + 2 >= rest.size()) return {};
            const int hi = HexValue(rest[i + 1]);
            const int lo = HexValue(rest[i + 2]);
            if (hi < 0 || lo < 0) return {};
            // One byte per escape: "%C3" is 12 * 16 + 3 = 195. Longer characters build up byte by
            // byte.
            path += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            path += rest[i];
        }
    }
    // A decoded "%00" would end the path early for callers using c_str().
    if (path.find('\0') != std::string::npos) return {};
    return path;
}

std::string ResolveShortcut(const std::string& path) {
    if (path.empty() || !EndsWith(path, ".desktop")) return {};
    struct stat st {};
    // Tested before opening, since opening a FIFO could block.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxEntryBytes) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string line;
    bool inEntry = false;
    std::string type;
    std::string url;
    while (std::getline(in, line)) {
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') {
            // Any other group header ends the entry, so its keys are not taken.
            inEntry = text == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const std::size_t eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = Trim(text.substr(0, eq));
        const std::string_view value = Trim(text.substr(eq + 1));
        // A repeated key overwrites the earlier one.
        if (key == "Type") type = Unescape(value);
        if (key == "URL") url = Unescape(value);
    }
    // Checked after the loop because Type may follow URL.
    if (type != "Link") return {};
    return LocalPathOfFileUrl(url);
}

}  // namespace varnix::platform
