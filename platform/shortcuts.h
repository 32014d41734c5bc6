#pragma once

#include <string>

namespace varnix::platform {

// The target of a desktop shortcut: a freedesktop ".desktop" entry of
// Type=Link whose URL is a local file:// address. Empty for anything else,
// symbolic links included: the file system follows those by itself.
std::string ResolveShortcut(const std::string& path);

// The local path of a file:// address (host empty or "localhost"), with its
// %-escapes decoded; empty for any other address.
std::string LocalPathOfFileUrl(const std::string& url);

}  // namespace varnix::platform
