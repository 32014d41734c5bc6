#pragma once

#include <string>

namespace varnix::platform {

// Opens a local file with the desktop's viewer (xdg-open, or the program named
// by $VARNIX_VIEWER, given the path as its one argument), without waiting for it;
// a file on a share reached over SMB is shown as a copy in the temporary folder.
// 0 when the viewer started, else the system's error number (ENOENT: no viewer).
int OpenWithViewer(const std::string& path);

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

// The label designer is the command in $VARNIX_LABEL_DESIGNER (its words split
// at blanks, the first the program, found through PATH when it has no "/").
// Installed: a command is set and its program is an executable file.
bool LabelDesignerInstalled();
// Starts the label designer without waiting for it. 0, or the error number of
// the start (ENOENT when none is set).
int StartLabelDesigner();

}  // namespace varnix::platform
