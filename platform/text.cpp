/*
 * Converts between UTF-8 and Windows-1252, folds letter case and prepares text for messages and
 * terminals. Utf8SequenceLength decides at each position whether a well-formed UTF-8 sequence
 * starts there; the converters advance by that length, or by one byte when it is 0. Going to
 * UTF-8, a byte outside such a sequence is read as Windows-1252, so mixed input never fails; going
 * the other way, Encode gives up or writes a replacement. The same bytes can be both code-page
 * text and valid UTF-8, which is why ToCodePage converts back and compares.
 */
#include "platform/text.h"

namespace varnix::platform {

namespace {

// Windows-1252 0x80 to 0x9F; 0 where the code page has no character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Decodes the character at text[i] (as ToUtf8 takes it) and its length.
char32_t Decode(std::string_view text, std::size_t i, std::size_t& length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    length = Utf8SequenceLength(text, i);
    if (length == 0) {
        length = 1;
        return Cp1252Char(byte(i));
    }
    if (length == 1) return byte(i);
    // The shift leaves only the lead byte's own bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For E2 82 AC, E2 gives 2, 82 makes it 0x82 and AC makes it 0x20AC, the euro sign.
    char32_t c = byte(i) & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
    return c;
}

// utf8 in the code page; replacement for each character it has not (0: give up).
std::optional<std::string> Encode(std::string_view utf8, char replacement) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0, n = 0; i < utf8.size(); i += n) {
        n = Utf8SequenceLength(utf8, i);
        if (n == 0) {
            // Malformed input counts as text the code page cannot hold. With a replacement, each
            // malformed byte gets its own, so a cut-off E2 82 becomes two.
            if (!replacement) return std::nullopt;
            out += replacement;
            n = 1;
            continue;
        }
        std::size_t length = 0;
        const char32_t c = Decode(utf8, i, length);
        if (const std::optional<char> byte = CodePageByte(c)) {
            out += *byte;
        } else {
            if (!replacement) return std::nullopt;
            out += replacement;
        }
    }
    return out;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;  // continuation bytes, C0, C1, F5 to FF
    }
    // Checked before any later byte is read, so a sequence cut off by the end of the text counts
    // as none.
    if (i + n > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    return n;
}

char32_t Cp1252Char(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0) return byte;
    const char16_t c = kCp1252High[byte - 0x80];
    return c ? c : 0xFFFD;
}

std::optional<char> CodePageByte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    // c is at least 0x80 here, so it never matches the zeros that mark empty places in the table.
    // C1 controls such as U+0081 find no entry either and are refused.
    for (unsigned char i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
    return std::nullopt;
}

// c must be a character UTF-8 can encode; surrogates are not filtered out. U+00E9 takes two bytes:
// 0xE9 >> 6 is 3, giving C3, and its low six bits, 0x29, give A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
        if (const std::size_t valid = Utf8SequenceLength(text, i)) {
            n = valid;
            out.append(text.substr(i, n));
        } else {
            n = 1;
            AppendUtf8(out, Cp1252Char(static_cast<unsigned char>(text[i])));
        }
    }
    return out;
}

std::optional<std::string> ToCodePage(std::string_view utf8) {
    std::optional<std::string> text = Encode(utf8, 0);
    // Encode alone would accept "Â£", whose code-page bytes C2 A3 are also the UTF-8 for "£";
    // reading them back exposes the difference.
    if (text && ToUtf8(*text) != utf8) return std::nullopt;
    return text;
}

char FoldCase(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // The capitals sit 0x20 below their small letters in both ranges. 0xD7 is the multiplication
    // sign, and adding 0x20 would turn it into the division sign at 0xF7.
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
        return static_cast<char>(byte + 0x20);
    switch (byte) {
        case 0x8A:  // S with caron
        case 0x8C:  // OE
        case 0x8E:  // Z with caron
            return static_cast<char>(byte + 0x10);
        case 0x9F:  // Y with diaeresis
            return static_cast<char>(0xFF);
        default:
            return c;
    }
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

std::string FoldedCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = FoldCase(c);
    return folded;
}

std::optional<std::string> ToCodePageText(std::string_view utf8) { return Encode(utf8, 0); }

// A nonzero replacement leaves Encode no path to nullopt, so the result can be dereferenced
// unchecked.
std::string ToCodePageReplacing(std::string_view utf8) { return *Encode(utf8, '?'); }

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

std::string OutsideCodePageMessage(std::string_view name) {
    // name must be one that ToCodePage refused. If Encode still succeeds, the refusal came from
    // the comparison after reading back, and the message shows that other reading.
    if (const std::optional<std::string> held = Encode(name, 0)) {
        // Every character is in the code page, but file names made of those
        // bytes are taken for UTF-8.
        return "\"" + TerminalText(name) +
               "\" cannot be used as it is: in the server's code page (" + kCodePageName +
               ") its bytes are those of \"" + TerminalText(ToUtf8(*held)) +
               "\" in UTF-8, and a file name made of them would read as that. Rename it.";
    }
    std::string text = "\"";
    text += TerminalText(name);
    text += "\" holds characters that the server's code page (";
    text += kCodePageName;
    text += ") cannot hold. Rename it, or leave it out of the job.";
    return text;
}

std::string TerminalText(std::string_view text, std::string_view keep) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
        const char32_t c = Decode(text, i, n);
        // C1 controls are replaced whatever keep holds, and testing for them first keeps the cast
        // to char within ASCII. They come only from well-formed sequences such as C2 9B: a lone
        // byte 9B decodes to U+203A and is printed.
        if (IsControl(c) && (c >= 0x80 || keep.find(static_cast<char>(c)) == keep.npos))
            out += '?';
        else
            AppendUtf8(out, c);
    }
    return out;
}

}  // namespace varnix::platform
