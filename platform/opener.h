#pragma once

#include <string>

namespace varnix::platform {

// Opens a local file with the desktop's viewer (xdg-open, or the program named
// by $VARNIX_VIEWER, given the path as its one argument), without waiting for it.
// 0 when the viewer started, else the system's error number (ENOENT: no viewer).
int OpenWithViewer(const std::string& localPath);

// Opens a web address with xdg-open, else each command of $BROWSER (":"
// separated, "%s" standing for the address), else x-www-browser. A result above
// 32 is success (33), as the shell's "open" reports; when none can be started:
// 31 (no program for it), 5 (access denied), 8 (out of memory), 11 (not a
// program); an empty address gives 2 (not found). Each program is watched for
// a few seconds: one that ends with a failure status in that time has not
// opened the address and the next is tried; when all fail so, 31 (2 when
// xdg-open said the file does not exist). One still running then counts as
// success: browsers stay for as long as they show the page.
int OpenAddress(const std::string& address);

}  // namespace varnix::platform
