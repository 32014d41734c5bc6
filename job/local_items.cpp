/*
 * Tells how much data a path stands for, whether it is a folder and whether its name has a given
 * extension. GetTreeSize and IsFolder look at the disk, while the extension checks read the text
 * alone and say nothing about whether the file exists. In that text both '/' and '\\' separate
 * names.
 */
#include "job/local_items.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace varnix {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The local path of the named entry without trailing '/'; empty for a bare root
// or nothing at all.
std::string NamedEntry(const std::string& path) {
    std::string local = platform::LocalPath(path);
    while (!local.empty() && local.back() == '/') local.pop_back();
    return local;
}

// Empty when the path ends in a separator.
std::string NamePart(const std::string& path) {
    std::size_t cut = path.size();
    while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
    return path.substr(cut);
}

}  // namespace

std::uint64_t GetTreeSize(const std::string& path) {
    const std::string name = NamePart(path);
    if (name == "*" || name == "*.*") {
        const std::size_t cut = path.size() - name.size();
        // Without the separator; "/" stays the root.
        const std::string folder =
            cut == 0 ? std::string(".") : path.substr(0, cut > 1 ? cut - 1 : 1);
        std::error_code ec;
        return fs::is_directory(platform::LocalPath(folder), ec) ? platform::MeasureTree(folder)
                                                                 : 0;
    }

    const std::string entry = NamedEntry(path);
    if (entry.empty() || NamePart(entry).empty()) return 0;
    // Measured as the copy walks it, so the size shown is what a submission sends.
    return platform::MeasureTree(path);
}

// Fractions are cut, not rounded: 1572864 bytes give 100 + 50 hundredths, "1.50 MB", and 1048575
// give "0.99 MB".
std::string FormatSize(std::uint64_t bytes) {
    constexpr std::uint64_t kMegabyte = 1048576;
    // bytes * 100 would overflow near the top of the range; split it first.
    const std::uint64_t hundredths = bytes / kMegabyte * 100 + bytes % kMegabyte * 100 / kMegabyte;
    char text[48];
    std::snprintf(text, sizeof text, "%llu.%.2i MB",
                  static_cast<unsigned long long>(hundredths / 100),
                  static_cast<int>(hundredths % 100));
    return text;
}

bool IsFolder(const std::string& path) {
    const std::string entry = NamedEntry(path);
    if (entry.empty()) return false;
    std::error_code ec;
    // With an error code given, a failed look is false and not an exception.
    return fs::is_directory(entry, ec);
}

bool HasExtension(std::string_view path, std::string_view ext) {
    std::size_t dot = path.size();
    while (true) {
        if (dot == 0) return false;
        --dot;
        // A dot in a folder's name does not count: "/a.iso/file" has no extension.
        if (IsSeparator(path[dot])) return false;
        if (path[dot] == '.') break;
    }
    // A path that is nothing but ".iso" has no name before the dot; "/x/.iso" still passes.
    if (dot == 0) return false;
    const std::string_view after = path.substr(dot + 1);
    if (after.size() >= 20 || after.size() < ext.size()) return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        if (platform::AsciiLower(after[i]) != platform::AsciiLower(ext[i])) return false;
    }
    // Only spaces may follow the extension: "a.iso " matches "iso", "a.isox" does not.
    for (std::size_t i = ext.size(); i < after.size(); ++i) {
        if (after[i] != ' ') return false;
    }
    return true;
}

bool IsAudioFile(std::string_view path) {
    return HasExtension(path, "mp3") || HasExtension(path, "wav") || HasExtension(path, "wma");
}

}  // namespace varnix
