#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnix::cli {

inline constexpr int kExitTimeout = 124;

// Waits until each job has ended on server, printing each end as it comes:
// kExitOk when all completed, kExitFailure when one failed, was aborted or is
// no longer listed (or the status file is too big), kExitTimeout when the time
// ran out first.
[[nodiscard]] int WaitForJobs(const std::string& server, const std::vector<std::string>& ids,
                              std::optional<int> timeoutSeconds);

}  // namespace varnix::cli
