#pragma once

#include "platform/files.h"

namespace varnix::cli {

// A progress bar on standard error while the job's data is copied (only on a
// terminal); questions about replacing a file are answered with replace.
class ProgressBar : public platform::CopyObserver {
  public:
    explicit ProgressBar(bool replace);
    ~ProgressBar() override;
    bool Progress(const platform::CopyProgress& progress) override;
    bool ConfirmReplace(const std::string& target) override;

  private:
    bool replace_;
    bool terminal_;
    bool drawn_ = false;
};

}  // namespace varnix::cli
