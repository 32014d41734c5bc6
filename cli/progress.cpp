/*
 * Draws the copy's progress on one terminal line and answers questions about replacing files from
 * a choice fixed at construction. drawn_ records whether the cursor still stands on the bar's
 * line, so that later output can first end it.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/process.h"
#include "platform/text.h"

namespace varnix::cli {

ProgressBar::ProgressBar(bool replace) : replace_(replace), terminal_(isatty(STDERR_FILENO)) {}

ProgressBar::~ProgressBar() {
    if (drawn_) std::cerr << "\n";
}

bool ProgressBar::Progress(const platform::CopyProgress& p) {
    // Ctrl+C stops the copy, and the submission takes back what it made.
    if (platform::Interrupted()) return false;
    if (!terminal_) return true;
    constexpr int kWidth = 30;
    // Measured by bytes, by files when there are no bytes to copy, and as complete when there is
    // neither. 512 of 1024 bytes gives 0.5, drawn as 15 marks and 15 blanks.
    const double part = p.bytesTotal   ? static_cast<double>(p.bytesDone) / p.bytesTotal
                        : p.filesTotal ? static_cast<double>(p.filesDone) / p.filesTotal
                                       : 1.0;
    // part has to stay within 0 and 1, because both filled and the remainder become string
    // lengths.
    const int filled = static_cast<int>(part * kWidth);
    char line[160];
    std::snprintf(line, sizeof line, "\rCopying [%s%s] %3d%%  %.1f of %.1f MB, %llu of %llu files",
                  std::string(filled, '#').c_str(), std::string(kWidth - filled, ' ').c_str(),
                  static_cast<int>(part * 100), p.bytesDone / 1048576.0, p.bytesTotal / 1048576.0,
                  static_cast<unsigned long long>(p.filesDone),
                  static_cast<unsigned long long>(p.filesTotal));
    std::cerr << line << std::flush;
    drawn_ = true;
    return true;
}

bool ProgressBar::ConfirmReplace(const std::string& target) {
    if (drawn_) std::cerr << "\n";
    // Keeps the destructor from adding a second line break; the next Progress call draws a fresh
    // bar.
    drawn_ = false;
    std::cerr << (replace_ ? "Replacing " : "Not replacing ") << platform::TerminalText(target)
              << (replace_ ? "\n"
                           : ": two entries have this name (pass --replace-same-name to keep the "
                             "later one)\n");
    return replace_;
}

}  // namespace varnix::cli
