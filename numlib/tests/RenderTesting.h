#pragma once
// Shared pieces of the grid-renderer tests: random and given working grids
// written from ground rows (row 0 the southern row), the pixels of a written
// BMP or TIFF read back (rows from the south, each pixel as red, green, blue,
// alpha or a palette index) and compared with a reference, what ImageMagick
// reads of a picture, the tables the renderers take, and the light, gradient
// files and node-by-node rules of the sun-shaded pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "GeosoftGridTesting.h"
#include "numlib/gridfile/GridHeaders.h"
#include "quantrel.h"

namespace render_test {

// The dummy of a working grid: a node without a value.
constexpr float kDummy = -1e32f;

// The level (1..4096) of a value with data on the renderers' scale, worked out
// independently of the library: 1 at or below zmin, 4096 at or above zmax, else
// the linear level j, its equalised level (|mode| 2) or its logarithmic level
// (|mode| 3). Reversal is left to the caller.
inline int reference_level(float v, float zmin, float zmax, int mode, const std::vector<int32_t>& eq) {
    if (v <= zmin) return 1;
    if (v >= zmax) return 4096;
    const float step = (zmax - zmin) / 4095.0f;
    const int j = static_cast<int>((v - zmin) / step) + 1;
    if (std::abs(mode) == 2) return eq[j - 1];
    if (std::abs(mode) == 3) return static_cast<int>(std::log10(static_cast<float>(j)) / 3.61236f * 4095.0f + 1.0f);
    return j;
}

// The level (1..4096) of a value with data on the colour-ramp renderers' scale
// (GRIDCOLTAB_TO_BMP, GRD2BMPCOLTAB): as reference_level, but the logarithmic
// level is trunc(log10(j) / 3.61236 x 4096 + 1), at most 4096. Reversal is
// left to the caller.
inline int reference_ramp_level(float v, float zmin, float zmax, int mode, const std::vector<int32_t>& eq) {
    if (v <= zmin) return 1;
    if (v >= zmax) return 4096;
    const float step = (zmax - zmin) / 4095.0f;
    const int j = static_cast<int>((v - zmin) / step) + 1;
    if (std::abs(mode) == 2) return eq[j - 1];
    if (std::abs(mode) == 3)
        return std::min(4096, static_cast<int>(std::log10(static_cast<float>(j)) / 3.61236f * 4096.0f + 1.0f));
    return j;
}

// Calls call(routine, rhdr) or, when `single`, call(twin, the headers narrowed
// to 4-byte reals): a single-precision twin takes the same arguments as its
// routine with single-precision real headers.
template <typename Header, typename Routine, typename Twin, typename Call>
void call_routine_or_twin(bool single, const Header& rhdr, Routine routine, Twin twin, Call&& call) {
    if (single) {
        const std::vector<float> narrowed(rhdr.begin(), rhdr.end());
        call(twin, narrowed.data());
    } else {
        call(routine, rhdr.data());
    }
}

// A grid of nx x ny values given by ground rows from the south.
struct Grid {
    int32_t nx = 0;
    int32_t ny = 0;
    std::vector<float> south_first;  // nx values per row, the southern row first
    float at(int32_t row0, int32_t col0) const { return south_first[static_cast<size_t>(row0) * nx + col0]; }
};

// A grid of random values in [low, high) with about one dummy in `gap` nodes.
inline Grid random_grid(int32_t nx, int32_t ny, float low, float high, int gap, std::mt19937& rng) {
    Grid g{nx, ny, {}};
    std::uniform_real_distribution<float> value(low, high);
    std::uniform_int_distribution<int> pick(0, gap - 1);
    for (int32_t i = 0; i < nx * ny; ++i) g.south_first.push_back(pick(rng) == 0 ? kDummy : value(rng));
    return g;
}

// Writes `g` as a working grid stored north row first (KX -2) or south first (KX 1).
inline std::string write_working_grid(const testsupport::TempDir& dir, const std::string& name, const Grid& g,
                                      int32_t kx = -2, double x0 = 1000.0, double y0 = 2000.0, double de = 10.0,
                                      double dv = 20.0) {
    std::vector<float> stored;
    for (int32_t r = 0; r < g.ny; ++r) {
        const int32_t ground = kx == 1 ? r : g.ny - 1 - r;
        stored.insert(stored.end(), g.south_first.begin() + static_cast<ptrdiff_t>(ground) * g.nx,
                      g.south_first.begin() + static_cast<ptrdiff_t>(ground + 1) * g.nx);
    }
    return geosoft_test::write_real_grid(dir, name, g.nx, g.ny, kx, stored, x0, y0, de, dv);
}

// One pixel of a picture: a palette index, or red, green, blue and alpha.
struct Pixel {
    int index = -1;
    int red = 0, green = 0, blue = 0, alpha = 255;
    bool operator==(const Pixel&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << p.index << " (" << p.red << ", " << p.green << ", " << p.blue << ", " << p.alpha << ")";
}

struct Picture {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::vector<Pixel> south_first;  // width pixels per row, the bottom row first
    bool zero_padding = true;        // a BMP's bytes after each row's pixels are all 0
    const Pixel& at(int row0, int col0) const { return south_first[static_cast<size_t>(row0) * width + col0]; }
};

// Compares every pixel of `p` with want(r0, c0) (r0 = 0 the bottom row),
// reporting the first few that differ.
template <typename Want>
void expect_pixels(const Picture& p, Want want) {
    int mismatches = 0;
    for (int r = 0; r < p.height; ++r)
        for (int c = 0; c < p.width; ++c) {
            const Pixel expected = want(r, c);
            if (!(p.at(r, c) == expected) && ++mismatches <= 5)
                ADD_FAILURE() << "row " << r << " column " << c << ": got " << p.at(r, c) << " wanted " << expected;
        }
    EXPECT_EQ(mismatches, 0);
}

template <typename T>
T read_le(const std::string& bytes, size_t at) {
    T v{};
    if (at + sizeof(T) <= bytes.size()) std::memcpy(&v, bytes.data() + at, sizeof(T));
    return v;
}

// A BMP as the picture writer makes it (bottom-up rows padded to 4 bytes).
inline Picture read_bmp(const std::string& path) {
    const std::string bytes = testsupport::TempDir::read(path);
    Picture p;
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return p;
    const auto offset = read_le<uint32_t>(bytes, 10);
    p.width = read_le<int32_t>(bytes, 18);
    p.height = read_le<int32_t>(bytes, 22);
    p.bits = read_le<uint16_t>(bytes, 28);
    const size_t bpp = p.bits / 8;
    const size_t row_bytes = (bpp * p.width + 3) / 4 * 4;
    for (int r = 0; r < p.height; ++r) {
        for (int c = 0; c < p.width; ++c) {
            const size_t at = offset + r * row_bytes + c * bpp;
            Pixel px;
            if (bpp == 1) {
                px.index = static_cast<uint8_t>(bytes.at(at));
            } else {
                px.blue = static_cast<uint8_t>(bytes.at(at));
                px.green = static_cast<uint8_t>(bytes.at(at + 1));
                px.red = static_cast<uint8_t>(bytes.at(at + 2));
            }
            p.south_first.push_back(px);
        }
        for (size_t at = offset + r * row_bytes + bpp * p.width; at < offset + (r + 1) * row_bytes; ++at)
            if (bytes.at(at) != 0) p.zero_padding = false;
    }
    return p;
}

// The strips of a TIFF as the picture writer makes it: they end the file, one
// row each from the top, 1 byte (8-bit) or 4 bytes (red, green, blue, alpha) per pixel.
inline Picture read_tiff(const std::string& path, int width, int height, int bits) {
    const std::string bytes = testsupport::TempDir::read(path);
    Picture p;
    p.width = width;
    p.height = height;
    p.bits = bits;
    const size_t bpp = bits == 8 ? 1 : 4;
    const size_t start = bytes.size() - bpp * width * height;
    for (int r = height - 1; r >= 0; --r) {
        for (int c = 0; c < width; ++c) {
            const size_t at = start + (static_cast<size_t>(r) * width + c) * bpp;
            Pixel px;
            if (bpp == 1) {
                px.index = static_cast<uint8_t>(bytes.at(at));
            } else {
                px.red = static_cast<uint8_t>(bytes.at(at));
                px.green = static_cast<uint8_t>(bytes.at(at + 1));
                px.blue = static_cast<uint8_t>(bytes.at(at + 2));
                px.alpha = static_cast<uint8_t>(bytes.at(at + 3));
            }
            p.south_first.push_back(px);
        }
    }
    return p;
}

// What ImageMagick reads of a picture: its size `size` ("width height") and,
// at column x and row y (0 = top), the colour red, green, blue.
inline void expect_magick_reads(const std::string& path, const std::string& size, int x, int y, int red, int green,
                                int blue) {
    const auto read_size = oracle::run("identify -format '%w %h' '" + path + "' 2>/dev/null");
    ASSERT_TRUE(read_size);
    EXPECT_EQ(*read_size, size);
    const auto text = oracle::run("convert '" + path + "[1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                                  "]' -alpha off -depth 8 txt:- 2>/dev/null");
    ASSERT_TRUE(text);
    const std::string expected =
        "(" + std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue) + ")";
    EXPECT_NE(text->find(expected), std::string::npos) << *text << " expected " << expected;
}

// A BITMAP_COLOUR_TABLE: COLOURS(256, 3).
struct ColourTable {
    std::vector<int32_t> data = std::vector<int32_t>(3 * 256, 0);
    void set(int i, int r, int g, int b) {
        data[i - 1] = r;
        data[256 + i - 1] = g;
        data[512 + i - 1] = b;
    }
    int red(int i) const { return data[i - 1]; }
    int green(int i) const { return data[256 + i - 1]; }
    int blue(int i) const { return data[512 + i - 1]; }
};

// Colours that tell their number: colour i = (i - 1, 255 - (i - 1), (7 i) mod 256).
inline ColourTable numbered_colours() {
    ColourTable t;
    for (int i = 1; i <= 256; ++i) t.set(i, i - 1, 255 - (i - 1), (7 * i) % 256);
    return t;
}

// An EQUALISATION_TABLE rising from 1 to 4096 unevenly.
inline std::vector<int32_t> uneven_equalisation() {
    std::vector<int32_t> eq(4096);
    for (int k = 1; k <= 4096; ++k) {
        const double f = static_cast<double>(k) / 4096.0;
        eq[k - 1] = std::max(1, std::min(4096, static_cast<int>(4096.0 * f * f) + 1));
    }
    return eq;
}

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// The light and slope values the grid viewer passes for an azimuth, an
// inclination and a contrast.
struct Light {
    float lx, ly, lz, dmin, dmax;
    std::vector<float> slopes;
    Light(double azimuth, double inclination, double contrast) {
        lx = static_cast<float>(std::sin(azimuth * kDegree) * std::cos(inclination * kDegree));
        ly = static_cast<float>(std::cos(azimuth * kDegree) * std::cos(inclination * kDegree));
        lz = static_cast<float>(std::sin(inclination * kDegree));
        dmin = static_cast<float>(std::cos((180.0 - inclination) * kDegree));
        dmax = static_cast<float>(contrast > 0 ? 1.0 / contrast : 1.0);
        for (int i = 0; i < 64; ++i) slopes.push_back(static_cast<float>(std::sin((i - 31.5) * 180.0 / 64.0 * kDegree)));
    }
};

// A working grid and the gradient file GRDDRV makes of it.
struct SunFiles {
    Grid g;
    std::string grid, sun;
    std::vector<int16_t> codes;  // stored rows from the north: nx first codes, then nx second codes
    // The gradient codes of the node in ground row r0 (0 = south), column k.
    int first(int r0, int k) const { return codes[static_cast<size_t>(g.ny - 1 - r0) * 2 * g.nx + k]; }
    int second(int r0, int k) const { return codes[static_cast<size_t>(g.ny - 1 - r0) * 2 * g.nx + g.nx + k]; }
};

// Writes `g` as the working grid `stem`.grd and its gradient file `stem`.sun.
inline SunFiles write_sun_files(const testsupport::TempDir& dir, const std::string& stem, const Grid& g) {
    SunFiles f;
    f.g = g;
    f.grid = write_working_grid(dir, stem + ".grd", g);
    gridfile::GridHeaderRecords h;
    int32_t status = 0, ierr = 9;
    GRDRDH(f.grid.data(), static_cast<int32_t>(f.grid.size()), h.iheader, h.rheader, h.cheader, 512, &status);
    f.sun = dir.file(stem + ".sun");
    GRDDRV(f.grid.data(), static_cast<int32_t>(f.grid.size()), h.iheader, h.rheader, f.sun.data(),
           static_cast<int32_t>(f.sun.size()), &ierr);
    EXPECT_EQ(ierr, 0) << f.sun;
    f.codes = geosoft_test::stored_elements<int16_t>(f.sun);
    return f;
}

// The sun-shaded picture's rules for a node with a value and a gradient,
// written out from their description: the shade (0..63) of gradient codes a
// and b under `l`, the relief inverted by REV 2, worked out with three square roots.
inline int sun_reference_shade(int a, int b, int rev, const Light& l) {
    int p = a / 4, q = b / 4;
    if (rev == 2) p = 63 - p, q = 63 - q;
    const float s = l.slopes[p], t = l.slopes[q];
    const float d = 1.0f - (s * s) * (t * t);
    const float u = s * std::sqrt((1.0f - t * t) / d);
    const float w = t * std::sqrt((1.0f - s * s) / d);
    const float n = std::sqrt(std::max(0.0f, 1.0f - u * u - w * w));
    const float f = std::min(1.0f, std::max(0.0f, (l.lx * u + l.ly * w + l.lz * n - l.dmin) / (l.dmax - l.dmin)));
    return static_cast<int>(63.99f * f);
}

// The colour level (0..4095) of value v over zmin..zmax: t0 = trunc((v - zmin) /
// step), equalised for MODE 2, logarithmic for |MODE| 3, reversed by REV 2.
inline int sun_reference_level(float v, float zmin, float zmax, int mode, int rev, const std::vector<int32_t>& eq) {
    const float step = (zmax - zmin) / 4095.0f;
    const int t0 = static_cast<int>(std::max(-1.0f, std::min(5000.0f, (v - zmin) / step)));
    int level = t0 <= 0 ? 0 : t0 >= 4096 ? 4095 : t0;
    if (t0 > 0 && t0 < 4096 && mode == 2) level = eq[t0 - 1] - 1;
    if (t0 > 0 && t0 < 4096 && std::abs(mode) == 3)
        level = std::min(static_cast<int>(std::log10(static_cast<float>(t0 + 1)) / 3.61236f * 4096.0f), 4095);
    return rev == 2 ? 4095 - level : level;
}

// The pixel of colour level `level` and shade h: the palette index of an 8-bit
// picture, else the sun-shaded scheme's colour with exact black and white moved inwards.
inline Pixel sun_reference_pixel(int level, int h, int bits, int32_t ntab, const std::vector<float>& table) {
    if (bits == 8) return Pixel{1 + level * 15 / 4096 + 15 * (h * 15 / 64), 0, 0, 0, 255};
    float r = 0, g = 0, b = 0, v01 = static_cast<float>(level) / 4095.0f,
          shade = (static_cast<float>(h) - 31.5f) / 35.0f, one = 1.0f;
    int32_t code = 5;
    CLCRGB(&v01, &shade, &one, &code, &ntab, table.data(), &r, &g, &b);
    Pixel px{-1, static_cast<int>(255.0f * r), static_cast<int>(255.0f * g), static_cast<int>(255.0f * b), 255};
    if (px.red == 0 && px.green == 0 && px.blue == 0) px.red = px.green = px.blue = 1;
    if (px.red == 255 && px.green == 255 && px.blue == 255) px.red = px.green = px.blue = 254;
    return px;
}

} // namespace render_test
