#include "share/smb/smb_context.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "platform/fd.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "share/smb/keyring.h"
#include "share/smb/smb.h"

namespace varnix::platform {

namespace {

// Guards State; never held during a call into the library that reaches a server.
std::mutex& StateMutex() {
    static std::mutex mutex;
    return mutex;
}

// Everything below is guarded by StateMutex().
struct State {
    // Those of the last user context made, shared by every slot's user context
    // of this generation: one copy of the password, however many connections.
    std::shared_ptr<const SmbCredentials> userCredentials;
    std::string userName;         // of the last user context made, for a message
    unsigned userGeneration = 0;  // a user context of an older one is dropped
    std::optional<SmbCredentials> given;
    // Asked for one share, or found in the keyring for it (by ShareKey).
    std::map<std::string, SmbCredentials> shareCredentials;
    std::set<std::string> userShares;
    SmbPasswordAsker asker;
    std::set<std::string> asked;  // shares asked for in this run
    std::map<std::string, std::chrono::steady_clock::time_point> unanswered;
};

// Shares whose question was cancelled in this run (ShareKey); guarded on its
// own, so that a window asking never waits for a copy that holds the library.
struct Declined {
    std::mutex mutex;
    std::set<std::string> shares;
};

Declined& TheDeclined() {
    static Declined declined;
    return declined;
}

// Why the access this thread is making was refused: it goes out with the
// call's result (smb::internal::TakeRefusal).
thread_local share::Refusal tRefusal;

void SetProblem(std::string text, std::string share = {}, bool password = true) {
    tRefusal = {std::move(text), std::move(share), password};
}

State& TheState() {
    static State state;
    return state;
}

int EnvNumber(const char* name, int fallback, int low, int high) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < low || value > high) return fallback;
    return static_cast<int>(value);
}

// "NAME/SHARE" of smb://NAME[:PORT]/SHARE/rest, as written.
std::string ShareOf(const std::string& url) {
    const std::size_t start = url.find("://");
    if (start == std::string::npos) return {};
    const std::size_t host = start + 3;
    const std::size_t slash = url.find('/', host);
    std::string share = slash == std::string::npos ? url.substr(host) : [&] {
        const std::size_t end = url.find('/', slash + 1);
        return url.substr(host, end == std::string::npos ? std::string::npos : end - host);
    }();
    // The port a machine announced is no part of its name.
    const std::size_t name = share.find('/');
    const std::size_t colon = share.rfind(':', name);
    if (colon != std::string::npos && colon < name) share.erase(colon, name - colon);
    return share;
}

// ShareOf folded: names on SMB are the same in any case.
std::string ShareKey(const std::string& url) { return AsciiLower(ShareOf(url)); }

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

void Copy(char* buffer, int size, std::string_view text) {
    if (size <= 0) return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    std::memset(buffer + n, 0, static_cast<std::size_t>(size) - n);
}

void GuestAuth(SMBCCTX*, const char*, const char*, char*, int, char* user, int userSize,
               char* password, int passwordSize) {
    Copy(user, userSize, "");
    Copy(password, passwordSize, "");
}

// Called by the library within a call on the thread that leased context.
void UserAuth(SMBCCTX* context, const char* server, const char* share, char* workgroup,
              int workgroupSize, char* user, int userSize, char* password, int passwordSize) {
    const auto* credentials = static_cast<const SmbCredentials*>(smbc_getOptionUserData(context));
    std::lock_guard lock(StateMutex());
    const State& state = TheState();
    const auto own = state.shareCredentials.find(
        AsciiLower(std::string(server ? server : "") + "/" + (share ? share : "")));
    if (own != state.shareCredentials.end()) credentials = &own->second;
    if (!credentials) return;
    if (!credentials->domain.empty()) Copy(workgroup, workgroupSize, credentials->domain);
    Copy(user, userSize, credentials->user);
    Copy(password, passwordSize, credentials->password.view());
}

// The library's hooks for threads, as the pthread set it declares but does
// not always export (smbc_thread_posix) would give: without them its
// temporary allocations share one stack among all threads.
struct ThreadFunctions {
    int (*createMutex)(const char*, void**, const char*);
    void (*destroyMutex)(void*, const char*);
    int (*lockMutex)(void*, int, const char*);
    int (*createTls)(const char*, void**, const char*);
    void (*destroyTls)(void**, const char*);
    int (*setTls)(void*, const void*, const char*);
    void* (*getTls)(void*, const char*);
};

constexpr int kThreadLock = 1, kThreadUnlock = 2;

// A thread's stack of temporary allocations, as the library lays it out
// (lib/util/talloc_stack.c): made at the thread's first call and never freed
// by the library, so every thread that ever called it would lose one.
struct TallocStackframe {
    int stackSize;  // frames open
    int arraySize;
    void** stack;  // a talloc array
};

