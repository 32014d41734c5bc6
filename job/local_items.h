#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the files page learns about the items the user adds. Paths are system
// texts: local paths, or UNC paths that are mapped to the local file system.
namespace varnix {

// Bytes of a file, or of every file below a folder. The last component may also
// be "*" or "*.*", which stands for every entry of the folder before it. Every
// file that a submission copies counts, names beginning with "." included
// (".git", ".config"); a path that matches nothing gives 0. The walk is the
// copy's own (platform::MeasureTree): below the item, a link is followed only
// when it leads to a place inside the item's real path and not back into the
// walk; a link leading out counts as nothing, as it is not copied. The item
// itself may be a link.
std::uint64_t GetTreeSize(const std::string& path);

// "%lu.%.2i MB" of the size in hundredths of a megabyte, rounded down.
std::string FormatSize(std::uint64_t bytes);

// True when the path exists and is a folder; a bare root ("/") is not found.
bool IsFolder(const std::string& path);

// True when the path's last period comes after its last separator (and not at
// its start), and the text after it is ext, ignoring case, followed by blanks
// only, all shorter than 20 characters.
bool HasExtension(std::string_view path, std::string_view ext);

// A sound file: "mp3", "wav" or "wma".
bool IsAudioFile(std::string_view path);

}  // namespace varnix
