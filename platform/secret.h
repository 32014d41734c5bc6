#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

// A password held in memory: every buffer that held it is cleared before it
// is given back, and from the first one on the process cannot be dumped (no
// core file, no debugger of the same user), so neither carries it anywhere.
namespace varnix::platform {

// Clears size bytes at data in a way the compiler cannot leave out.
void WipeMemory(void* data, std::size_t size);

// Makes this process not dumpable for the rest of its run: a secret it held
// may stay behind in a library's memory (the SMB library keeps its own copy
// for each connection) for as long as that lives.
void KeepSecretsFromDumps();

namespace internal {

template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) {
        WipeMemory(p, n * sizeof(T));
        ::operator delete(p);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const {
        return true;
    }
};

}  // namespace internal

class Secret {
  public:
    Secret() = default;
    Secret(std::string_view text) { Assign(text); }
    Secret(const char* text) { Assign(text ? std::string_view(text) : std::string_view()); }
    Secret(const std::string& text) { Assign(text); }
    Secret(const Secret& other) { Assign(other.view()); }
    Secret(Secret&& other) noexcept : text_(std::move(other.text_)) { other.Clear(); }
    Secret& operator=(const Secret& other) {
        if (this != &other) Assign(other.view());
        return *this;
    }
    Secret& operator=(Secret&& other) noexcept {
        if (this != &other) {
            Clear();
            text_.swap(other.text_);
            other.Clear();
        }
        return *this;
    }
    ~Secret() { Clear(); }

    // Takes text in place of what it held.
    void Assign(std::string_view text);
    // Adds text at the end (a buffer that grows is cleared before it goes).
    void Append(std::string_view text);
    // Clears what it held, its own buffer included.
    void Clear();

    const char* c_str() const { return text_.c_str(); }
    std::string_view view() const { return {text_.data(), text_.size()}; }
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    friend bool operator==(const Secret& a, std::string_view b) { return a.view() == b; }

  private:
    std::basic_string<char, std::char_traits<char>, internal::WipingAllocator<char>> text_;
};

}  // namespace varnix::platform
