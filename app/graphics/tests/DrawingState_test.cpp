// The primitives' gates and the VRML text pieces every writer shares.
#include "app/graphics/VrmlText.h"
#include "app/scene/DrawingState.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

using graphics::PrimitiveOutput;

// The drawing state is shared by the whole process and tests store the address of a local stream
// in it, so it is reset on both sides of every test.
class DrawingStateTest : public testing::Test {
protected:
    void SetUp() override { graphics::reset_drawing_state(); }
    void TearDown() override { graphics::reset_drawing_state(); }
};

// Each row isolates one condition. The first would qualify for VRML (mode 0, file 3, stream open)
// but for its zero view context, which shows that the context outranks the rest. The fifth has an
// open file too, yet mode -1 makes it draw, so the mode outranks the file. The last two each lack
// just one of file number and stream, proving that both are required.
TEST_F(DrawingStateTest, GatesDecideInTheirFixedOrder) {
    std::ostringstream file;
    struct Case {
        const char* name;
        std::intptr_t dc;
        std::int32_t mode;
        std::int32_t file_number;
        bool stream_open;
        PrimitiveOutput expected;
    } cases[] = {
        {"no view context: nothing even while an export is open", 0, 0, 3, true, PrimitiveOutput::Nothing},
        {"no view context while drawing", 0, -1, 0, false, PrimitiveOutput::Nothing},
        {"normal running draws", 7, -1, 0, false, PrimitiveOutput::Draw},
        {"a builder command draws as normal running", 7, 1, 0, false, PrimitiveOutput::Draw},
        {"drawing on writes no text even with a file open", 7, -1, 3, true, PrimitiveOutput::Draw},
        {"drawing off with an open file writes VRML", 7, 0, 1, true, PrimitiveOutput::Vrml},
        {"an item conversion does neither", 7, 0, 0, false, PrimitiveOutput::Nothing},
        {"a file number whose stream is closed writes nothing", 7, 0, 2, false, PrimitiveOutput::Nothing},
        {"an open stream under file number 0 writes nothing", 7, 0, 0, true, PrimitiveOutput::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = graphics::drawing_state();
        // All four inputs are assigned on every pass, so no row inherits a value from the one
        // before.
        s.gl_view_dc = c.dc;
        s.display_list_mode = c.mode;
        s.output_file_number = c.file_number;
        s.output_file = c.stream_open ? &file : nullptr;
        EXPECT_EQ(graphics::primitive_output(), c.expected);
    }
}

// Three different modes are used (1, then 0, then -1) so that each restore is distinguishable:
// leaving the inner scope must give back 0, the outer scope's mode, and not the initial 1.
TEST_F(DrawingStateTest, ScopedModeRestoresTheCallersModeWhenNested) {
    graphics::drawing_state().display_list_mode = 1;
    {
        graphics::ScopedDisplayListMode outer(0);
        {
            graphics::ScopedDisplayListMode inner(-1);
            EXPECT_EQ(graphics::drawing_state().display_list_mode, -1);
        }
        EXPECT_EQ(graphics::drawing_state().display_list_mode, 0);
    }
    EXPECT_EQ(graphics::drawing_state().display_list_mode, 1);
}

TEST_F(DrawingStateTest, NumberFormsOfTheNodeTexts) {
    namespace vrml = graphics::vrml;
    EXPECT_EQ(vrml::coordinate(0.5f), ".5");
    EXPECT_EQ(vrml::coordinate(-2.0f), "-2");
    EXPECT_EQ(vrml::coordinate(1000.0f), "1000");
    EXPECT_EQ(vrml::coordinate(-0.25f), "-.25");
    EXPECT_EQ(vrml::coordinate(1.0f / 3.0f), ".3333333");          // 7 digits in single precision
    EXPECT_EQ(vrml::coordinate(1.0 / 3.0), ".333333333333333");    // 15 in double precision
    // Nine digits stand before the point but single precision shows seven, so the exponent form
    // takes over and the digits round to 1.234568.
    EXPECT_EQ(vrml::coordinate(123456789.0f), "1.234568E+08");
    EXPECT_EQ(vrml::point(0.5f, -2.0f, 1000.0f), ".5 -2 1000");
    EXPECT_EQ(vrml::colour(1.0f), "1.0000 ");
    EXPECT_EQ(vrml::colour(0.25f), "0.2500 ");
    EXPECT_EQ(vrml::colour(0.0f), "0.0000 ");
    EXPECT_EQ(vrml::index(41), "41");
    // 1.25 is exact in binary, so this is a true tie: it goes away from zero to 1.3, where
    // half-to-even would give 1.2.
    EXPECT_EQ(vrml::fixed(1.25, 1, true), "1.3 ");  // Basic rounding of a fixed pattern
    // The zero before the point stays here, unlike in `coordinate`, which gives "-.25" for -0.25.
    EXPECT_EQ(vrml::fixed(-0.5, 3, false), "-0.500");
    EXPECT_EQ(vrml::fixed(2.0, 4, false), "2.0000");
}

TEST_F(DrawingStateTest, CurrentColourInTheColourForm) {
    // The fourth component, 0.25, must not appear in the text, which carries red, green and blue
    // only.
    graphics::drawing_state().current_colour = {1.0f, 0.0f, 0.0f, 0.25f};
    EXPECT_EQ("          diffuseColor " + graphics::vrml::current_rgb(),
              "          diffuseColor 1.0000 0.0000 0.0000 ");
}

TEST_F(DrawingStateTest, LinesEndInCarriageReturnAndLineFeed) {
    std::ostringstream file;
    graphics::drawing_state().output_file = &file;
    graphics::drawing_state().output_file_number = 1;
    graphics::vrml::line("    DEF XYZ Shape {");
    // An empty text still produces its line ending, hence two CR LF pairs in a row below.
    graphics::vrml::line("");
    EXPECT_EQ(file.str(), "    DEF XYZ Shape {\r\n\r\n");
}

TEST_F(DrawingStateTest, AFailedWriteIsReportedToThePrimitive) {
    std::ostringstream file;
    // The stream is broken before the call, so the throw comes from the check ahead of the write;
    // the null stream further down takes the same branch.
    file.setstate(std::ios::badbit);
    graphics::drawing_state().output_file = &file;
    EXPECT_THROW(graphics::vrml::line("x"), std::runtime_error);
    graphics::drawing_state().output_file = nullptr;
    EXPECT_THROW(graphics::vrml::line("x"), std::runtime_error);
}

TEST_F(DrawingStateTest, TextsInStringsAreEscaped) {
    // Raw literals keep the backslashes readable: the input's two quotes and one backslash each
    // gain one backslash in the result.
    EXPECT_EQ(graphics::vrml::escape_string(R"(say "hi" \ bye)"), R"(say \"hi\" \\ bye)");
    EXPECT_EQ(graphics::vrml::escape_string("plain"), "plain");
}

} // namespace
