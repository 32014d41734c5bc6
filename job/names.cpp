/*
 * Decides whether server, share folder, client and job names can serve as path steps inside the
 * server's share, and words the refusal when they cannot. CheckShareName holds the rules for one
 * name; IsSafeShareName reduces its answer to yes or no, and the server, folder and job checks are
 * built on that. UnsafeJobPlaceMessage covers a whole job: server and share folder first, then
 * client name and job name, stopping at the first refusal. No state is kept between calls.
 */
#include "job/names.h"

#include <utility>

#include "platform/text.h"

namespace varnix {

namespace {

// The cast matters where char is signed: a byte such as 0xE9 would be negative there, fall below
// 0x20 and pass for a control character.
bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

}  // namespace

ShareNameCheck CheckShareName(std::string_view name) {
    if (name.empty()) return {ShareNameRule::Empty};
    // Has to come before the test of the last character, which "." and ".." would meet too, so
    // that they are reported under their own rule.
    if (name.find_first_not_of(". ") == std::string_view::npos)
        return {ShareNameRule::DotsAndBlanksOnly};
    if (name.back() == '.' || name.back() == ' ') return {ShareNameRule::EndsWithDotOrBlank};
    if (name.front() == ' ') return {ShareNameRule::BeginsWithBlank};
    for (char c : name) {
        // Asked before IsForbiddenInShareName, which is true for control characters as well and
        // would report them under the other rule.
        if (IsControl(c)) return {ShareNameRule::ControlCharacter, c};
        if (IsForbiddenInShareName(c)) return {ShareNameRule::ForbiddenCharacter, c};
    }
    return {};
}

bool IsForbiddenInShareName(char c) {
    return IsControl(c) || std::string_view("/\\<>:\"|?*]").find(c) != std::string_view::npos;
}

bool IsStatusSectionName(std::string_view key) {
    for (std::string_view section : {"System", "JobList", "CompletedJobs"})
        if (platform::EqualNoCase(key, section)) return true;
    return false;
}

bool IsSafeShareName(std::string_view name) {
    return CheckShareName(name).broken == ShareNameRule::Met;
}

namespace {

// Control characters would garble the message box; show them as '?'.
std::string Shown(std::string_view name) {
    std::string shown;
    for (char c : name) shown += IsControl(c) ? '?' : c;
    return shown;
}

}  // namespace

std::string UnsafeNameMessage(std::string_view what, std::string_view name) {
    const std::string shown = Shown(name);
    std::string text = "The ";
    text.append(what);
    // An empty name is not quoted; the text becomes "The job name is empty, so it cannot be used
    // as a file name in the share."
    text += name.empty() ? std::string(" is empty, so it") : " \"" + shown + "\"";
    text +=
        " cannot be used as a file name in the share. A name must not be empty, begin with a "
        "blank, end with a period or blank, or contain \\ / : * ? \" < > | ] or control "
        "characters.";
    return text;
}

bool ReadsBackFromShare(std::string_view codePageName) {
    // Makes the round trip of a name, to UTF-8 and back. The way back may give no text at all,
    // which counts as a changed name.
    const auto back = platform::ToCodePage(platform::ToUtf8(codePageName));
    return back && *back == codePageName;
}

std::optional<std::string> UnsafeJobNamesMessage(const JobDescription& job) {
    const std::pair<const char*, std::string> names[] = {{"client name", GetField(job.ClientID)},
                                                         {"job name", GetField(job.JobID)}};
    for (const auto& [what, name] : names) {
        // The name rules come first, so the code page message is given only for a name that
        // already meets them.
        if (!IsSafeShareName(name)) return UnsafeNameMessage(what, name);
        if (!ReadsBackFromShare(name)) {
            return "The " + std::string(what) + " \"" + Shown(name) +
                   "\" cannot be used as a file name in the share: the server would list it as "
                   "another name, since the code page (" +
                   platform::kCodePageName +
                   ") has no character for one of its bytes or reads them as other characters. "
                   "Rename it.";
        }
    }
    return std::nullopt;
}

std::string NoServerMessage(std::string_view howToChoose) {
    return "No server is chosen. " + std::string(howToChoose);
}

std::optional<std::string> ServerFromUserText(std::string_view given) {
    std::string_view name = given;
    // Takes off two backslashes at most: \\SRV, \SRV and SRV all end as \\SRV, while a third
    // backslash stays in the name and is refused below.
    for (int i = 0; i < 2 && !name.empty() && name.front() == '\\'; ++i) name.remove_prefix(1);
    std::string server = "\\\\" + std::string(name);
    // With >= one character of the field stays free for the closing NUL. The two backslashes count
    // towards the 31, which leaves 29 for the name itself.
    if (!IsSafeShareName(name) || server.size() >= sizeof(JobDescription::Server))
        return std::nullopt;
    return server;
}

std::string NotServerNameMessage(std::string_view given) {
    return "\"" + Shown(given) + "\" is not a server name (\\\\NAME, at most 31 characters)";
}

bool IsSafeShareRoot(std::string_view server, std::string_view shareFolder) {
    if (server.size() < 3 || server.substr(0, 2) != "\\\\") return false;
    if (!IsSafeShareName(server.substr(2))) return false;
    // The size test also refuses a lone "\", which is its own first and last character and would
    // make the length passed to substr below wrap around.
    if (shareFolder.size() < 2 || shareFolder.front() != '\\' || shareFolder.back() != '\\')
        return false;
    // "\SHARE\" or deeper: every step must be one plain name, so none climbs out.
    std::string_view rest = shareFolder.substr(1, shareFolder.size() - 2);
    // "\JOBS\NEW\" arrives here as "JOBS\NEW": JOBS is checked and cut off, then NEW, where no
    // backslash is found and the walk ends. A doubled backslash gives an empty step, which is
    // refused.
    for (;;) {
        const std::size_t end = rest.find('\\');
        if (!IsSafeShareName(rest.substr(0, end))) return false;
        if (end == std::string_view::npos) return true;
        rest.remove_prefix(end + 1);
    }
}

std::optional<std::string> UnsafeShareRootMessage(std::string_view server,
                                                  std::string_view shareFolder,
                                                  std::string_view howToChooseServer) {
    // "Unknown" is what the settings hold until a server has been chosen.
    if (server.empty() || server == "Unknown") return NoServerMessage(howToChooseServer);
    if (IsSafeShareRoot(server, shareFolder)) return std::nullopt;
    // IsSafeShareRoot does not say which half it refused. Asking about the server again settles
    // that: if the server passes, the share folder is to blame.
    if (server.size() < 3 || server.substr(0, 2) != "\\\\" || !IsSafeShareName(server.substr(2)))
        return UnsafeNameMessage("server name", server);
    std::string text = "The share folder \"" + Shown(shareFolder);
    text += "\" leads outside the server's share. It must be a folder of the share, such as ";
    text += kShareFolder;
    text += ".";
    return text;
}

std::optional<std::string> UnsafeJobPlaceMessage(const JobDescription& job,
                                                 std::string_view howToChooseServer) {
    if (auto unsafe = UnsafeShareRootMessage(GetField(job.Server), GetField(job.ShareFolder),
                                             howToChooseServer))
        return unsafe;
    return UnsafeJobNamesMessage(job);
}

}  // namespace varnix
