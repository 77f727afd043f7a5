// The DXF colour-index table against the stated entries (named colours, greys,
// the listed shades and the byte table of every shade), and the nearest-colour
// lookup as a table of cases.
#include "app/modelfiles/Module_DXF_defs.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/scene/OpenGL_rgb.h"

namespace {

using Module_DXF_defs::dxf_colour_table;
using Module_DXF_defs::init_dxf_colour_table;
using Module_DXF_defs::nearest_dxf_colour_index;

std::int32_t rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

TEST(DxfColourTableTest, EntriesAreTheStatedColours) {
    dxf_colour_table().fill(0);
    init_dxf_colour_table();
    struct Entry {
        int number, r, g, b;
    };
    const std::vector<Entry> entries = {
        {1, 255, 0, 0},     {2, 255, 255, 0},   {3, 0, 255, 0},     {4, 0, 255, 255},   {5, 0, 0, 255},
        {6, 255, 0, 255},   {7, 0, 0, 0},       {8, 128, 128, 128}, {9, 192, 192, 192}, {10, 255, 0, 0},
        {11, 255, 128, 128}, {12, 166, 0, 0},   {13, 166, 83, 83},  {21, 255, 159, 128}, {56, 77, 77, 0},
        {220, 255, 0, 191}, {221, 255, 128, 223}, {229, 38, 19, 33}, {230, 255, 0, 128}, {240, 255, 0, 64},
        {249, 38, 19, 24},  {250, 84, 84, 84},  {251, 118, 118, 118}, {252, 152, 152, 152}, {253, 187, 187, 187},
        {254, 221, 221, 221}, {255, 255, 255, 255},
    };
    for (const Entry& e : entries)
        EXPECT_EQ(dxf_colour_table()[static_cast<std::size_t>(e.number)], rgb(e.r, e.g, e.b)) << "number " << e.number;

    // Every shade's components come from its row of the byte table, and the
    // even shades of a hue are the odd shades' colours before they are lightened.
    const std::vector<std::set<int>> rows = {{0, 64, 128, 159, 191, 223, 255},
                                             {0, 41, 83, 104, 124, 145, 166},
                                             {0, 32, 64, 80, 96, 112, 128},
                                             {0, 19, 38, 48, 57, 67, 77},
                                             {0, 10, 19, 24, 29, 33, 38}};
    for (int n = 10; n <= 249; ++n) {
        const std::int32_t c = dxf_colour_table()[static_cast<std::size_t>(n)];
        const std::set<int>& row = rows[static_cast<std::size_t>((n % 10) / 2)];
        for (const int component : {OpenGL::red_of_rgb(c), OpenGL::green_of_rgb(c), OpenGL::blue_of_rgb(c)})
            EXPECT_TRUE(row.count(component)) << "number " << n << " component " << component;
        // An odd shade is never darker than the even shade before it.
        if (n % 2 == 1) {
            const std::int32_t even = dxf_colour_table()[static_cast<std::size_t>(n - 1)];
            EXPECT_GE(OpenGL::red_of_rgb(c), OpenGL::red_of_rgb(even)) << n;
            EXPECT_GE(OpenGL::green_of_rgb(c), OpenGL::green_of_rgb(even)) << n;
            EXPECT_GE(OpenGL::blue_of_rgb(c), OpenGL::blue_of_rgb(even)) << n;
        }
    }

    // A second fill gives the same table.
    const Module_DXF_defs::DxfColourTable first = dxf_colour_table();
    init_dxf_colour_table();
    EXPECT_EQ(dxf_colour_table(), first);
}

TEST(DxfColourTableTest, NearestColourNumbers) {
    init_dxf_colour_table();
    struct Case {
        const char* what;
        std::int32_t colour;
        std::int32_t number;
    };
    const std::vector<Case> cases = {
        {"black", rgb(0, 0, 0), 7},
        {"white", rgb(255, 255, 255), 255},
        {"pure red: 1, not 10", rgb(255, 0, 0), 1},
        {"mid grey", rgb(128, 128, 128), 8},
        {"a grey at distance 3", rgb(127, 127, 127), 8},
        {"dark red", rgb(200, 10, 10), 12},
        {"dark grey", rgb(100, 100, 100), 250},
        {"exact shade", rgb(38, 19, 33), 229},
        // 4 from 2 (255, 255, 0) and 4 from 50 (255, 255, 0 as well): the lower number.
        {"a tie goes to the lower number", rgb(255, 251, 0), 2},
        {"bits above blue are ignored", rgb(0, 0, 255) + (1 << 24), 5},
    };
    for (const Case& c : cases) EXPECT_EQ(nearest_dxf_colour_index(c.colour), c.number) << c.what;

    // While the table is empty every colour gives 1.
    dxf_colour_table().fill(0);
    EXPECT_EQ(nearest_dxf_colour_index(rgb(10, 200, 30)), 1);
    init_dxf_colour_table();
}

} // namespace
