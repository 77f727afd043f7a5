// Tests of the stroke-font table: its size and fill, the two glyphs given
// byte for byte, and a replay of the whole table: 95 glyphs with their
// advance widths and heights, valid step codes, strokes drawn double.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "numlib/interp/StrokeFont.h"
#include "quantrel.h"

namespace {

struct Glyph {
    int advance = 0;
    int ymin = 0, ymax = 0;
    int drawn_steps = 0;
    std::size_t first_byte = 0;
};

constexpr std::array<std::array<int, 2>, 16> kDirections{{{1, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 1}, {-1, 2}, {-1, 1},
                                                          {-2, 1}, {-1, 0}, {-2, -1}, {-1, -1}, {-1, -2}, {0, -1},
                                                          {1, -2}, {1, -1}, {2, -1}}};

// Replays the table from (0, 0), restarting at the origin after each glyph-end
// step; also returns the final x of a continuous replay.
std::vector<Glyph> replay(const std::vector<unsigned char>& t, int& continuous_x, bool& codes_valid) {
    std::vector<Glyph> glyphs;
    int x = 0, y = 0, offset = 0;
    bool pen = false;
    codes_valid = true;
    Glyph current;
    for (std::size_t i = 0; i < t.size();) {
        const unsigned char b = t[i++];
        if (b == 0x00) break;
        if (b == 0x01) {
            pen = true;
            continue;
        }
        if (b == 0x02) {
            pen = false;
            continue;
        }
        int dx = 0, dy = 0;
        if (b == 0x08) {
            dx = t[i] - 128;
            dy = t[i + 1] - 128;
            i += 2;
        } else {
            const int length = b >> 4, direction = b & 15;
            if (length == 0 || (direction % 2 == 1 && length % 2 == 1)) codes_valid = false;
            const int factor = direction % 2 == 0 ? length : length / 2;
            dx = kDirections[direction][0] * factor;
            dy = kDirections[direction][1] * factor;
        }
        x += dx;
        y += dy;
        if (pen) {
            ++current.drawn_steps;
            current.ymin = std::min(current.ymin, y);
            current.ymax = std::max(current.ymax, y);
        }
        if (!pen && y == 0 && (i >= t.size() || t[i] == 0x02 || t[i] == 0x00)) {
            current.advance = x;
            glyphs.push_back(current);
            offset += x;
            x = 0;
            current = Glyph{};
            current.first_byte = i;
        }
    }
    continuous_x = offset;
    return glyphs;
}

TEST(StrokeFont, TableIs5052BytesOfCodesThenZeroFill) {
    std::vector<unsigned char> t(interp::kStrokeFontBytes + 16, 0xAA);
    FONTDEF(t.data());
    EXPECT_EQ(t[interp::kStrokeFontBytes], 0xAA) << "FONTDEF writes exactly 5052 bytes";
    t.resize(interp::kStrokeFontBytes);
    EXPECT_NE(t[interp::kStrokeFontCodeBytes - 1], 0x00);
    for (std::size_t i = interp::kStrokeFontCodeBytes; i < t.size(); ++i) ASSERT_EQ(t[i], 0x00) << i;
    // The space and the exclamation mark as given.
    const std::vector<unsigned char> space{0x02, 0x08, 0x95, 0x80};
    const std::vector<unsigned char> bang{0x02, 0x08, 0x85, 0x95, 0x01, 0xEC, 0x10, 0x02, 0x08, 0x7F, 0x8E, 0x01, 0x10,
                                          0xEC, 0x02, 0x08, 0x7F, 0x7C, 0x01, 0x1A, 0x1C, 0x1E, 0x10, 0x12, 0x14, 0x16,
                                          0x18, 0x02, 0x1C, 0x01, 0x1C, 0x10, 0x14, 0x18, 0x02, 0x08, 0x86, 0x7E};
    EXPECT_TRUE(std::equal(space.begin(), space.end(), t.begin()));
    EXPECT_TRUE(std::equal(bang.begin(), bang.end(), t.begin() + 4));
}

TEST(StrokeFont, ReplayGivesNinetyFiveGlyphsWithTheirWidthsAndHeights) {
    std::vector<unsigned char> t(interp::kStrokeFontBytes);
    FONTDEF(t.data());
    int continuous = 0;
    bool valid = false;
    const std::vector<Glyph> glyphs = replay(t, continuous, valid);
    ASSERT_EQ(glyphs.size(), 95u);
    EXPECT_TRUE(valid) << "every odd-direction step has an even length";
    int sum = 0;
    for (const Glyph& g : glyphs) sum += g.advance;
    EXPECT_EQ(sum, continuous);
    auto glyph = [&](char c) { return glyphs[static_cast<std::size_t>(c - 32)]; };
    // Advance widths named for the font, and their range.
    const std::vector<std::pair<char, int>> widths{{' ', 21}, {'!', 11}, {'A', 20}, {'a', 20}, {'~', 26},
                                                   {'|', 8},  {'m', 31}};
    for (const auto& [c, w] : widths) EXPECT_EQ(glyph(c).advance, w) << c;
    for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(glyph(c).advance, 20) << c;
    for (const Glyph& g : glyphs) {
        EXPECT_GE(g.advance, 8);
        EXPECT_LE(g.advance, 31);
    }
    // Every glyph starts with the pen up.
    for (const Glyph& g : glyphs) EXPECT_EQ(t[g.first_byte], 0x02);
    // Heights: capitals and digits 0..21 (Q's tail to -2), x-height 14 with
    // ascenders to 21 and descenders to -7, brackets and the bar -7..25.
    for (char c = 'A'; c <= 'Z'; ++c) {
        EXPECT_EQ(glyph(c).ymax, 21) << c;
        EXPECT_EQ(glyph(c).ymin, c == 'Q' ? -2 : 0) << c;
    }
    for (char c = '0'; c <= '9'; ++c) {
        EXPECT_EQ(glyph(c).ymax, 21) << c;
        EXPECT_EQ(glyph(c).ymin, 0) << c;
    }
    for (char c : std::string("acemnorsuvwxz")) EXPECT_EQ(glyph(c).ymax, 14) << c;
    for (char c : std::string("bdhkl")) EXPECT_EQ(glyph(c).ymax, 21) << c;
    for (char c : std::string("gjpqy")) EXPECT_EQ(glyph(c).ymin, -7) << c;
    for (char c : std::string("()[]{}/\\|")) {
        EXPECT_EQ(glyph(c).ymax, 25) << c;
        EXPECT_EQ(glyph(c).ymin, -7) << c;
    }
    // Every printable glyph but the space draws something.
    for (std::size_t k = 1; k < glyphs.size(); ++k) EXPECT_GT(glyphs[k].drawn_steps, 0) << static_cast<char>(32 + k);
    EXPECT_EQ(glyphs[0].drawn_steps, 0);
}

} // namespace
