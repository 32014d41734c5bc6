#include "job/local_items.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/paths.h"

namespace varnix {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool Holds(const std::string& outer, const std::string& inner) {
    if (inner.size() < outer.size() || inner.compare(0, outer.size(), outer) != 0) return false;
    return inner.size() == outer.size() || outer.back() == '/' || inner[outer.size()] == '/';
}

// One walk down a folder tree. Linked folders are rare, so only they pay for
// resolving the folders being walked: a link to one of them, or to a folder
// above one, would lead the walk back into itself.
struct Walk {
    std::vector<fs::path> folders;  // being walked, outermost first

    bool LeadsBack(const std::string& target) const {
        for (const fs::path& folder : folders) {
            std::error_code ec;
            const fs::path real = fs::canonical(folder, ec);
            if (ec || Holds(target, real.native())) return true;
        }
        return false;
    }

    std::uint64_t Folder(const fs::path& folder) {
        folders.push_back(folder);
        std::uint64_t total = 0;
        std::error_code ec;
        fs::directory_iterator it(folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const fs::directory_entry& entry = *it;
            std::error_code ignored;
            if (entry.is_symlink(ignored)) {
                total += Linked(entry.path());
            } else if (entry.is_directory(ignored)) {
                total += Folder(entry.path());
            } else if (entry.is_regular_file(ignored)) {
                const std::uintmax_t size = entry.file_size(ignored);
                if (!ignored) total += size;
            }
        }
        folders.pop_back();
        return total;
    }

    std::uint64_t Linked(const fs::path& link) {
        std::error_code ec;
        const fs::file_status status = fs::status(link, ec);
        if (ec) return 0;
        if (fs::is_regular_file(status)) {
            const std::uintmax_t size = fs::file_size(link, ec);
            return ec ? 0 : size;
        }
        if (!fs::is_directory(status)) return 0;
        const fs::path target = fs::canonical(link, ec);
        if (ec || LeadsBack(target.native())) return 0;
        return Folder(link);
    }
};

// The local path of the named entry without trailing '/'; empty for a bare root
// or nothing at all.
std::string NamedEntry(const std::string& path) {
    std::string local = platform::LocalPath(path);
    while (!local.empty() && local.back() == '/') local.pop_back();
    return local;
}

std::string NamePart(const std::string& path) {
    std::size_t cut = path.size();
    while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
    return path.substr(cut);
}

std::uint64_t FolderSize(const std::string& folder) {
    Walk walk;
    return walk.Folder(folder);
}

}  // namespace

std::uint64_t GetTreeSize(const std::string& path) {
    const std::string local = platform::LocalPath(path);
    const std::string name = NamePart(local);
    if (name == "*" || name == "*.*") {
        std::string folder = local.substr(0, local.size() - name.size());
        if (folder.empty()) return FolderSize(".");
        if (folder.size() > 1) folder.pop_back();  // the separator; "/" stays the root
        std::error_code ec;
        return fs::is_directory(folder, ec) ? FolderSize(folder) : 0;
    }

    const std::string entry = NamedEntry(path);
    if (entry.empty() || NamePart(entry).empty()) return 0;
    std::error_code ec;
    const fs::file_status status = fs::status(entry, ec);
    if (ec) return 0;
    if (fs::is_directory(status)) return FolderSize(entry);
    if (fs::is_regular_file(status)) {
        const std::uintmax_t size = fs::file_size(entry, ec);
        return ec ? 0 : size;
    }
    return 0;
}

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
    return fs::is_directory(entry, ec);
}

bool HasExtension(std::string_view path, std::string_view ext) {
    std::size_t dot = path.size();
    while (true) {
        if (dot == 0) return false;
        --dot;
        if (IsSeparator(path[dot])) return false;
        if (path[dot] == '.') break;
    }
    if (dot == 0) return false;
    const std::string_view after = path.substr(dot + 1);
    if (after.size() >= 20 || after.size() < ext.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < ext.size(); ++i) {
        if (lower(after[i]) != lower(ext[i])) return false;
    }
    for (std::size_t i = ext.size(); i < after.size(); ++i) {
        if (after[i] != ' ') return false;
    }
    return true;
}

bool IsAudioFile(std::string_view path) {
    return HasExtension(path, "mp3") || HasExtension(path, "wav") || HasExtension(path, "wma");
}

}  // namespace varnix
