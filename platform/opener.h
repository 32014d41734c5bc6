#pragma once

#include <functional>
#include <string>
#include <vector>

namespace varnix::platform {

// The name of the copies in the temporary folder that a viewer is shown of a
// file on a share reached over SMB, followed by six letters or digits.
inline constexpr const char* kViewerCopyPrefix = "varnix-view-";

struct ViewerOutcome {
    int startError = 0;  // the error number that kept the viewer from starting; 0: it started
    int exitStatus = 0;  // the failure status it ended with while watched (128 + a signal)
    bool Ok() const { return startError == 0 && exitStatus == 0; }
};

// Opens a local file with the desktop's viewer (xdg-open, or the program named
// by $VARNIX_VIEWER, given the path as its one argument); a file on a share
// reached over SMB is shown as a copy in the temporary folder, removed at once
// when the viewer fails. The viewer is watched for a few seconds, as
// OpenAddress watches its openers: one that ends with a failure status in that
// time has not shown the file. One still running, or ended well, has, unless
// it ends with a failure status later: then lateFailure is told so, on a
// thread of its own (xdg-open may look for a handler for longer).
using LateViewerFailure = std::function<void(const ViewerOutcome&)>;
ViewerOutcome OpenWithViewer(const std::string& path, LateViewerFailure lateFailure = {});
// The program OpenWithViewer starts: $VARNIX_VIEWER, else xdg-open.
std::string ViewerProgram();

// Opens a web address with xdg-open, else each command of $BROWSER (":"
// separated, "%s" standing for the address), else x-www-browser. A result above
// 32 is success (33), as the shell's "open" reports; when none can be started:
// 31 (no program for it), 5 (access denied), 8 (out of memory), 11 (not a
// program); an empty address gives 2 (not found). Each program is watched for
// a few seconds: one that ends with a failure status in that time has not
// opened the address and the next is tried; when all fail so, 31 (2 when
// xdg-open said the file does not exist). One still running then counts as
// success: browsers stay for as long as they show the page.
[[nodiscard]] int OpenAddress(const std::string& address);

// Starts args[0] (found through PATH when it has no "/") with args, without
// waiting for it, in a process group of its own, its standard input from
// /dev/null and no descriptor of this process but standard output and error.
// 0, or the error number of the start.
[[nodiscard]] int StartProgram(const std::vector<std::string>& args);

// The label designer is the command in $VARNIX_LABEL_DESIGNER (its words split
// at blanks, the first the program, found through PATH when it has no "/").
// Installed: a command is set and its program is an executable file.
bool LabelDesignerInstalled();
// Starts the label designer without waiting for it. 0, or the error number of
// the start (ENOENT when none is set).
[[nodiscard]] int StartLabelDesigner();

}  // namespace varnix::platform
