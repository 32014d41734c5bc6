/*
 * Keeps one set of SMB credentials per share in the desktop's keyring through libsecret, or
 * answers as if there were no keyring when built without it. Finding, keeping and forgetting first
 * ask KeyringAvailable, then hold one mutex around the libsecret calls, which block until the
 * service answers. A libsecret error is freed and not passed on: the caller sees only false or
 * nullopt.
 */
#include "share/smb/keyring.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/text.h"

#ifdef VARNIX_HAVE_LIBSECRET
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace varnix::platform {

#ifdef VARNIX_HAVE_LIBSECRET

namespace {

std::mutex& KeyringMutex() {
    static std::mutex mutex;
    return mutex;
}

// Searching and clearing name only "share", so they match an entry whatever its user and domain.
// The schema name is matched too: changing it would hide entries already stored. The null name
// ends the attribute list.
const SecretSchema* Schema() {
    static const SecretSchema schema = {"org.varnix.SmbShare",
                                        SECRET_SCHEMA_NONE,
                                        {{"share", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"domain", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Lower case makes "NAS/Disc" and "nas/disc" the same entry; every lookup and store must go
// through here.
std::string Key(const std::string& share) { return AsciiLower(share); }

// Without a session bus GLib would start one of its own (dbus-launch): never
// for a keyring that could not be the desktop's.
bool SessionBusNamed() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    // With no address set, the bus may still listen at its usual socket, e.g. /run/user/1000/bus
    // for a runtime folder of /run/user/1000.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat st {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool Available() {
    if (!SessionBusNamed()) return false;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (error) g_error_free(error);
    if (!service) return false;
    g_object_unref(service);
    return true;
}

}  // namespace

bool KeyringAvailable() {
    // Found out once, on the first call: a keyring that starts or stops later does not change the
    // answer for this process.
    static const bool available = Available();
    return available;
}

std::optional<SmbCredentials> KeyringFind(const std::string& share) {
    if (!KeyringAvailable()) return std::nullopt;
    std::lock_guard lock(KeyringMutex());
    GError* error = nullptr;
    // Unlocking may prompt the user, and the mutex stays held meanwhile. Without SECRET_SEARCH_ALL
    // at most one item comes back, so only the head of the list is read.
    GList* found = secret_password_search_sync(
        Schema(), static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error, "share", Key(share).c_str(), nullptr);
    if (error) g_error_free(error);
    std::optional<SmbCredentials> credentials;
    if (found) {
        auto* item = static_cast<SecretRetrievable*>(found->data);
        GHashTable* attributes = secret_retrievable_get_attributes(item);
        SecretValue* secret = secret_retrievable_retrieve_secret_sync(item, nullptr, nullptr);
        const auto* user = static_cast<const char*>(g_hash_table_lookup(attributes, "user"));
        const auto* domain = static_cast<const char*>(g_hash_table_lookup(attributes, "domain"));
        const char* password = secret ? secret_value_get_text(secret) : nullptr;
        // An entry without a user name counts as none, while an empty password is accepted. The
        // pointers belong to the table and the secret, so both are released only after this.
        if (user && *user && password)
            credentials = SmbCredentials{user, password, domain ? domain : ""};
        if (secret) secret_value_unref(secret);
        g_hash_table_unref(attributes);
    }
    g_list_free_full(found, g_object_unref);
    return credentials;
}

bool KeyringForget(const std::string& share) {
    if (!KeyringAvailable()) return false;
    std::lock_guard lock(KeyringMutex());
    GError* error = nullptr;
    // False also when nothing matched, not only on an error.
    const gboolean removed =
        secret_password_clear_sync(Schema(), nullptr, &error, "share", Key(share).c_str(), nullptr);
    if (error) g_error_free(error);
    return removed;
}

bool KeyringKeep(const std::string& share, const SmbCredentials& credentials) {
    if (!KeyringAvailable()) return false;
    // Called before the lock is taken: KeyringForget locks the same mutex, which is not recursive.
    KeyringForget(share);  // one entry a share, whatever user it named
    std::lock_guard lock(KeyringMutex());
    GError* error = nullptr;
    // Shown to the user in keyring programs, never searched by: share NAS/Disc with user ann gives
    // "Varnix \\NAS/Disc (ann)", in the case as written.
    const std::string label = "Varnix \\\\" + share + " (" + credentials.user + ")";
    const gboolean kept = secret_password_store_sync(
        Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), credentials.password.c_str(), nullptr,
        &error, "share", Key(share).c_str(), "user", credentials.user.c_str(), "domain",
        credentials.domain.c_str(), nullptr);
    if (error) g_error_free(error);
    return kept;
}

#else

bool KeyringAvailable() { return false; }
std::optional<SmbCredentials> KeyringFind(const std::string&) { return std::nullopt; }
bool KeyringKeep(const std::string&, const SmbCredentials&) { return false; }
bool KeyringForget(const std::string&) { return false; }

#endif

}  // namespace varnix::platform
