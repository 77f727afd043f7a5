// Windows-1252 <-> UTF-8 conversion through the code page's table.
#include "base/Cp1252.h"

#include <array>

namespace base {

namespace {

constexpr char32_t first_upper_byte = 0x80;
constexpr char32_t first_latin1_byte = 0xA0;
constexpr char replacement = '?';

// Code points of bytes 0x80..0x9F; the undefined bytes keep their own number.
constexpr std::array<char32_t, 32> upper_table = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 character at `i`; advances `i` past it. Returns false
// (advancing one byte) for an invalid, overlong or truncated sequence.
bool next_code_point(std::string_view s, std::size_t& i, char32_t& cp)
{
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        ++i;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return false;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        if (i + k >= s.size()) {
            ++i;
            return false;
        }
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += extra + 1;
    return true;
}

} // namespace

bool is_ascii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char32_t cp1252_to_unicode(std::uint8_t byte)
{
    if (byte >= first_upper_byte && byte < first_latin1_byte)
        return upper_table[byte - first_upper_byte];
    return byte;
}

std::uint8_t unicode_to_cp1252(char32_t cp)
{
    if (cp < first_upper_byte || (cp >= first_latin1_byte && cp <= 0xFF))
        return static_cast<std::uint8_t>(cp);
    for (std::size_t k = 0; k < upper_table.size(); ++k)
        if (upper_table[k] == cp)
            return static_cast<std::uint8_t>(first_upper_byte + k);
    return static_cast<std::uint8_t>(replacement);
}

std::string cp1252_to_utf8(std::string_view bytes)
{
    if (is_ascii(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        append_utf8(out, cp1252_to_unicode(static_cast<std::uint8_t>(c)));
    return out;
}

std::string utf8_to_cp1252(std::string_view utf8)
{
    if (is_ascii(utf8))
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        if (next_code_point(utf8, i, cp))
            out += static_cast<char>(unicode_to_cp1252(cp));
        else
            out += replacement;
    }
    return out;
}

} // namespace base
