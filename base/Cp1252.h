#pragma once
// Windows-1252 (the ANSI code page of the stored texts) to and from UTF-8.
// The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 controls of the same number, so every byte string
// survives a round trip through UTF-8 unchanged.
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// UTF-8 text of Windows-1252 bytes. Never fails.
std::string cp1252_to_utf8(std::string_view bytes);
// True when every byte is below 128: the text reads the same in both encodings.
bool is_ascii(std::string_view text);

// Windows-1252 bytes of UTF-8 text. A character without a Windows-1252 form
// becomes '?', and so does each byte of an invalid UTF-8 sequence.
std::string utf8_to_cp1252(std::string_view utf8);

// The Unicode code point of one Windows-1252 byte.
char32_t cp1252_to_unicode(std::uint8_t byte);

// The Windows-1252 byte of a code point, or '?' when it has none.
std::uint8_t unicode_to_cp1252(char32_t code_point);

} // namespace base