// Frees the stack of a thread that ends; one with frames still open is left.
void FreeStackframe(void* value) {
    auto* frame = static_cast<TallocStackframe*>(value);
    if (!frame || frame->stackSize != 0) return;
    using Free = int (*)(void*, const char*);
    static const auto talloc_free = reinterpret_cast<Free>(::dlsym(RTLD_DEFAULT, "_talloc_free"));
    if (!talloc_free) return;
    if (frame->stack) talloc_free(frame->stack, __FILE__);
    std::free(frame);
}

// A key the library made before it had the hooks (its stack of temporary
// allocations is set up as it loads, and that is its one key) is an empty
// pointer: such a key is taken as this one, kept for each thread.
struct EarlyKeyValue {
    void* value = nullptr;
    ~EarlyKeyValue() {
        FreeStackframe(value);
        value = nullptr;  // a call after this (at exit) starts a new stack
    }
};
thread_local EarlyKeyValue tEarlyKey;

const ThreadFunctions kPthreadFunctions = {
    [](const char*, void** lock, const char*) {
        auto* mutex = new pthread_mutex_t;
        if (pthread_mutex_init(mutex, nullptr) != 0) {
            delete mutex;
            return -1;
        }
        *lock = mutex;
        return 0;
    },
    [](void* lock, const char*) {
        pthread_mutex_destroy(static_cast<pthread_mutex_t*>(lock));
        delete static_cast<pthread_mutex_t*>(lock);
    },
    [](void* lock, int type, const char*) {
        auto* mutex = static_cast<pthread_mutex_t*>(lock);
        if (type == kThreadLock) return pthread_mutex_lock(mutex);
        if (type == kThreadUnlock) return pthread_mutex_unlock(mutex);
        return -1;
    },
    [](const char* name, void** key, const char*) {
        auto* own = new pthread_key_t;
        const bool stack = name && std::strcmp(name, "talloc_stackframe") == 0;
        if (pthread_key_create(own, stack ? FreeStackframe : nullptr) != 0) {
            delete own;
            return -1;
        }
        *key = own;
        return 0;
    },
    [](void** key, const char*) {
        if (!*key) return;
        pthread_key_delete(*static_cast<pthread_key_t*>(*key));
        delete static_cast<pthread_key_t*>(*key);
        *key = nullptr;
    },
    [](void* key, const void* value, const char*) {
        if (!key) {
            tEarlyKey.value = const_cast<void*>(value);
            return 0;
        }
        return pthread_setspecific(*static_cast<pthread_key_t*>(key), value);
    },
    [](void* key, const char*) {
        return key ? pthread_getspecific(*static_cast<pthread_key_t*>(key)) : tEarlyKey.value;
    },
};

// Whether the library took the hooks; given before its first use, or never.
// $VARNIX_SMB_PARALLEL=1 keeps to one call at a time without them.
bool ThreadsReady() {
    static const bool ready = [] {
        if (SmbFilesInFlight() <= 1) return false;
        using Set = int (*)(const ThreadFunctions*);
        const auto set = reinterpret_cast<Set>(::dlsym(RTLD_DEFAULT, "smb_thread_set_functions"));
        return set && set(&kPthreadFunctions) == 0;
    }();
    return ready;
}

std::mutex& OneCallMutex() {
    static std::mutex mutex;
    return mutex;
}

// Contexts are made and freed one at a time, whatever the leases do.
std::mutex& CreationMutex() {
    static std::mutex mutex;
    return mutex;
}

SMBCCTX* NewContext(const SmbCredentials* credentials) {
    ThreadsReady();
    std::lock_guard creation(CreationMutex());
    auto call = smb::internal::CallLock();
    SMBCCTX* context = smbc_new_context();
    if (!context) return nullptr;
    smbc_setDebug(context, 0);
    smbc_setOptionDebugToStderr(context, 1);  // never onto a CLI's standard output
    smbc_setOptionUseKerberos(context, 0);
    smbc_setOptionFallbackAfterKerberos(context, 1);
    // A user whose password is refused must not go on as a guest unnoticed.
    smbc_setOptionNoAutoAnonymousLogin(context, credentials ? 1 : 0);
    smbc_setOptionUserData(context, const_cast<SmbCredentials*>(credentials));
    smbc_setFunctionAuthDataWithContext(context, credentials ? UserAuth : GuestAuth);
    smbc_setPort(context, static_cast<std::uint16_t>(smb::internal::SmbPort()));
    smbc_setTimeout(context, SmbTimeoutSeconds() * 1000);
    if (!smbc_init_context(context)) {
        const int error = errno ? errno : EIO;
        smbc_free_context(context, 1);
        errno = error;
        return nullptr;
    }
    return context;
}

