// The DXF colour-index table and the nearest-colour lookup.
#include "app/modelfiles/Module_DXF_defs.h"

#include <cstdlib>

#include "app/scene/OpenGL_rgb.h"

namespace Module_DXF_defs {

namespace {

struct Rgb {
    int red, green, blue;
};

constexpr std::int32_t pack(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }

// Numbers 1 to 9.
constexpr std::array<Rgb, 9> kNamedColours = {{
    {255, 0, 0},
    {255, 255, 0},
    {0, 255, 0},
    {0, 255, 255},
    {0, 0, 255},
    {255, 0, 255},
    {0, 0, 0},  // black, where drawing programs show white on a dark screen
    {128, 128, 128},
    {192, 192, 192},
}};

// The pure colour of each hue 1 to 24, components in quarters of full intensity.
constexpr std::array<Rgb, 24> kHueQuarters = {{
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
}};

// The stored byte of shade factor f (rows 1, 0.65, 0.5, 0.3, 0.15) times the
// component m (columns 0, 1/4, 1/2, 5/8, 3/4, 7/8, 1): the single-precision unit
// value times 255, rounded half to even.
constexpr std::array<std::array<int, 7>, 5> kShadeBytes = {{
    {0, 64, 128, 159, 191, 223, 255},
    {0, 41, 83, 104, 124, 145, 166},
    {0, 32, 64, 80, 96, 112, 128},
    {0, 19, 38, 48, 57, 67, 77},
    {0, 10, 19, 24, 29, 33, 38},
}};

// Numbers 250 to 255.
constexpr std::array<int, 6> kGreys = {84, 118, 152, 187, 221, 255};

// The column of kShadeBytes for a component given in eighths (0, 2, 4, 5, 6, 7, 8).
int shade_column(int eighths) { return eighths <= 4 ? eighths / 2 : eighths - 2; }

// The stored byte of one component (in quarters) of a hue at shade s (0 to 9):
// the full colour for an even shade, half-way to white for an odd one.
int shade_byte(int quarters, int shade) {
    const int eighths = shade % 2 == 0 ? 2 * quarters : 4 + quarters;
    return kShadeBytes[static_cast<std::size_t>(shade / 2)][static_cast<std::size_t>(shade_column(eighths))];
}

} // namespace

DxfColourTable& dxf_colour_table() {
    static DxfColourTable table{};
    return table;
}

void init_dxf_colour_table() {
    DxfColourTable& table = dxf_colour_table();
    table[0] = 0;
    for (std::size_t n = 1; n <= kNamedColours.size(); ++n) {
        const Rgb& c = kNamedColours[n - 1];
        table[n] = pack(c.red, c.green, c.blue);
    }
    for (int n = 10; n <= 249; ++n) {
        const Rgb& hue = kHueQuarters[static_cast<std::size_t>(n / 10 - 1)];
        const int shade = n % 10;
        table[static_cast<std::size_t>(n)] =
            pack(shade_byte(hue.red, shade), shade_byte(hue.green, shade), shade_byte(hue.blue, shade));
    }
    for (std::size_t i = 0; i < kGreys.size(); ++i) {
        const int grey = kGreys[i];
        table[250 + i] = pack(grey, grey, grey);
    }
}

std::int32_t nearest_dxf_colour_index(std::int32_t colour) {
    const DxfColourTable& table = dxf_colour_table();
    const int red = OpenGL::red_of_rgb(colour);
    const int green = OpenGL::green_of_rgb(colour);
    const int blue = OpenGL::blue_of_rgb(colour);
    const auto distance = [&](std::int32_t entry) {
        return std::abs(red - OpenGL::red_of_rgb(entry)) + std::abs(green - OpenGL::green_of_rgb(entry)) +
               std::abs(blue - OpenGL::blue_of_rgb(entry));
    };
    std::int32_t best = kFirstColourIndex;
    int best_distance = distance(table[kFirstColourIndex]);
    for (std::int32_t n = kFirstColourIndex + 1; n <= kLastColourIndex && best_distance > 0; ++n) {
        const int d = distance(table[static_cast<std::size_t>(n)]);
        if (d < best_distance) {
            best = n;
            best_distance = d;
        }
    }
    return best;
}

} // namespace Module_DXF_defs
