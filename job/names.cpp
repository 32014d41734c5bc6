#include "job/names.h"

namespace varnix {

bool IsSafeShareName(std::string_view name) {
    if (name.empty()) return false;
    if (name.find_first_not_of(". ") == std::string_view::npos) return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
        if (std::string_view("/\\<>:\"|?*").find(c) != std::string_view::npos) return false;
    }
    return true;
}

std::string UnsafeNameMessage(std::string_view what, std::string_view name) {
    // Control characters would garble the message box; show them as '?'.
    std::string shown;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        shown += u < 0x20 || u == 0x7F ? '?' : c;
    }
    std::string text = "The ";
    text.append(what);
    text += name.empty() ? std::string(" is empty, so it") : " \"" + shown + "\"";
    text +=
        " cannot be used as a file name in the share. A name must not be empty, end with a "
        "period or blank, or contain \\ / : * ? \" < > | or control characters.";
    return text;
}

std::optional<std::string> UnsafeJobNamesMessage(const JobDescription& job) {
    const std::string client = GetField(job.ClientID);
    if (!IsSafeShareName(client)) return UnsafeNameMessage("client name", client);
    const std::string jobName = GetField(job.JobID);
    if (!IsSafeShareName(jobName)) return UnsafeNameMessage("job name", jobName);
    return std::nullopt;
}

}  // namespace varnix
