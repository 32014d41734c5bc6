#include "platform/secret.h"

#include <sys/prctl.h>

#include <atomic>
#include <cstring>

namespace varnix::platform {

void WipeMemory(void* data, std::size_t size) {
    if (data && size) ::explicit_bzero(data, size);
}

void KeepSecretsFromDumps() {
    static std::atomic<bool> done{false};
    if (done.exchange(true)) return;
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void Secret::Assign(std::string_view text) {
    Clear();
    Append(text);
}

void Secret::Append(std::string_view text) {
    if (text.empty()) return;
    KeepSecretsFromDumps();
    // A string held in the object itself is never given back to the allocator:
    // grown here, so the old one is cleared by hand.
    if (text_.size() + text.size() > text_.capacity()) {
        decltype(text_) grown;
        grown.reserve(2 * (text_.size() + text.size()));
        grown.append(text_);
        Clear();
        text_.swap(grown);
    }
    text_.append(text.data(), text.size());
}

void Secret::Clear() {
    WipeMemory(text_.data(), text_.capacity());
    text_.clear();
}

}  // namespace varnix::platform