void FreeContext(SMBCCTX*& context) {
    if (!context) return;
    std::lock_guard creation(CreationMutex());
    auto call = smb::internal::CallLock();
    smbc_free_context(context, 1);
    context = nullptr;
}

bool SameCredentials(const SmbCredentials& a, const SmbCredentials& b) {
    return a.user == b.user && a.password.view() == b.password.view() && a.domain == b.domain;
}

// The user contexts of every slot are made anew at their next lease.
void DropUserContext(State& state) {
    ++state.userGeneration;
    state.userCredentials.reset();
    state.userShares.clear();
}

// The credentials to use as the user on the share of url: those asked for
// it, else those given, else the file's, else the keyring's for it.
std::optional<SmbCredentials> UserCredentials(State& state, const std::string& url,
                                              std::string& problem) {
    if (const auto own = state.shareCredentials.find(ShareKey(url));
        own != state.shareCredentials.end())
        return own->second;
    if (state.given) return state.given;
    const std::string path = SmbCredentialsPath();
    auto credentials = ReadSmbCredentialsFile(path, problem);
    if (credentials || !problem.empty()) return credentials;
    if (auto kept = KeyringFind(ShareKey(url))) {
        state.shareCredentials[ShareKey(url)] = *kept;
        return kept;
    }
    problem = "a user name and password for it can be given in " + path +
              " (username= and password= lines, readable by its owner alone)";
    return std::nullopt;
}

}  // namespace

void SetSmbCredentials(std::optional<SmbCredentials> credentials) {
    std::lock_guard lock(StateMutex());
    State& state = TheState();
    state.given = std::move(credentials);
    state.shareCredentials.clear();
    DropUserContext(state);
    share::SetThreadRefusal({});
}

void SetSmbShareCredentials(const std::string& share, SmbCredentials credentials) {
    std::lock_guard lock(StateMutex());
    State& state = TheState();
    // The library asks for them at its next connection to the share; a
    // context left in place keeps the files open on it usable.
    state.shareCredentials[AsciiLower(share)] = std::move(credentials);
    share::SetThreadRefusal({});
}

void SetSmbPasswordAsker(SmbPasswordAsker asker) {
    std::lock_guard lock(StateMutex());
    TheState().asker = std::move(asker);
}

bool SmbPasswordDeclined(const std::string& share) {
    Declined& declined = TheDeclined();
    std::lock_guard lock(declined.mutex);
    return declined.shares.count(AsciiLower(share)) > 0;
}

int SmbTimeoutSeconds() { return EnvNumber("VARNIX_SMB_TIMEOUT", 30, 1, 24 * 3600); }

int SmbFilesInFlight() { return EnvNumber("VARNIX_SMB_PARALLEL", 8, 1, 64); }

