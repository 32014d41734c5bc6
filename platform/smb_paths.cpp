/*
 * Tells whether paths and the network root mean SMB, reads the credentials file and reports this
 * thread's last refusal, all without the client library. ReadSmbCredentialsFile() opens the file,
 * judges its type, owner and mode on the open descriptor, reads it into a Secret and passes the
 * text to ParseSmbCredentials(). The three SmbAccessProblem functions read what
 * share::ThreadRefusal() holds for the calling thread.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fd.h"
#include "platform/paths.h"
#include "platform/smb.h"
#include "platform/text.h"
#include "share/share.h"

namespace varnix::platform {

bool IsSmbPath(std::string_view local) {
    return local.size() > 6 && local.substr(0, 6) == "smb://";
}

bool SmbChosen() {
    std::string root = NetworkRoot();
    while (root.size() > 6 && root.back() == '/') root.pop_back();
    return EqualNoCase(root, "smb://");
}

std::string SmbCredentialsPath() { return ConfigFolder() + "smb-credentials"; }

// Lines without "=" and unknown keys are skipped, and of a repeated key the last one counts. A
// file without a password is accepted; one without a user is not.
std::optional<SmbCredentials> ParseSmbCredentials(std::string_view content, const std::string& path,
                                                  std::string& problem) {
    problem.clear();
    const auto trim = [](std::string_view text) {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        return text;
    };
    SmbCredentials credentials;
    // Looked at in place: a line of the file is never copied, the password
    // only into its Secret.
    while (!content.empty()) {
        // A last line without a newline ends at the end of the content: find() gives npos, and
        // min() turns that into the size. The second min() keeps remove_prefix() within the view,
        // so the loop ends.
        const std::size_t end = std::min(content.find('\n'), content.size());
        std::string_view line = content.substr(0, end);
        content.remove_prefix(std::min(end + 1, content.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, equals));
        // Only the key is trimmed. "password = a=b" gives the password " a=b", with its blank and
        // second "=".
        const std::string_view value = line.substr(equals + 1);
        if (EqualNoCase(key, "username") || EqualNoCase(key, "user"))
            credentials.user = std::string(value);
        else if (EqualNoCase(key, "password") || EqualNoCase(key, "pass"))
            credentials.password.Assign(value);
        else if (EqualNoCase(key, "domain"))
            credentials.domain = std::string(value);
    }
    // "user@domain" and "domain\user" name the domain too, as the mount tools take them.
    if (credentials.domain.empty()) {
        // "CORP\ann" becomes domain CORP and user ann. A name with "@" stays whole, and a domain=
        // line leaves the user name unsplit.
        if (const std::size_t slash = credentials.user.find_first_of("\\/");
            slash != std::string::npos) {
            credentials.domain = credentials.user.substr(0, slash);
            credentials.user.erase(0, slash + 1);
        }
    }
    // Checked after the split, so that "CORP\", which leaves no user, is refused too.
    if (credentials.user.empty()) {
        problem = "the credentials file " + path + " names no user (a username= line)";
        return std::nullopt;
    }
    return credentials;
}

std::optional<SmbCredentials> ReadSmbCredentialsFile(const std::string& path,
                                                     std::string& problem) {
    problem.clear();
    // Opened before it is looked at, so that what is judged is what is read;
    // never waiting on a pipe put in its place.
    internal::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        // A missing file is no problem to report: nullopt with an empty problem lets the caller
        // look elsewhere.
        if (errno != ENOENT) problem = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = path + " is not a file";
        return std::nullopt;
    }
    // Any right of group or others refuses the file: 0640 & 077 is 040, while 0600 and 0400 give
    // 0.
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        problem = "the credentials file " + path +
                  " is not used: others may read it (it must belong to you, mode 0600 or 0400)";
        return std::nullopt;
    }
    constexpr std::size_t kMostRead = 64 * 1024;  // a few lines; anything far bigger is not one
    Secret content;
    // A plain array that holds parts of the password, so each way out of the loop wipes it.
    char block[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Kept before the wipe, which might change errno.
            const int error = errno;
            WipeMemory(block, sizeof block);
            problem = "cannot read " + path + ": " + std::strerror(error);
            return std::nullopt;
        }
        if (n == 0) break;
        content.Append(std::string_view(block, static_cast<std::size_t>(n)));
        // Checked after each block, so content never exceeds the limit by more than one block of
        // 4096 bytes. A file of exactly 65536 bytes still passes.
        if (content.size() > kMostRead) {
            WipeMemory(block, sizeof block);
            problem = "the credentials file " + path + " is not used: it is larger than " +
                      std::to_string(kMostRead / 1024) + " KiB";
            return std::nullopt;
        }
    }
    WipeMemory(block, sizeof block);
    return ParseSmbCredentials(content.view(), path, problem);
}

bool SmbAccessProblemAsksPassword() {
    const share::Refusal& why = share::ThreadRefusal();
    // The text is tested first: without one there is no refusal to overcome, whatever the password
    // flag says.
    return !why.text.empty() && why.password;
}

std::string SmbAccessProblemShare() { return share::ThreadRefusal().share; }

std::string SmbAccessProblem() { return share::ThreadRefusal().text; }

}  // namespace varnix::platform
