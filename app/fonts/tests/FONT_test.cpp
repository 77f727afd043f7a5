/*
 * Checks text measuring against expected widths in 1/256 steps. The width table is shared state,
 * so the fixture refills it before each of its tests and zeroes it afterwards.
 */
#include "app/fonts/FONT.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class FontWidths : public ::testing::Test {
protected:
    void SetUp() override {
        FONT::reset_state();
        FONT::init_font_tables();
    }
    void TearDown() override { FONT::reset_state(); }
};

struct WidthCase {
    const char* text;
    int count;
    float width;
};

TEST_F(FontWidths, TextWidthsAtSizeOne) {
    // "A\tB" gives (175 + 171) / 256 = 1.3515625: the tab adds no width but still uses up one of
    // the three counted characters.
    const WidthCase cases[] = {
        {"", 0, 0.0f},          {"ABC", 0, 0.0f},        {"ABC", -3, 0.0f},
        {"A", 1, 0.68359375f},  {"W", 1, 0.859375f},     {"i", 1, 0.25f},
        {" ", 1, 0.25f},        {"|", 1, 0.19921875f},   {"@", 1, 0.921875f},
        {"1234", 4, 2.0f},      {"Hi", 2, 0.97265625f},  {"A\tB", 3, 1.3515625f},
        {"ABC", 2, 1.3515625f}, {"\x7f", 1, 0.0f},       {"\xc3\xa9", 1, 0.0f},  // e acute, code 233
        {"~", 1, 139.0f / 256}, {"M", 1, 228.0f / 256},
    };
    for (const WidthCase& c : cases)
        EXPECT_FLOAT_EQ(FONT::text_width(c.text, c.count), c.width) << '"' << c.text << "\" count " << c.count;
}

TEST_F(FontWidths, CountBeyondTheTextIsAnInvalidArgument) {
    // The length is checked per character, so the throw comes only at the third step.
    EXPECT_THROW(FONT::text_width("AB", 3), std::invalid_argument);
}

TEST(FontWidthsUnfilled, EveryWidthIsZeroBeforeStartUp) {
    // Without the fixture, the test must empty the table itself.
    FONT::reset_state();
    EXPECT_EQ(FONT::text_width("ABC", 3), 0.0f);
}

} // namespace
