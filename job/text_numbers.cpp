/*
 * Reads typed text as an unsigned decimal number; the 0 it gives for unusable text looks the same
 * as a typed 0.
 */
#include "job/text_numbers.h"

namespace varnix {

std::uint32_t ReadUnsignedDecimal(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    if (begin == end) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so the 64-bit value stays far too small to wrap: 4294967295
        // passes, 4294967296 gives 0.
        if (value > UINT32_MAX) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace varnix
