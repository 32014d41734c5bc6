/*
 * Keeps up to two libsmbclient contexts, one for guests and one for a user, and decides which user
 * name and password the library gets for a share. ContextFor() makes and hands out the contexts;
 * TryUser() looks for credentials and marks the share, after which NeedsUser() reports it;
 * UserAuth() answers the library's question for each share. All this sits in one State behind one
 * mutex, and the smb::internal functions that use it don't lock, so their callers must hold
 * Lock(). The text of the last refusal has its own mutex, taken second when both are needed.
 */
#include "platform/smb_context.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/keyring.h"
#include "platform/paths.h"
#include "platform/smb.h"

namespace varnix::platform {

namespace {

std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
}

// Everything below is guarded by Mutex().
struct State {
    // Both contexts are made at their first use by ContextFor() and stay null when making one
    // failed, so that the next call tries again.
    SMBCCTX* guest = nullptr;
    SMBCCTX* user = nullptr;
    // The user context keeps a pointer to this member, so it must stay at its address as long as
    // that context lives.
    SmbCredentials userCredentials;  // those user was made with
    // Set by SetSmbCredentials(); while it has a value, the credentials file and the keyring are
    // not looked at.
    std::optional<SmbCredentials> given;
    // Asked for one share, or found in the keyring for it (by ShareKey).
    std::map<std::string, SmbCredentials> shareCredentials;
    // Shares (by ShareKey) to be reached as the user from now on; emptied together with the user
    // context.
    std::set<std::string> userShares;
    SmbPasswordAsker asker;
    std::set<std::string> asked;  // shares asked for in this run
    // By ServerKey, the time until which a server that did not answer is not tried again.
    std::map<std::string, std::chrono::steady_clock::time_point> unanswered;
};

// Why the last access was refused; guarded on its own, so that a window asking
// for it never waits for a copy that holds the library.
struct Problem {
    std::mutex mutex;
    std::string text;
    std::string share;               // "NAME/SHARE" of the share that refused
    std::set<std::string> declined;  // shares whose question was cancelled (ShareKey)
};

Problem& TheProblem() {
    static Problem problem;
    return problem;
}

// Replaces text and share together, so a message can't be paired with the share of an older
// refusal; SetProblem({}) clears both and leaves declined alone. It is often called with Mutex()
// held, so code holding problem.mutex must not wait for Mutex(), or two threads could block each
// other.
void SetProblem(std::string text, std::string share = {}) {
    Problem& problem = TheProblem();
    std::lock_guard lock(problem.mutex);
    problem.text = std::move(text);
    problem.share = std::move(share);
}

State& TheState() {
    static State state;
    return state;
}

// A value counts only when the whole text is a number within low to high; otherwise the fallback
// stands. For the port, "8445" gives 8445, while "445x" stops at the x and "70000" is above 65535,
// so both give 445. A number too big for long is clamped by strtol and then fails the range check,
// provided high is below the largest long.
int EnvNumber(const char* name, int fallback, int low, int high) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < low || value > high) return fallback;
    return static_cast<int>(value);
}

// Folds ASCII letters alone, whatever the locale; the bytes of UTF-8 names beyond ASCII stay as
// they are.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "NAME/SHARE" of smb://NAME/SHARE/rest, as written.
std::string ShareOf(const std::string& url) {
    const std::size_t start = url.find("://");
    if (start == std::string::npos) return {};
    const std::size_t host = start + 3;
    const std::size_t slash = url.find('/', host);
    if (slash == std::string::npos) return url.substr(host);
    const std::size_t end = url.find('/', slash + 1);
    return url.substr(host, end == std::string::npos ? std::string::npos : end - host);
}

// ShareOf folded: names on SMB are the same in any case.
std::string ShareKey(const std::string& url) { return Lower(ShareOf(url)); }

std::string ServerKey(const std::string& url) {
    const std::string share = ShareKey(url);
    return share.substr(0, share.find('/'));
}

