// Palettes by colour scheme, colour values through them, and colour-table files.
#include "common/georef/Module_colour_utils.h"

#include "base/BasicNumbers.h"
#include "platform/ScriptedUiServices.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace Module_colour_utils;

namespace {

struct PaletteTest : ::testing::Test {
    void SetUp() override { reset_colour_palette(); }
    void TearDown() override { reset_colour_palette(); }
    int32_t build(int32_t scheme) {
        int32_t status = 0;
        return build_colour_palette(colour_palette(), scheme, status);
    }
    static std::array<int32_t, 3> entry(int i) {
        const auto& e = colour_palette().palette_entries;
        return {e.at(i, 0), e.at(i, 1), e.at(i, 2)};
    }
    static std::array<int32_t, 3> clcrgb_bytes(float v, float shade, int32_t code) {
        const float contrast = 1.0f;
        const int32_t ntab = 0;
        ColourRampTable none;
        float r, g, b;
        CLCRGB(&v, &shade, &contrast, &code, &ntab, none.data(), &r, &g, &b);
        return {base::CLng(r * 255.0f), base::CLng(g * 255.0f), base::CLng(b * 255.0f)};
    }
};

TEST_F(PaletteTest, RainbowHas236RampEntriesAndValuesReadTheShiftedEntry) {
    EXPECT_EQ(build(2), 2);
    const ColourPalette& p = colour_palette();
    EXPECT_EQ(p.scheme_code, 2);
    EXPECT_EQ(p.palette_size, 236);
    EXPECT_EQ(entry(1), clcrgb_bytes(0.0f, 0.0f, 2));
    EXPECT_EQ(entry(236), clcrgb_bytes(1.0f, 0.0f, 2));
    EXPECT_EQ(entry(100), clcrgb_bytes(99.0f / 235.0f, 0.0f, 2));
    // 0 reads entry 2, 4095 the last, a negative value entry 1.
    const struct { int32_t value; int entry; } cases[] = {{0, 2}, {4095, 236}, {-1, 1}, {2048, 119}};
    for (const auto& c : cases) {
        float r, g, b;
        colour_value_to_rgb(c.value, r, g, b);
        const auto e = entry(c.entry);
        EXPECT_FLOAT_EQ(r, e[0] / 255.0f) << c.value;
        EXPECT_FLOAT_EQ(g, e[1] / 255.0f) << c.value;
        EXPECT_FLOAT_EQ(b, e[2] / 255.0f) << c.value;
    }
}

TEST_F(PaletteTest, IndexOfAColourValueFollowsTheScheme) {
    const struct { int32_t scheme; int32_t value; int32_t index; } cases[] = {
        {7, 16777215, 215}, {7, 0, 0}, {7, 8421504, 129},        // 6 x 6 x 6 cube
        {4, 128 * 256 + 128, 112}, {4, 0, 0}, {4, 255 * 256 + 255, 224},  // two slopes
        {5, 4095 * 64 + 63, 224}, {5, 0, 0}, {6, 63, 210},       // shade and level
        {2, 0, 1}, {2, 4095, 235}, {1, 2048, 118},               // plain ramps
    };
    for (const auto& c : cases) {
        build(c.scheme);
        EXPECT_EQ(colour_value_to_palette_index(c.value), c.index) << c.scheme << " " << c.value;
    }
}

TEST_F(PaletteTest, SunShadingOfAFlatSurfaceUnderAHorizonLightIsHalfBright) {
    colour_palette().sun_azimuth = 0.0f;
    colour_palette().sun_inclination = 0.0f;
    colour_palette().shade_contrast = 0.0f;
    build(4);
    EXPECT_EQ(colour_palette().palette_size, 225);
    EXPECT_EQ(entry(113), (std::array<int32_t, 3>{138, 138, 138}));
    // The grey stays within 0.125..0.958 of 255.
    for (int i = 1; i <= 225; ++i) {
        EXPECT_GE(entry(i)[0], 32);
        EXPECT_LE(entry(i)[0], 245);
    }
}

// A contrast above 0 makes 1 / contrast the brightest light: slopes lit more
// than that are white. When 1 / contrast is not above the darkest light (a sun
// below the horizon), the brightest is 1 / contrast plus the darkest.
TEST_F(PaletteTest, SunShadingContrastSetsTheBrightestLight) {
    struct Case {
        float azimuth, inclination, contrast;
        int entry;  // 15 x (a + 7) + (b + 7) + 1 for the slopes a and b
        int32_t grey;
    } cases[] = {
        {0.0f, 90.0f, 0.0f, 188, 138},   // a 5: lit at half the sun overhead
        {0.0f, 90.0f, 2.0f, 188, 244},   // ... which is the brightest at contrast 2
        {0.0f, 90.0f, 2.0f, 203, 163},   // a 6: lit at 0.31 of 0.5
        {0.0f, 90.0f, 0.5f, 113, 138},   // flat: lit at 1 of 2
        {0.0f, 120.0f, 4.0f, 114, 239},  // b 1: darkest 0.5, brightest 0.75
        {0.0f, 120.0f, 4.0f, 116, 32},   // b 3: below the darkest
    };
    for (const Case& c : cases) {
        ColourPalette& p = colour_palette();
        p.sun_azimuth = c.azimuth;
        p.sun_inclination = c.inclination;
        p.shade_contrast = c.contrast;
        build(4);
        EXPECT_EQ(entry(c.entry), (std::array<int32_t, 3>{c.grey, c.grey, c.grey}))
            << c.inclination << " " << c.contrast << " " << c.entry;
    }
}

TEST_F(PaletteTest, PaletteSizeFollowsTheScheme) {
    const struct { int32_t scheme, size; } cases[] = {{1, 236}, {2, 236}, {-2, 236}, {7, 216}, {8, 216},
                                                      {-5, 225}, {4, 225}, {5, 225}, {6, 225}};
    for (const auto& c : cases) {
        colour_palette().palette_size = 7;
        build(c.scheme);
        EXPECT_EQ(colour_palette().palette_size, c.size) << c.scheme;
    }
}

TEST_F(PaletteTest, ShadedSchemeFillsFifteenBlocksOfFifteenLevels) {
    build(5);
    EXPECT_EQ(colour_palette().palette_size, 225);
    EXPECT_EQ(entry(1), clcrgb_bytes(0.0f, -7.0f / 7.7777f, 5));
    EXPECT_EQ(entry(15 * 7 + 15), clcrgb_bytes(1.0f, 0.0f, 5));
    EXPECT_EQ(entry(225), clcrgb_bytes(1.0f, 7.0f / 7.7777f, 5));
}

TEST_F(PaletteTest, UserTableAndUnlistedSchemes) {
    ColourPalette& p = colour_palette();
    p.user_colour_count = 3;
    p.user_colours = {0x0000FF, 0x00FF00, 0x123456};
    build(3);
    EXPECT_EQ(p.palette_size, 3);
    EXPECT_EQ(entry(3), (std::array<int32_t, 3>{0x56, 0x34, 0x12}));
    float r, g, b;
    colour_value_to_rgb(1, r, g, b);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    // A code the table does not list keeps the size and fills that many ramp entries.
    build(9);
    EXPECT_EQ(p.palette_size, 3);
    EXPECT_EQ(entry(2), clcrgb_bytes(0.5f, 0.0f, 9));
}

TEST_F(PaletteTest, IndexPastTheTableRaisesTheCallersErrorNotAReadPastIt) {
    ColourPalette& p = colour_palette();
    p.user_colour_count = 256;
    p.user_colours.assign(256, 0);
    EXPECT_THROW(build(3), std::out_of_range);
    build(2);
    float r, g, b;
    EXPECT_THROW(colour_value_to_rgb(5000, r, g, b), std::out_of_range);
    build(7);
    EXPECT_NO_THROW(colour_value_to_rgb(16777215, r, g, b));
}

TEST_F(PaletteTest, ColourTableFileIsReadOnlyForSchemesThatUseIt) {
    testsupport::TempDir dir;
    ColourPalette& p = colour_palette();
    p.colour_table_file = dir.write("t.tbl", "{ R G B }\n0 0 255\n255 0 0\n");
    int32_t status = 99;
    for (int32_t scheme : {1, 4, 7, 3}) {
        p.colour_table_count = 7;
        build_colour_palette(p, scheme, status);
        EXPECT_EQ(p.colour_table_count, 0) << scheme;
    }
    for (int32_t scheme : {-2, 5, -5, 6, 8}) {
        p.colour_table_count = 7;
        build_colour_palette(p, scheme, status);
        EXPECT_EQ(p.colour_table_count, 2) << scheme;
    }
    build_colour_palette(p, 2, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(p.colour_table_count, 2);
    EXPECT_EQ(entry(1), (std::array<int32_t, 3>{0, 0, 255}));
    EXPECT_EQ(entry(236), (std::array<int32_t, 3>{255, 0, 0}));
}

// ---- colour-table files ------------------------------------------------------------------

struct TableFile : ::testing::Test {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    ColourRampTable table;
    int32_t count = -5;
    int32_t status = 5;
    void read(const std::string& name, const std::string& text) {
        read_colour_table_file(dir.write(name, text), count, table, status);
    }
    std::array<float, 3> row(int i) const { return {table.at(i, 0), table.at(i, 1), table.at(i, 2)}; }
};

TEST_F(TableFile, KindsOfTextTables) {
    struct Case {
        const char* text;
        int32_t count;
        std::array<float, 3> first;
        std::array<float, 3> last;
    };
    const Case cases[] = {
        {"0 0 1\n1 0.5 0.25\n", 2, {0, 0, 1}, {1, 0.5f, 0.25f}},                        // simple, first line data
        {"! SIMPLE\n0.5 0 1\n0.25 1 0.75\n", 2, {0.5f, 0, 1}, {0.25f, 1, 0.75f}},       // comment line says SIMPLE
        {"{ R G B }\n0 51 255\n255 102 0\n", 2, {0, 0.2f, 1}, {1, 0.4f, 0}},           // bracketed on 0..255
        {"{ R G B }\n0 0.5 1\n1 0.25 0\n", 2, {0, 0.5f, 1}, {1, 0.25f, 0}},            // bracketed written on 0..1
        {"{CYAN MAGENTA YELLOW}\n255 0 0\n51 102 153\n", 2, {0, 1, 1}, {0.8f, 0.6f, 0.4f}},  // CMY
        {"{CYAN MAGENTA YELLOW}\n1 0 0\n0.2 0.4 0.6\n", 2, {0, 1, 1}, {0.8f, 0.6f, 0.4f}},  // CMY on 0..1 stays in 0..1
        {"{K C M Y}\n0 255 0 0\n51 0 102 255\n", 2, {0, 1, 1}, {0.8f, 0.48f, 0}},       // KCMY
        {"{ZONE C M Y}\n10 255 0 0\n20 51 102 153\n", 2, {0, 1, 1}, {0.8f, 0.6f, 0.4f}},  // zone CMY, zone dropped
        {"{ZONE K C M Y}\n10 0 0 255 0\n20 51 0 102 255\n", 2, {1, 0, 1}, {0.8f, 0.48f, 0}},  // zone KCMY
        // A ZO header of any field count but 5 is zone CMY.
        {"{zone}\n10 255 0 0\n20 51 102 153\n", 2, {0, 1, 1}, {0.8f, 0.6f, 0.4f}},
        {"{ZO X}\n10 255 0 0\n20 51 102 153\n", 2, {0, 1, 1}, {0.8f, 0.6f, 0.4f}},
        {"{ZONE C M Y A B}\n10 255 0 0\n20 51 102 153\n", 2, {0, 1, 1}, {0.8f, 0.6f, 0.4f}},
        // Only "HUE" itself names HSV columns, and only a first field beginning "CY" CMY.
        {"{HUES SAT VAL}\n0 51 255\n255 102 0\n", 2, {0, 0.2f, 1}, {1, 0.4f, 0}},
        {"{C M Y}\n0 51 255\n255 102 0\n", 2, {0, 0.2f, 1}, {1, 0.4f, 0}},
        {"LookUpTable x\nfoo\nLUT = {\n0 65535 0 0\n1 65535 13107 0\n}\n9 9 9 9\n", 2, {1, 0, 0}, {1, 0.2f, 0}},
        {"[AGSCOLORSCALE]\nPaletteType=Stepped\nBaseColors=0,0,255:255,51,0\nend\n", 2, {0, 0, 1}, {1, 0.2f, 0}},
        // Inside a table: a comment after "#", blank lines, "!" lines and TABs between fields.
        {"{ R G B }\n0 51 255 # first\n\n! note\n255\t102\t0\n", 2, {0, 0.2f, 1}, {1, 0.4f, 0}},
        // A header line without braces in a simple table: its first field alone says
        // it is no data.
        {"! SIMPLE\nR G B\n0 0 1\n1 0.5 0\n", 2, {0, 0, 1}, {1, 0.5f, 0}},
        {"! SIMPLE\nR 1 1\n0 0 1\n1 0.5 0\n", 2, {0, 0, 1}, {1, 0.5f, 0}},
        // A GeoImage file is a lookup table too.
        {"GeoImage colours\nLUT = {\n0 0 65535 0\n1 13107 0 65535\n}\n", 2, {0, 1, 0}, {0.2f, 0, 1}},
        // Other keys and lines without "=" before BaseColors have no effect; a PaletteType
        // shorter than "Smooth" is stepped.
        {"[AGSCOLORSCALE]\nName=x\n; note\nPaletteType=Step\nBaseColors=0,0,255:255,51,0\nend\n", 2, {0, 0, 1},
         {1, 0.2f, 0}},
        // Sixteen base colours, the most a scale holds, are all kept.
        {"[AGSCOLORSCALE]\nPaletteType=Stepped\nBaseColors=0,0,255:1,1,1:2,2,2:3,3,3:4,4,4:5,5,5:6,6,6:7,7,7:8,8,8:"
         "9,9,9:10,10,10:11,11,11:12,12,12:13,13,13:14,14,14:255,51,0\nend\n",
         16, {0, 0, 1}, {1, 0.2f, 0}},
    };
    for (const auto& c : cases) {
        read("t.tbl", c.text);
        EXPECT_EQ(status, 0) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(row(1)[k], c.first[k], 1e-6) << c.text;
            EXPECT_NEAR(row(c.count)[k], c.last[k], 1e-6) << c.text;
        }
    }
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(TableFile, HsvColumnsGoThroughHsvrgb) {
    read("h.tbl", "{HUE SAT VAL}\n1 1 1\n0 0 0\n");
    ASSERT_EQ(status, 0);
    const float h = 1.0f, s = 1.0f, v = 1.0f;
    float r, g, b;
    HSVRGB(&h, &s, &v, &r, &g, &b);
    EXPECT_EQ(row(1), (std::array<float, 3>{r, g, b}));
}

TEST_F(TableFile, SmoothColourScaleGives255Entries) {
    read("s.awc", "[AGSCOLORSCALE]\nPaletteType=Smooth\nBaseColors=0,0,255:255,0,0\nLogarithmic=0\n");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(count, 255);
    EXPECT_NEAR(row(1)[2], 1.0f, 1e-6);
    EXPECT_NEAR(row(255)[0], 1.0f, 1e-6);
    // Entry k is at (k - 1) / 254 of the way from the first base colour to the last.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(row(128)[k], (std::array<float, 3>{0.5f, 0, 0.5f})[k], 1e-6) << k;
    EXPECT_NEAR(row(255)[2], 0.0f, 1e-6);
    // BaseColors on the last line fails; so does a single base colour.
    read("s.awc", "[AGSCOLORSCALE]\nBaseColors=0,0,255:255,0,0\n");
    EXPECT_EQ(status, -1);
    read("s.awc", "[AGSCOLORSCALE]\nBaseColors=0,0,255\nx\n");
    EXPECT_EQ(status, -1);
    EXPECT_EQ(count, 0);
}

TEST_F(TableFile, PaletteSectionOfPackedColours) {
    std::string text = "[INFORMATION]\nname=x\n[palette]\n";
    text += "a\ncolour=255\nb\n";          // red
    text += "a\ncolour=16711680\nb\n";     // blue
    text += "a\nno colour here\nb\n";  // an entry without "=": black
    text += "a\ncolour=65280\nb\n";     // green
    read("p.awc", text);  // the rest of the 255 entries are missing: black
    ASSERT_EQ(status, 0);
    EXPECT_EQ(count, 255);
    EXPECT_EQ(row(1), (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(row(2), (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(row(3), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(row(4), (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(row(5), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(row(255), (std::array<float, 3>{0, 0, 0}));

    // A full section: every byte of a packed colour lands in its component, up to
    // the 255th entry; an entry after it is not read.
    text = "[INFORMATION]\n[palette]\n";
    text += "a\ncolour = 3368601\nb\n";    // 0x336699
    for (int entry = 2; entry < 255; ++entry) text += "a\ncolour=0\nb\n";
    text += "a\ncolour=65280\nb\n";        // green
    text += "a\ncolour=255\nb\n";
    read("p.awc", text);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(count, 255);
    EXPECT_EQ(row(1), (std::array<float, 3>{153 / 255.0f, 102 / 255.0f, 51 / 255.0f}));
    EXPECT_EQ(row(254), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(row(255), (std::array<float, 3>{0, 1, 0}));
}

TEST_F(TableFile, RejectedContentShowsItsMessage) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"0 0 1\n0 0 255\n", "The colour definitions are not valid on line 2"},
        {"{ A B }\n1 2\n", "The specified file does not appear to be a valid colour table file"},
        {"{ R G B }\n1 2 x\n", "The colour definitions are not valid on line 1"},
        {"# a comment\n{ R G B }\n1 2 3\n", "The specified file does not appear to be a valid colour table file"},
        {"{ R G B }\n1 2 300\n", "The colour definitions are not valid on line 1"},
        {"{ R G B }\n1 2 3\n1 -2 3\n", "The colour definitions are not valid on line 2"},
        // A header of no fields, inside the table or as its first line.
        {"{ R G B }\n1 2 3\n{}\n1 2 3\n", "The specified file does not appear to be a valid colour table file"},
        {"{ R G B }\n1 2 3\n{\n1 2 3\n", "The specified file does not appear to be a valid colour table file"},
        // A first line that is neither three numbers nor a known header is tried as ENVI.
        {"1 2 x\n1 2 3\n", "The specified file does not appear to be a valid colour table file"},
        {"{ R G B\n1 2 3\n", "The specified file does not appear to be a valid colour table file"},
        {"x 1 1\n0 0 1\n1 1 1\n", "The specified file does not appear to be a valid colour table file"},
        {"1 x 1\n0 0 1\n1 1 1\n", "The specified file does not appear to be a valid colour table file"},
        // A first data line whose first field is a number is data, and must be all numbers.
        {"! SIMPLE\n1 x 1\n0 0 1\n1 1 1\n", "The colour definitions are not valid on line 1"},
    };
    for (const auto& c : cases) {
        const size_t before = ui->messages().size();
        read("bad.tbl", c.text);
        EXPECT_EQ(status, -1) << c.text;
        EXPECT_EQ(count, 0) << c.text;
        ASSERT_EQ(ui->messages().size(), before + 1) << c.text;
        EXPECT_EQ(ui->messages().back(), c.message);
    }
}

TEST_F(TableFile, SilentFailures) {
    const char* texts[] = {
        "{ R G B }\n1 2 3\n",                                  // one entry
        "{ R G B }\n1 2 3 4 5\n1 1 1\n",                        // five values
        "LookUpTable\nno lut line\n",                           // no LUT line
        "[INFORMATION]\nno section\n",                          // no [palette]
        "{ R G B }\n1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\n1 1 1\n",  // 17 fields
        "   \n\n",                                              // nothing
        "[AGSCOLORSCALE]\nPaletteType=Smooth\nLogarithmic=0\n",   // no BaseColors
        "[AGSCOLORSCALE]\nBaseColors=\nx\n",                     // empty BaseColors
        "[AGSCOLORSCALE]\nBaseColors=0,0,255:255\nx\n",          // a base colour without its commas
        "[AGSCOLORSCALE]\nBaseColors=0,0,255:255,0\nx\n",        // a base colour with one comma
        // Seventeen base colours.
        "[AGSCOLORSCALE]\nBaseColors=1,1,1:1,1,1:1,1,1:1,1,1:1,1,1:1,1,1:1,1,1:1,1,1:1,1,1:1,1,1:1,1,1:1,1,1:"
        "1,1,1:1,1,1:1,1,1:1,1,1:1,1,1\nx\n",
    };
    for (const char* t : texts) {
        read("s.tbl", t);
        EXPECT_EQ(status, -1) << t;
        EXPECT_EQ(count, 0) << t;
        EXPECT_TRUE(ui->messages().empty()) << t;
    }
    std::string many = "{ R G B }\n";
    for (int i = 0; i < 4097; ++i) many += "1 2 3\n";
    read("many.tbl", many);
    EXPECT_EQ(status, -1);
    read_colour_table_file(dir.file("missing.tbl"), count, table, status);
    EXPECT_EQ(status, -1);
    read_colour_table_file("", count, table, status);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(ui->messages().empty());
}

std::string envi_file(const std::vector<std::string>& names) {
    const size_t n = names.size();
    std::string bytes(1, static_cast<char>(n));
    for (size_t p = 0; p < n; ++p)
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) bytes += static_cast<char>((i + c * 10 + p) & 0xFF);
    for (const auto& name : names) {
        std::string field = name;
        field.resize(32, ' ');
        bytes += field;
    }
    return bytes;
}

TEST_F(TableFile, EnviPalettesAreConvertedOnceAndTheReadFails) {
    read("pal.dat", envi_file({"Blue/White", "Grey"}));
    EXPECT_EQ(fs::file_size(dir.file("pal.dat")), 1601u);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0],
              "The specified ENVI palette file has been converted to Geosoft format files. Please reselect the "
              "desired palette.");
    const std::string grey = testsupport::TempDir::read(dir.file("Grey.tbl"));
    const std::string blue = testsupport::TempDir::read(dir.file("Blue_White.tbl"));
    EXPECT_EQ(std::count(grey.begin(), grey.end(), '\n'), 257);
    EXPECT_EQ(grey.substr(0, 25), "{   red  green   blue }\r\n");
    EXPECT_EQ(grey.substr(25, 23), "      1     11     21\r\n");
    // The converted table reads back as a bracketed table.
    int32_t c2 = 0, s2 = 0;
    ColourRampTable t2;
    read_colour_table_file(dir.file("Blue_White.tbl"), c2, t2, s2);
    EXPECT_EQ(s2, 0);
    EXPECT_EQ(c2, 256);
    EXPECT_FLOAT_EQ(t2.at(256, 0), 255.0f / 255.0f);
    // A second conversion keeps the tables there.
    dir.write("Grey.tbl", "mine");
    read("pal.dat", envi_file({"Blue/White", "Grey"}));
    EXPECT_EQ(testsupport::TempDir::read(dir.file("Grey.tbl")), "mine");
    (void)blue;
}

TEST_F(TableFile, EnviPaletteNamesNeverLeaveTheFolder) {
    fs::create_directory(dir.path() / "in");
    const std::string nul_name = std::string("ab\0cd", 5);
    read("in/pal.dat", envi_file({"../up", "..\\back", nul_name, "\x01x"}));
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(fs::exists(dir.path() / "in" / ".._up.tbl"));
    EXPECT_TRUE(fs::exists(dir.path() / "in" / ".._back.tbl"));
    EXPECT_TRUE(fs::exists(dir.path() / "in" / "ab_cd.tbl"));
    EXPECT_TRUE(fs::exists(dir.path() / "in" / "_x.tbl"));
    // Names padded with NULs lose the padding; a DEL character becomes "_".
    read("in/pal.dat", envi_file({"Pad" + std::string(29, '\0'), "de\x7fl"}));
    EXPECT_TRUE(fs::exists(dir.path() / "in" / "Pad.tbl"));
    EXPECT_TRUE(fs::exists(dir.path() / "in" / "de_l.tbl"));
    EXPECT_FALSE(fs::exists(dir.path() / "up.tbl"));
    size_t outside = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) outside += e.is_regular_file();
    EXPECT_EQ(outside, 0u);
}

TEST_F(TableFile, EnviFileOfTheWrongLengthIsNotValid) {
    std::string bytes = envi_file({"Grey"});
    bytes.pop_back();
    read("pal.dat", bytes);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "The specified file does not appear to be a valid colour table file");
    EXPECT_FALSE(fs::exists(dir.file("Grey.tbl")));
}

} // namespace
