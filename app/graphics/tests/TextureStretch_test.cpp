// The colour stretch of colour textures: the texture table's clip cuts, ramp,
// stretch modes and inversion in both model formats (the worked cases), the
// degenerate ramps that have no stretch to make, a fault that keeps the previous
// table whole, and the colour of one texture position.
#include "app/graphics/OpenGL_binary_models_textures.h"
#include "app/items/Module_OpenGL_textures.h"

#include <gtest/gtest.h>

#include "app/scene/DrawingState.h"
#include "app/scene/ModelState.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

namespace {

using OpenGL_binary_models::update_vertex1d;

// A palette whose colour k has red k, green 255 - k and blue k / 2, so an entry's
// colour names its palette index.
TextureStyle ramp_style(int32_t n) {
    TextureStyle style;
    style.Kind = TextureStyle::kColourTexture;
    style.NumColours = n;
    style.Colours.resize(static_cast<size_t>(4 * n));
    for (int32_t k = 0; k < n; ++k) {
        style.Colours[4 * k] = static_cast<uint8_t>(k);
        style.Colours[4 * k + 1] = static_cast<uint8_t>(255 - k);
        style.Colours[4 * k + 2] = static_cast<uint8_t>(k / 2);
        style.Colours[4 * k + 3] = 77;
    }
    style.ValueMin = 0;
    style.ValueMax = 100;
    style.ClipMin = 0;
    style.ClipMax = 100;
    for (int q = 0; q < TextureStyle::kEqualisationLevels; ++q) style.EqualisationTable[q] = q / 4095.0f;
    return style;
}

int colour_of(const TextureStyle& s, int entry) { return s.TextureColours.at(4 * entry); }
int alpha_of(const TextureStyle& s, int entry) { return s.TextureColours.at(4 * entry + 3); }

class TextureStretchTest : public ::testing::Test {
protected:
    platform::ScopedScriptedUi ui;
    testsupport::ScopedValue<std::intptr_t> ready{graphics::drawing_state().gl_view_dc, 1};
    testsupport::ScopedValue<std::string> version{modelfiles::ModelVersion(), "2.006"};
};

TEST_F(TextureStretchTest, ClipCutsAndRampsOfTheWorkedCases) {
    struct Case {
        const char* what;
        double clip_min, clip_max;
        int32_t below_on, above_on;
        std::vector<std::pair<int, int>> shown;  // entry, palette colour
        std::vector<int> transparent;
        std::vector<int> opaque;
        bool clip_active;
    };
    const std::vector<Case> cases = {
        {"both flags on: the whole ramp between the cuts", 20, 60, 1, 1, {{52, 1}, {153, 255}, {0, 0}},
         {1, 51, 154, 255}, {0, 52, 153}, true},
        {"both flags off: entries keep their own colours", 20, 60, 0, 0, {{52, 52}, {100, 100}, {153, 153}},
         {1, 51, 154, 255}, {52, 153}, true},
        {"lower flag only: the ramp spreads from the lower cut", 20, 60, 1, 0, {{52, 1}, {153, 127}}, {51, 154},
         {52, 153}, true},
        {"clip range equal to the value range", 0, 100, 1, 1, {{1, 1}, {255, 255}}, {}, {1, 255}, false},
        {"clip range wider at both ends", -5, 200, 1, 1, {{1, 1}, {255, 255}}, {}, {1, 255}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextureStyle style = ramp_style(256);
        style.ClipMin = c.clip_min;
        style.ClipMax = c.clip_max;
        style.ClipBelowMin = c.below_on;
        style.ClipAboveMax = c.above_on;
        update_vertex1d(style);
        ASSERT_EQ(style.TextureColours.size(), 4u * 256);
        for (const auto& [entry, colour] : c.shown) EXPECT_EQ(colour_of(style, entry), colour) << "entry " << entry;
        for (int entry : c.transparent) EXPECT_EQ(alpha_of(style, entry), 0) << "entry " << entry;
        for (int entry : c.opaque) EXPECT_EQ(alpha_of(style, entry), 255) << "entry " << entry;
        EXPECT_EQ(style.TransparentColours != 0, c.clip_active);
    }
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(TextureStretchTest, ClipRangeBeyondTheValueRangeAtOneEndClipsNothing) {
    TextureStyle style = ramp_style(256);
    style.ValueMax = 10;
    style.ClipMin = 2;
    style.ClipMax = 15;  // s = 1.3
    style.ClipBelowMin = style.ClipAboveMax = 1;
    update_vertex1d(style);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(alpha_of(style, i), 255);
    EXPECT_EQ(style.TransparentColours, 0);
}

TEST_F(TextureStretchTest, InversionInBothFormats) {
    for (const char* v : {"2.006", "2.005"}) {
        SCOPED_TRACE(v);
        modelfiles::ModelVersion() = v;
        TextureStyle style = ramp_style(256);
        style.InvertColours = TextureStyle::kInvertedColours;
        update_vertex1d(style);
        EXPECT_EQ(colour_of(style, 0), 255);
        EXPECT_EQ(colour_of(style, 1), 255);
        EXPECT_EQ(colour_of(style, 255), 1);
    }
}

TEST_F(TextureStretchTest, StretchModes) {
    TextureStyle log = ramp_style(256);
    log.StretchMode = 3;
    update_vertex1d(log);
    EXPECT_EQ(colour_of(log, 2), 33);
    EXPECT_EQ(colour_of(log, 255), 255);

    // An equalisation table that sends every level to a quarter.
    TextureStyle equalised = ramp_style(256);
    equalised.StretchMode = 2;
    equalised.EqualisationTable.fill(0.25f);
    update_vertex1d(equalised);
    EXPECT_EQ(colour_of(equalised, 10), 64);  // round(0.25 x 254 + 1) = round(64.5), half to even
    EXPECT_EQ(colour_of(equalised, 200), 64);

    // Exponential: entry 255 (p = span) shows the last colour, entry 1 (p = 0) e^-1 of the way.
    TextureStyle exponential = ramp_style(256);
    exponential.StretchMode = 4;
    update_vertex1d(exponential);
    EXPECT_EQ(colour_of(exponential, 255), 255);
    EXPECT_EQ(colour_of(exponential, 1), 94);  // round(0.3679 x 254 + 1)

    // Earlier formats ramp over every entry from 0.
    modelfiles::ModelVersion() = "2.003";
    TextureStyle linear = ramp_style(256);
    linear.ClipMin = 20;
    linear.ClipMax = 60;
    update_vertex1d(linear);
    EXPECT_EQ(alpha_of(linear, 0), 0);   // lowCut = round(0.2 x 255) = 51: entry 0 lies below it
    EXPECT_EQ(alpha_of(linear, 51), 255);
    EXPECT_EQ(alpha_of(linear, 154), 0);  // highCut = round(0.6 x 255) = 153
}

TEST_F(TextureStretchTest, OneColourAndTheDegenerateRampsNeedNoDivision) {
    TextureStyle one = ramp_style(1);
    update_vertex1d(one);
    ASSERT_EQ(one.TextureColours.size(), 4u);
    EXPECT_EQ(colour_of(one, 0), 0);
    EXPECT_EQ(alpha_of(one, 0), 255);

    // Two colours in the current format: a ramp of one entry (span 0).
    for (int32_t mode : {2, 3, 4}) {
        TextureStyle two = ramp_style(2);
        two.StretchMode = mode;
        update_vertex1d(two);
        EXPECT_EQ(colour_of(two, 1), 1) << "mode " << mode;
    }
    // Three colours in the logarithmic mode: log10(span) = 0.
    TextureStyle three = ramp_style(3);
    three.StretchMode = 3;
    update_vertex1d(three);
    EXPECT_EQ(colour_of(three, 2), 2);

    // Both flags on with a clip range narrower than one entry (lowCut = highCut).
    TextureStyle narrow = ramp_style(256);
    narrow.ClipMin = 50;
    narrow.ClipMax = 50.1;
    narrow.ClipBelowMin = narrow.ClipAboveMax = 1;
    update_vertex1d(narrow);
    EXPECT_EQ(alpha_of(narrow, 128), 255);
    EXPECT_EQ(colour_of(narrow, 128), 1);
    EXPECT_EQ(alpha_of(narrow, 127), 0);
    EXPECT_EQ(alpha_of(narrow, 129), 0);
    EXPECT_NE(narrow.TransparentColours, 0);

    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(TextureStretchTest, FaultKeepsThePreviousTableWhole) {
    TextureStyle style = ramp_style(256);
    style.ClipMin = 20;
    style.ClipMax = 60;
    update_vertex1d(style);
    const std::vector<uint8_t> before = style.TextureColours;
    ASSERT_NE(style.TransparentColours, 0);

    style.ClipMin = 0;
    style.ClipMax = 100;
    style.Colours.resize(4 * 100);  // shorter than the colour count says
    update_vertex1d(style);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "Error in vertex1D update: Subscript out of range");
    EXPECT_EQ(style.TextureColours, before);
    EXPECT_NE(style.TransparentColours, 0);
}

TEST_F(TextureStretchTest, NothingWithoutAViewContextOrColours) {
    TextureStyle empty;
    update_vertex1d(empty);
    EXPECT_TRUE(empty.TextureColours.empty());
    graphics::drawing_state().gl_view_dc = 0;
    TextureStyle style = ramp_style(256);
    update_vertex1d(style);
    EXPECT_TRUE(style.TextureColours.empty());
}

TEST_F(TextureStretchTest, ColourOfATexturePosition) {
    using Module_OpenGL_textures::texture_value_to_colour;
    struct Case {
        const char* what;
        float position;
        int32_t mode;
        int32_t invert;
        int index;
        bool flat_table = true;  // equalised: every level at 0.25, else the ramp q / 4095
    };
    const std::vector<Case> cases = {
        {"linear: 127.5 rounds to the even 128", 0.5f, 1, 1, 128},
        {"linear inverted", 0.5f, 1, 2, 127},
        {"linear end", 1.0f, 1, 1, 255},
        {"logarithmic end", 1.0f, 3, 1, 255},
        {"exponential start", 0.0f, 4, 1, 94},  // round(255 e^-1) = 93.8
        {"equalised through the table", 0.5f, 2, 1, 64},  // level 2048 -> 0.25 x 255 = 63.75
        // 0.5 x 4095 + 1 = 2048.5 rounds to the even level 2048: entry 2047 / 4095 x 255 = 127.47
        {"equalised, the middle level of a ramp table", 0.5f, 2, 1, 127, false},
        {"equalised, the top level of a ramp table", 1.0f, 2, 1, 255, false},
        {"equalised, the first level of a ramp table", 0.0f, 2, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextureStyle style = ramp_style(256);
        style.StretchMode = c.mode;
        style.InvertColours = c.invert;
        if (c.mode == 2 && c.flat_table) style.EqualisationTable.fill(0.25f);
        float r = -1, g = -1, b = -1;
        int32_t status = 5;
        texture_value_to_colour(c.position, style, r, g, b, status);
        EXPECT_EQ(status, 0);
        EXPECT_FLOAT_EQ(r, c.index / 255.0f);
        EXPECT_FLOAT_EQ(g, (255 - c.index) / 255.0f);
        EXPECT_FLOAT_EQ(b, (c.index / 2) / 255.0f);
    }
    EXPECT_TRUE(ui->messages().empty());

    TextureStyle style = ramp_style(256);
    style.StretchMode = 2;
    float r = 0.5f, g = 0.5f, b = 0.5f;
    int32_t status = 0;
    texture_value_to_colour(2.0f, style, r, g, b, status);  // equalisation index 8191
    EXPECT_EQ(status, -1);
    EXPECT_EQ(r, 0.5f);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "An error occurred while generating the rgb colour from the texture: Subscript out of range");
}

} // namespace