// \\NAME\SHARE for a message, as the user wrote it.
std::string ShareText(const std::string& url) {
    std::string text = "\\\\" + ShareOf(url);
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

// Cuts a text that is too long to size - 1 bytes and ends it with a zero itself, because strncpy
// writes none in that case. A size of 0 or less must return first: the cast would turn it into a
// huge length.
void Copy(char* buffer, int size, const std::string& text) {
    if (size <= 0) return;
    std::strncpy(buffer, text.c_str(), static_cast<std::size_t>(size) - 1);
    buffer[size - 1] = '\0';
}

// Empty strings for both are what makes the login a guest's.
void GuestAuth(SMBCCTX*, const char*, const char*, char*, int, char* user, int userSize,
               char* password, int passwordSize) {
    Copy(user, userSize, "");
    Copy(password, passwordSize, "");
}

// Called by the library with Lock() held.
void UserAuth(SMBCCTX* context, const char* server, const char* share, char* workgroup,
              int workgroupSize, char* user, int userSize, char* password, int passwordSize) {
    // The context's own credentials are the fallback; an entry for this very share goes before
    // them. That lets one context serve shares with different users. Taking Lock() here would
    // block for good, since the caller already holds this non-recursive mutex.
    const auto* credentials = static_cast<const SmbCredentials*>(smbc_getOptionUserData(context));
    const State& state = TheState();
    const auto own = state.shareCredentials.find(
        Lower(std::string(server ? server : "") + "/" + (share ? share : "")));
    if (own != state.shareCredentials.end()) credentials = &own->second;
    // Nothing is written then, and the library goes on with what its buffers held.
    if (!credentials) return;
    // Without a domain the workgroup proposed by the library stays.
    if (!credentials->domain.empty()) Copy(workgroup, workgroupSize, credentials->domain);
    Copy(user, userSize, credentials->user);
    Copy(password, passwordSize, credentials->password);
}

// Null credentials make a guest context. A pointer that isn't null is stored, not copied, and must
// outlive the context. The options and the login callback are set before smbc_init_context().
// Returns null with errno set when the initialisation fails.
SMBCCTX* NewContext(SmbCredentials* credentials) {
    SMBCCTX* context = smbc_new_context();
    if (!context) return nullptr;
    smbc_setDebug(context, 0);
    smbc_setOptionDebugToStderr(context, 1);  // never onto a CLI's standard output
    smbc_setOptionUseKerberos(context, 0);
    smbc_setOptionFallbackAfterKerberos(context, 1);
    // A user whose password is refused must not go on as a guest unnoticed.
    smbc_setOptionNoAutoAnonymousLogin(context, credentials ? 1 : 0);
    smbc_setOptionUserData(context, credentials);
    smbc_setFunctionAuthDataWithContext(context, credentials ? UserAuth : GuestAuth);
    smbc_setPort(context, static_cast<std::uint16_t>(smb::internal::SmbPort()));
    // The library counts in milliseconds: the default of 30 seconds becomes 30000, and the largest
    // value allowed, a day, is 86400000, which still fits an int.
    smbc_setTimeout(context, SmbTimeoutSeconds() * 1000);
    if (!smbc_init_context(context)) {
        // Saved first because freeing the context may change errno; EIO stands in when the library
        // left it at 0, so that a failure isn't taken for success.
        const int error = errno ? errno : EIO;
        smbc_free_context(context, 1);
        errno = error;
        return nullptr;
    }
    return context;
}

// The 1 makes the library close the context even with files open on it, so handles from it can't
// be used afterwards. The marks in userShares go too, and each share has to pass TryUser() again.
void DropUserContext(State& state) {
    if (state.user) smbc_free_context(state.user, 1);
    state.user = nullptr;
    state.userShares.clear();
}

// The credentials to use as the user on the share of url: those asked for
// it, else those given, else the file's, else the keyring's for it.
std::optional<SmbCredentials> UserCredentials(State& state, const std::string& url,
                                              std::string& problem) {
    // Credentials of the share itself come first, so a password typed for one share wins over the
    // general ones.
    if (const auto own = state.shareCredentials.find(ShareKey(url));
        own != state.shareCredentials.end())
        return own->second;
    if (state.given) return state.given;
    const std::string path = SmbCredentialsPath();
    auto credentials = ReadSmbCredentialsFile(path, problem);
    // A file that exists but can't be used ends the search with its problem; the keyring is asked
    // only when the file is missing.
    if (credentials || !problem.empty()) return credentials;
    if (auto kept = KeyringFind(ShareKey(url))) {
        // Stored so that UserAuth() finds them under the same key and the keyring isn't asked
        // again for this share.
        state.shareCredentials[ShareKey(url)] = *kept;
        return kept;
    }
    problem = "a user name and password for it can be given in " + path +
              " (username= and password= lines, readable by its owner alone)";
    return std::nullopt;
}

}  // namespace

bool IsSmbPath(std::string_view local) {
    return local.size() > 6 && local.substr(0, 6) == "smb://";
}

