#pragma once

#include <cstdio>
#include <string>
#include <type_traits>

namespace varnix {

namespace detail {
inline const char* PrintfArg(const std::string& text) { return text.c_str(); }
template <typename T>
requires std::is_arithmetic_v<T> T PrintfArg(T value) { return value; }
}  // namespace detail

// The program's messages are printf patterns; the values (paths, names typed
// by users) are only ever arguments, never part of the pattern.
template <typename... Args>
std::string FormatText(const char* pattern, const Args&... args) {
    const int n = std::snprintf(nullptr, 0, pattern, detail::PrintfArg(args)...);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, detail::PrintfArg(args)...);
    return out;
}

}  // namespace varnix