std::string SmbUrl(std::string_view local) {
    std::string url;
    url.reserve(local.size() + 8);
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::size_t hostEnd = std::min(local.find('/', 6), local.size());
    for (std::size_t i = 0; i < local.size(); ++i) {
        if (i == hostEnd && i > 6) {
            // The context's port serves every other machine.
            const std::string host(local.substr(6, hostEnd - 6));
            const int port = SmbPortOf(host);
            if (host.find(':') == std::string::npos && port != smb::internal::SmbPort())
                url += ":" + std::to_string(port);
        }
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

// A set of contexts leased to one thread at a time.
struct Slot {
    bool busy = false;
    SMBCCTX* guest = nullptr;
    SMBCCTX* user = nullptr;
    // Those user was made with; the library keeps a pointer.
    std::shared_ptr<const SmbCredentials> userCredentials;
    unsigned userGeneration = 0;
};

namespace {

struct Pool {
    std::mutex mutex;
    std::vector<std::unique_ptr<Slot>> slots;  // never freed: the library may hold them
};

Pool& ThePool() {
    static Pool* pool = new Pool;  // outlives every thread's last lease
    return *pool;
}

}  // namespace

Lease::Lease() {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    for (const auto& slot : pool.slots)
        if (!slot->busy) {
            slot_ = slot.get();
            slot_->busy = true;
            return;
        }
    slot_ = pool.slots.emplace_back(std::make_unique<Slot>()).get();
    slot_->busy = true;
}

Lease::~Lease() {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    slot_->busy = false;
}

std::unique_lock<std::mutex> CallLock() {
    if (CallsRunAtOnce()) return {};
    return std::unique_lock<std::mutex>(OneCallMutex());
}

bool CallsRunAtOnce() { return ThreadsReady(); }

SMBCCTX* Lease::ContextFor(const std::string& url, bool asUser) {
    if (!asUser) {
        if (!slot_->guest) slot_->guest = NewContext(nullptr);
        return slot_->guest;
    }
    std::unique_lock lock(StateMutex());
    State& state = TheState();
    if (slot_->user && slot_->userGeneration != state.userGeneration) {
        lock.unlock();
        FreeContext(slot_->user);
        slot_->userCredentials.reset();
        lock.lock();
    }
    if (!slot_->user) {
        std::string problem;
        const auto credentials = UserCredentials(state, url, problem);
        if (!credentials) {
            SetProblem(ShareText(url) + " refused access to a guest; " + problem, ShareOf(url));
            errno = EACCES;
            return nullptr;
        }
        // Those of one share are found by the library's question for that share.
        const SmbCredentials& chosen = state.given ? *state.given : *credentials;
        if (!state.userCredentials || !SameCredentials(*state.userCredentials, chosen))
            state.userCredentials = std::make_shared<const SmbCredentials>(chosen);
        slot_->userCredentials = state.userCredentials;
        state.userName = chosen.user;
        slot_->userGeneration = state.userGeneration;
        lock.unlock();
        slot_->user = NewContext(slot_->userCredentials.get());
    }
    return slot_->user;
}

bool NeedsUser(const std::string& url) {
    std::lock_guard lock(StateMutex());
    return TheState().userShares.count(ShareKey(url)) > 0;
}

bool TryUser(const std::string& url, bool writeRefused) {
    std::lock_guard lock(StateMutex());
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

share::Refusal TakeRefusal() { return std::exchange(tRefusal, {}); }

void UserRefused(const std::string& url, bool writeRefused) {
    std::lock_guard lock(StateMutex());
    State& state = TheState();
    std::string user = "the user " + state.userName +
                       (state.given ? std::string() : " of " + SmbCredentialsPath());
    if (const auto own = state.shareCredentials.find(ShareKey(url));
        own != state.shareCredentials.end()) {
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

std::function<std::optional<SmbCredentials>()> TakeQuestion(const std::string& url) {
    std::lock_guard lock(StateMutex());
    State& state = TheState();
    if (!state.asker || !state.asked.insert(ShareKey(url)).second) return {};
    return [asker = state.asker, share = ShareOf(url), problem = tRefusal.text] {
        auto answer = asker(share, problem);
        if (!answer) {
            Declined& declined = TheDeclined();
            std::lock_guard lock(declined.mutex);
            declined.shares.insert(AsciiLower(share));
        }
        return answer;
    };
}

void KeepShareCredentials(const std::string& url, SmbCredentials credentials) {
    std::lock_guard lock(StateMutex());
    State& state = TheState();
    state.shareCredentials[ShareKey(url)] = std::move(credentials);
    state.userShares.insert(ShareKey(url));
    SetProblem({});
}

void OnlySmb1(const std::string& machine) {
    SetProblem("\\\\" + machine +
                   " speaks only the old protocol SMB1 (NT1), which is not used here; its "
                   "administrator can allow SMB2 or later: on Samba, \"server max protocol\" in "
                   "smb.conf at SMB2 or above (its default) and \"server min protocol\" at SMB2_02 "
                   "or below; on Windows, SMB2 switched on "
                   "(Set-SmbServerConfiguration -EnableSMB2Protocol $true)",
               {}, false);
}

bool SpeaksOnlySmb1(const std::string& url, int error) {
    if (error != ECONNABORTED && error != ECONNRESET && error != EPROTONOSUPPORT && error != EPROTO)
        return false;
    std::string machine = ShareOf(url);
    machine.erase(std::min(machine.find('/'), machine.size()));
    if (machine.empty() || AwaitReach(machine) != kOnlySmb1) return false;
    OnlySmb1(machine);
    return true;
}

void WriteRefused(const std::string& url) {
    SetProblem(ShareText(url) + " does not allow writing (a read-only share)");
}

std::string ShareUrl(const std::string& url) {
    const std::size_t start = url.find("://");
    return start == std::string::npos ? std::string() : url.substr(0, start + 3) + ShareOf(url);
}

int Unanswered(const std::string& url) {
    std::lock_guard lock(StateMutex());
    State& state = TheState();
    const auto found = state.unanswered.find(ServerKey(url));
    if (found == state.unanswered.end()) return 0;
    if (std::chrono::steady_clock::now() < found->second) return ETIMEDOUT;
    state.unanswered.erase(found);
    return 0;
}

void MarkUnanswered(const std::string& url) {
    std::lock_guard lock(StateMutex());
    TheState().unanswered[ServerKey(url)] =
        std::chrono::steady_clock::now() + std::chrono::seconds(SmbTimeoutSeconds());
}

}  // namespace smb::internal

}  // namespace varnix::platform