bool SmbChosen() {
    std::string root = NetworkRoot();
    while (root.size() > 6 && root.back() == '/') root.pop_back();
    return Lower(root) == "smb://";
}

std::string SmbCredentialsPath() { return ConfigFolder() + "smb-credentials"; }

std::optional<SmbCredentials> ReadSmbCredentialsFile(const std::string& path,
                                                     std::string& problem) {
    problem.clear();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) problem = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = path + " is not a file";
        return std::nullopt;
    }
    // The mask 077 covers all rights of group and others: 0640 leaves 040 and is refused, 0600
    // leaves 0.
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        problem = "the credentials file " + path +
                  " is not used: others may read it (it must belong to you, mode 0600 or 0400)";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    SmbCredentials credentials;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.erase(0, 1);
        // Split at the first "=", and the value is not trimmed, so a password may hold "=" and
        // blanks at either end.
        const std::string value = line.substr(equals + 1);
        key = Lower(key);
        if (key == "username" || key == "user")
            credentials.user = value;
        else if (key == "password" || key == "pass")
            credentials.password = value;
        else if (key == "domain")
            credentials.domain = value;
    }
    if (credentials.user.empty()) {
        problem = "the credentials file " + path + " names no user (a username= line)";
        return std::nullopt;
    }
    // "user@domain" and "domain\user" name the domain too, as the mount tools take them.
    if (credentials.domain.empty()) {
        if (const std::size_t slash = credentials.user.find_first_of("\\/");
            slash != std::string::npos) {
            credentials.domain = credentials.user.substr(0, slash);
            credentials.user.erase(0, slash + 1);
        }
    }
    return credentials;
}

// Passwords of single shares are forgotten too, as they would otherwise win over the new ones. The
// user context was made with the old credentials and is closed; ContextFor() makes another when
// needed. nullopt returns to the file and the keyring.
void SetSmbCredentials(std::optional<SmbCredentials> credentials) {
    auto lock = smb::internal::Lock();
    State& state = TheState();
    state.given = std::move(credentials);
    state.shareCredentials.clear();
    DropUserContext(state);
    SetProblem({});
}

void SetSmbShareCredentials(const std::string& share, SmbCredentials credentials) {
    auto lock = smb::internal::Lock();
    State& state = TheState();
    // The library asks for them at its next connection to the share; a
    // context left in place keeps the files open on it usable.
    state.shareCredentials[Lower(share)] = std::move(credentials);
    SetProblem({});
}

void SetSmbPasswordAsker(SmbPasswordAsker asker) {
    auto lock = smb::internal::Lock();
    TheState().asker = std::move(asker);
}

bool SmbPasswordDeclined(const std::string& share) {
    Problem& problem = TheProblem();
    std::lock_guard lock(problem.mutex);
    return problem.declined.count(Lower(share)) > 0;
}

std::string SmbAccessProblemShare() {
    Problem& problem = TheProblem();
    std::lock_guard lock(problem.mutex);
    return problem.share;
}

std::string SmbAccessProblem() {
    Problem& problem = TheProblem();
    std::lock_guard lock(problem.mutex);
    return problem.text;
}

int SmbTimeoutSeconds() { return EnvNumber("VARNIX_SMB_TIMEOUT", 30, 1, 24 * 3600); }

std::string SmbUrl(std::string_view local) {
    std::string url;
    url.reserve(local.size() + 8);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < local.size(); ++i) {
        // Unsigned, since bytes of UTF-8 names from 0x80 up could be negative as char and would
        // then pass for control characters below 0x20.
        const auto c = static_cast<unsigned char>(local[i]);
        // The library takes "%xx" as an escape and what follows the last "?" as options.
        if (i >= 6 && (c == '%' || c == '?' || c < 0x20)) {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        } else {
            url += static_cast<char>(c);
        }
    }
    return url;
}

namespace smb::internal {

int SmbPort() { return EnvNumber("VARNIX_SMB_PORT", 445, 1, 65535); }

std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(Mutex()); }

// Returns a context that State owns, so the caller must not free it; null comes with errno set, to
// EACCES when no credentials were found. An existing user context is returned for any share,
// without looking for credentials: that search is TryUser()'s.
SMBCCTX* ContextFor(const std::string& url, bool asUser) {
    State& state = TheState();
    if (!asUser) {
        if (!state.guest) state.guest = NewContext(nullptr);
        return state.guest;
    }
    if (!state.user) {
        std::string problem;
        const auto credentials = UserCredentials(state, url, problem);
        if (!credentials) {
            SetProblem(ShareText(url) + " refused access to a guest; " + problem, ShareOf(url));
            errno = EACCES;
            return nullptr;
        }
        // Those of one share are found by the library's question for that share.
        state.userCredentials = state.given.value_or(*credentials);
        state.user = NewContext(&state.userCredentials);
    }
    return state.user;
}

