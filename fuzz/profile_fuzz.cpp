// The settings writer on any file: the key written reads back as written, no
// other key changes, and writing the same value again changes no byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/check.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace {

using varnix::platform::LookupProfileValue;
using varnix::platform::SetProfileValue;

// Strips only spaces and tabs; a CR or NUL in a name stays part of it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    // Blanks around a name and letter case don't make it another key: " Key" and "key" are the
    // same.
    return varnix::platform::EqualNoCase(Trim(a), Trim(b));
}

// Input: section, key and value on the first three lines ("\n" ends each, so
// they can hold CR and NUL), then the file.
std::string_view Next(std::string_view& input) {
    // Without a line end the rest of the input is the part and nothing remains, so later calls
    // return empty text. "S\nK" gives section S, key K, an empty value and an empty file.
    const std::size_t end = input.find('\n');
    std::string_view part = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return part;
}

std::vector<std::pair<std::string, std::string>> NamesIn(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> names;
    std::string section;
    std::size_t pos = 0;
    // The cap bounds the lookups made for one input, as each name costs two over the whole text.
    while (pos < text.size() && names.size() < 64) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = Trim(text.substr(pos, end - pos));
        // The last bracket closes the name: "[a]b]" is section "a]b". A line that opens a bracket
        // and never closes it can still be a key, as in "[x=1".
        if (const std::size_t close = line.rfind(']');
            !line.empty() && line.front() == '[' && close != std::string_view::npos) {
            section = std::string(line.substr(1, close - 1));
        } else if (std::size_t equals = line.find('='); equals != std::string_view::npos) {
            // Keys ahead of the first section line are kept under an empty section name.
            names.emplace_back(section, std::string(line.substr(0, equals)));
        }
        pos = end + 1;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // Declarators are initialised from left to right, and each call consumes a line, so their
    // order is the input's order.
    const std::string_view section = Next(input), key = Next(input), value = Next(input);
    const std::string before(input);

    std::string after = before;
    if (!SetProfileValue(after, section, key, value)) {
        FUZZ_CHECK(after == before);
        return 0;
    }
    // The value counts up to its first CR, LF or NUL: "ab\rcd" must read back as "ab", while
    // blanks around it must survive. The length 3 is given because the NUL would otherwise end the
    // set.
    const std::string_view expected =
        value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
    const std::optional<std::string> read = LookupProfileValue(after, section, key);
    FUZZ_CHECK(read && *read == expected);

    for (const auto& [s, k] : NamesIn(before)) {
        if (SameName(s, section) && SameName(k, key)) continue;
        // Compares optionals, so a key that vanishes differs from one that becomes empty.
        FUZZ_CHECK(LookupProfileValue(before, s, k) == LookupProfileValue(after, s, k));
    }

    std::string again = after;
    FUZZ_CHECK(SetProfileValue(again, section, key, value));
    FUZZ_CHECK(again == after);
    return 0;
}
