// Windows-1252 <-> UTF-8: the whole table against Python's cp1252 codec,
// the lossless round trip of all 256 bytes, and the '?' replacements.
#include "base/Cp1252.h"

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace {

// Bytes 0x80..0x9F that Windows-1252 leaves undefined.
constexpr std::uint8_t undefined_bytes[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

// The int parameter takes the loop counters and the numbers read from Python's table without
// narrowing; a value outside 0..255 matches nothing.
bool is_undefined(int byte)
{
    for (std::uint8_t u : undefined_bytes)
        if (u == byte)
            return true;
    return false;
}

TEST(Cp1252Test, AllBytesRoundTripThroughUtf8)
{
    std::string all;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    // Byte 0 is included, so the string also checks that a NUL does not cut the text short.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = base::cp1252_to_utf8(all);
    EXPECT_EQ(base::utf8_to_cp1252(utf8), all);

    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char32_t cp = base::cp1252_to_unicode(static_cast<std::uint8_t>(b));
        EXPECT_EQ(base::unicode_to_cp1252(cp), b);
        if (is_undefined(b)) {
            EXPECT_EQ(cp, static_cast<char32_t>(b));  // the C1 control of the same number
        }
    }
}

// Python's own cp1252 codec is the independent table.
TEST(Cp1252Test, TableMatchesPythonCodec)
{
    ASSERT_TRUE(oracle::python_has_module("codecs")) << "/usr/bin/python3 is not available";
    testsupport::TempDir dir;
    const std::string out = dir.file("table.txt");
    // Python writes one decimal row per byte it can decode, such as "128 8364" for 0x80, the euro
    // sign, and no row for a byte it refuses. The doubled backslash lets Python see its own
    // newline escape; a real line break there would split its string literal.
    const std::string script =
        "import sys\n"
        "with open(sys.argv[1], 'w') as f:\n"
        "    for b in range(256):\n"
        "        try:\n"
        "            f.write('%d %d\\n' % (b, ord(bytes([b]).decode('cp1252'))))\n"
        "        except UnicodeDecodeError:\n"
        "            pass\n";
    ASSERT_TRUE(oracle::run_python(dir, script, out).has_value());
    std::ifstream in(out);
    int byte = 0;
    long code_point = 0;
    int rows = 0;
    while (in >> byte >> code_point) {
        SCOPED_TRACE(byte);
        // A row for a listed byte would mean that Python does define it, so this checks the list
        // itself.
        EXPECT_FALSE(is_undefined(byte));
        EXPECT_EQ(base::cp1252_to_unicode(static_cast<std::uint8_t>(byte)), static_cast<char32_t>(code_point));
        ++rows;
    }
    // The loop also ends on an empty or malformed file, so without this count a table with no rows
    // would pass.
    EXPECT_EQ(rows, 256 - 5);
}

TEST(Cp1252Test, ConvertsTextBothWays)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::string cp1252;
        bool round_trips;  // false where the UTF-8 side is replaced by '?'
    };
    const std::vector<Case> cases = {
        {"ASCII", "Frame 1,2;3", "Frame 1,2;3", true},
        {"Latin-1 letters", "Gr\xC3\xBC\xC3\x9F\x65 \xC3\xA9t\xC3\xA9 \xC3\xBF", "Gr\xFC\xDF" "e \xE9t\xE9 \xFF", true},
        {"euro and quotes", "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94", "\x80 \x93q\x94 \x97", true},
        {"degree and micro", "45\xC2\xB0 \xC2\xB5m", "45\xB0 \xB5m", true},
        {"no 1252 form: Greek alpha", "\xCE\xB1=1", "?=1", false},
        {"no 1252 form: CJK and emoji", "\xE4\xB8\xAD\xF0\x9F\x98\x80", "??", false},
        {"C1 control without 1252 byte", "\xC2\x80", "?", false},
        {"invalid lead byte", "a\xFF" "b", "a?b", false},
        {"truncated sequence", "x\xE2\x82", "x??", false},
        {"overlong slash", "\xC0\xAF", "??", false},
        {"UTF-16 surrogate", "\xED\xA0\x80", "???", false},
        {"no 1252 form: the last code point", "\xF4\x8F\xBF\xBF", "?", false},
        {"beyond the last code point", "\xF4\x90\x80\x80", "????", false},
        {"empty", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base::utf8_to_cp1252(c.utf8), c.cp1252);
        if (c.round_trips) {
            EXPECT_EQ(base::cp1252_to_utf8(c.cp1252), c.utf8);
        }
    }
}

} // namespace