bool NeedsUser(const std::string& url) { return TheState().userShares.count(ShareKey(url)) > 0; }

// The search may also load the share's keyring entry into State, where UserAuth() finds it even if
// the user context already exists. On failure the share stays unmarked and the reason is kept for
// a message.
bool TryUser(const std::string& url, bool writeRefused) {
    State& state = TheState();
    std::string problem;
    if (!UserCredentials(state, url, problem)) {
        SetProblem(ShareText(url) +
                       (writeRefused ? " does not allow a guest to write there; "
                                     : " refused access to a guest; ") +
                       problem,
                   ShareOf(url));
        return false;
    }
    state.userShares.insert(ShareKey(url));
    return true;
}

void AccessGranted() { SetProblem({}); }

// Names the user in the order UserAuth() chose one: the share's own, else the context's. A refused
// write keeps the share's entry, since the login itself worked; a refused login drops it.
void UserRefused(const std::string& url, bool writeRefused) {
    State& state = TheState();
    std::string user = "the user " + state.userCredentials.user +
                       (state.given ? std::string() : " of " + SmbCredentialsPath());
    if (const auto own = state.shareCredentials.find(ShareKey(url));
        own != state.shareCredentials.end()) {
        // The name is copied before the erase below, which ends the iterator's life.
        user = "the user " + own->second.user;
        // Refused: the next try takes what is given anew.
        if (!writeRefused) state.shareCredentials.erase(own);
    }
    if (writeRefused)
        SetProblem(ShareText(url) + " does not allow " + user + " to write there", ShareOf(url));
    else
        SetProblem(ShareText(url) + " refused access to " + user + " (a wrong password?)",
                   ShareOf(url));
}

// Gives the question once per share and run, and an empty function when there is no asker or the
// share was already asked for. Without an asker the share isn't marked, so one set later can still
// ask. The returned function holds copies and touches no State, so it can run after Mutex() is
// released while the user takes time to answer.
std::function<std::optional<SmbCredentials>()> TakeQuestion(const std::string& url) {
    State& state = TheState();
    if (!state.asker || !state.asked.insert(ShareKey(url)).second) return {};
    std::string problem;
    {
        Problem& last = TheProblem();
        std::lock_guard lock(last.mutex);
        problem = last.text;
    }
    return [asker = state.asker, share = ShareOf(url), problem] {
        auto answer = asker(share, problem);
        if (!answer) {
            Problem& last = TheProblem();
            std::lock_guard lock(last.mutex);
            last.declined.insert(Lower(share));
        }
        return answer;
    };
}

// Marks the share as well, so that NeedsUser() is true at the next access. The caller holds the
// lock here, unlike with SetSmbShareCredentials(), which takes it itself.
void KeepShareCredentials(const std::string& url, SmbCredentials credentials) {
    State& state = TheState();
    state.shareCredentials[ShareKey(url)] = std::move(credentials);
    state.userShares.insert(ShareKey(url));
    SetProblem({});
}

void WriteRefused(const std::string& url) {
    // No share is passed, so SmbAccessProblemShare() is empty for this refusal.
    SetProblem(ShareText(url) + " does not allow writing (a read-only share)");
}

std::string ShareUrl(const std::string& url) {
    const std::size_t start = url.find("://");
    return start == std::string::npos ? std::string() : url.substr(0, start + 3) + ShareOf(url);
}

// Returns an error number and leaves errno alone. With the default timeout, a server marked at
// second 100 gives ETIMEDOUT until second 130; the first call after that removes the mark and lets
// the server be tried.
int Unanswered(const std::string& url) {
    State& state = TheState();
    const auto found = state.unanswered.find(ServerKey(url));
    if (found == state.unanswered.end()) return 0;
    if (std::chrono::steady_clock::now() < found->second) return ETIMEDOUT;
    state.unanswered.erase(found);
    return 0;
}

void MarkUnanswered(const std::string& url) {
    // A steady clock, so that setting the computer's time neither lengthens nor shortens the wait.
    TheState().unanswered[ServerKey(url)] =
        std::chrono::steady_clock::now() + std::chrono::seconds(SmbTimeoutSeconds());
}

}  // namespace smb::internal

}  // namespace varnix::platform
