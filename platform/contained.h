#pragma once

#include <string>

// Writes that stay inside one folder: no entry below it is followed if it is a
// symbolic link, so a link planted there can never send a write elsewhere.
// root itself is taken as it is. relative uses "/" and holds no "..".
// Each returns 0 or the error number (ELOOP for a link on the way, ENOTDIR or
// EINVAL for an entry of the wrong kind).
namespace varnix::platform {

// Creates the folder (one level) unless it exists as a real folder.
[[nodiscard]] int MakeFolderBelow(const std::string& root, const std::string& relative);

// Replaces the file whole (a temporary file beside it, then a rename); a link
// in the file's place is replaced, never followed.
[[nodiscard]] int WriteFileBelow(const std::string& root, const std::string& relative,
                                 const std::string& content, bool flush);

// Appends to a regular file with no other name (a hard link could lead out),
// creating it when missing.
[[nodiscard]] int AppendFileBelow(const std::string& root, const std::string& relative,
                                  const std::string& text);

}  // namespace varnix::platform
