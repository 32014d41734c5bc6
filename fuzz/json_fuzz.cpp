// Texts from anywhere, as the command line's JSON output writes them: always
// one well-formed JSON string, and a strict reader gets back the text itself
// when it was UTF-8, else the text with each stray byte read in the code page.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/json.h"
#include "fuzz/check.h"
#include "platform/text.h"

namespace {

using namespace varnix;

// Length of the UTF-8 sequence at text[i] when it is one of the shortest form
// for a scalar value; 0 otherwise. Reads the code point and judges it.
std::size_t ScalarLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t n;
    char32_t c;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) {
        n = 2, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4, c = lead & 0x07;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    const char32_t shortest = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (c < shortest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

bool WellFormed(std::string_view text) {
    for (std::size_t i = 0, n; i < text.size(); i += n)
        if (!(n = ScalarLength(text, i))) return false;
    return true;
}

// The four hex digits at json[i], or -1.
long Unit(std::string_view json, std::size_t i) {
    if (i + 4 > json.size()) return -1;
    unsigned unit = 0;
    const char* end = json.data() + i + 4;
    const auto [stop, error] = std::from_chars(json.data() + i, end, unit, 16);
    return error == std::errc() && stop == end ? static_cast<long>(unit) : -1;
}

// The text of json when it is exactly one string as RFC 8259 has it; nullopt
// when it is not.
std::optional<std::string> ReadJsonString(std::string_view json) {
    if (json.size() < 2 || json.front() != '"') return std::nullopt;
    std::string out;
    std::size_t i = 1;
    while (i < json.size()) {
        const unsigned char c = static_cast<unsigned char>(json[i]);
        if (c == '"') return i + 1 == json.size() ? std::optional(out) : std::nullopt;
        if (c < 0x20) return std::nullopt;
        if (c != '\\') {
            const std::size_t n = ScalarLength(json, i);
            if (!n) return std::nullopt;
            out.append(json.substr(i, n));
            i += n;
            continue;
        }
        if (i + 1 >= json.size()) return std::nullopt;
        const char escape = json[i + 1];
        i += 2;
        switch (escape) {
            case '"':
            case '\\':
            case '/':
                out += escape;
                continue;
            case 'b':
                out += '\b';
                continue;
            case 'f':
                out += '\f';
                continue;
            case 'n':
                out += '\n';
                continue;
            case 'r':
                out += '\r';
                continue;
            case 't':
                out += '\t';
                continue;
            case 'u':
                break;
            default:
                return std::nullopt;
        }
        long unit = Unit(json, i);
        i += 4;
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return std::nullopt;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (json.substr(i, 2) != "\\u") return std::nullopt;
            const long low = Unit(json, i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
        }
        platform::AppendUtf8(out, static_cast<char32_t>(unit));
    }
    return std::nullopt;
}

std::string Ascii(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x80) out += c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string json = cli::JsonString(text);
    const std::optional<std::string> read = ReadJsonString(json);
    FUZZ_CHECK(read.has_value());
    FUZZ_CHECK(WellFormed(*read));
    if (WellFormed(text)) FUZZ_CHECK(*read == text);
    FUZZ_CHECK(*read == platform::ToUtf8(text));
    // No byte of plain ASCII is lost, added or moved, whatever surrounds it.
    FUZZ_CHECK(Ascii(*read) == Ascii(text));
    return 0;
}
