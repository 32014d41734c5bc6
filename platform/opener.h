#pragma once

#include <string>

namespace varnix::platform {

// Opens a local file with the desktop's viewer, without waiting for it.
// 0 when the viewer started, else the system's error number.
int OpenWithViewer(const std::string& localPath);

// Opens a web address; a result above 32 is success, as the shell's "open" reports.
int OpenAddress(const std::string& address);

}  // namespace varnix::platform
