#pragma once
// Shared pieces of the compositor tests (IMAGE_TO_BMP, IMG2BMP): four working
// grids with hand-made sun-gradient files, the arguments of a call, and a
// reference that composes one output pixel straight from the written rules,
// pixel by pixel and without the library's tables (colours through the
// already-tested CLCRGB, RGBHSV and HSVRGB), compared with every pixel of a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "RenderTesting.h"
#include "quantrel.h"

namespace compositor_test {

using render_test::Grid;
using render_test::Pixel;

using render_test::kDummy;

// One input: its values (south-first), its gradient codes as stored (rows from
// the north, nx first codes then nx second codes), and its files.
struct Input {
    Grid g;
    std::vector<int16_t> codes;
    std::string grid, sun;
    // Source row r counted from the north, column c, both from 1.
    float value(int r, int c) const { return g.at(g.ny - r, c - 1); }
    int first(int r, int c) const { return codes[static_cast<size_t>(r - 1) * 2 * g.nx + c - 1]; }
    int second(int r, int c) const { return codes[static_cast<size_t>(r - 1) * 2 * g.nx + g.nx + c - 1]; }
};

// A grid of random values in [low, high) with about one dummy in `gap` and,
// now and then, a value of exactly -1e30 (the highest without data), and a
// gradient file of random codes: mostly 9..246, some at the ends of the valid
// range (first code 1, either code 255), some 0 (no gradient), and now and then
// codes just outside the slope table (256, 300, below 0).
inline Input make_input(const testsupport::TempDir& dir, const std::string& stem, int nx, int ny, float low,
                        float high, std::mt19937& rng, int gap = 7) {
    Input in;
    in.g = render_test::random_grid(nx, ny, low, high, gap, rng);
    for (size_t k = 5; k < in.g.south_first.size(); k += 29) in.g.south_first[k] = -1e30f;
    in.grid = render_test::write_working_grid(dir, stem + ".grd", in.g);
    std::uniform_int_distribution<int> code(9, 246);
    std::uniform_int_distribution<int> odd(0, 40);
    for (int r = 0; r < ny; ++r) {
        for (int k = 0; k < nx; ++k) {
            const int o = odd(rng);
            in.codes.push_back(static_cast<int16_t>(o == 0   ? 0
                                                    : o == 1 ? 300
                                                    : o == 2 ? -3
                                                    : o == 3 ? 1
                                                    : o == 4 ? 255
                                                    : o == 5 ? 256
                                                             : code(rng)));
        }
        for (int k = 0; k < nx; ++k) {
            const int o = odd(rng);
            in.codes.push_back(static_cast<int16_t>(o == 0   ? -7
                                                    : o == 1 ? 0
                                                    : o == 2 ? 255
                                                    : o == 3 ? 256
                                                             : code(rng)));
        }
    }
    geosoft_test::RawHeader h;
    h.es = 2;
    h.sf = 1;
    h.ne = 2 * nx;
    h.nv = ny;
    h.kx = -2;
    in.sun = geosoft_test::write_grid(dir, stem + ".sun", h, geosoft_test::short_bytes(in.codes));
    return in;
}

// Names each followed by a carriage return.
inline std::string name_list(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += n + "\r";
    return text;
}

// Four inputs of the given sizes (columns, rows) made by make_input in turn
// from one seed: values from -10 to 110 in inputs 1 to 3 and from -5 to 60 in
// input 4, about one dummy in `gap`; FILES names all four, SUNFILES the
// gradient files of the first three.
struct Scene {
    testsupport::TempDir dir;
    std::array<Input, 4> in;
    std::string files, suns;
    Scene(uint32_t seed, const std::array<std::array<int, 2>, 4>& sizes, int gap) {
        std::mt19937 rng(seed);
        const std::array<const char*, 4> stems{"one", "two", "three", "four"};
        for (size_t m = 0; m < in.size(); ++m)
            in[m] = make_input(dir, stems[m], sizes[m][0], sizes[m][1], m < 3 ? -10.0f : -5.0f, m < 3 ? 110.0f : 60.0f,
                               rng, gap);
        files = name_list({in[0].grid, in[1].grid, in[2].grid, in[3].grid});
        suns = name_list({in[0].sun, in[1].sun, in[2].sun});
    }
    std::array<const Input*, 4> inputs() const { return {&in[0], &in[1], &in[2], &in[3]}; }
};

// The arguments of IMAGE_TO_BMP (and, where they exist, of IMG2BMP), lit from
// an azimuth of 135 degrees, an inclination of 30 and a contrast of 1.5.
struct Args : render_test::Light {
    // 13 columns: a BMP row of 8-bit or 24-bit pixels ends in padding. Input 4
    // is shifted two rows so that some rows hold input 1 but not input 4.
    int32_t nx = 13, ny = 10, colstep = 1, rowstep = 1;
    std::array<int32_t, 4> kind{2, 2, 2, 0}, coloff{0, -2, 1, 0}, rowoff{0, 1, -2, 2};
    int32_t background = 0;
    std::array<int32_t, 4> rev{1, 1, 1, 1};
    int32_t ncol = 255, ntab = 0;
    std::vector<float> table = std::vector<float>(3 * 4096, 0.0f);
    int32_t mode = 2, showall = 0, blend = 0;
    float fmin = 0.1f, fmax = 0.95f;
    std::array<int32_t, 4> stretch{1, 1, 1, 1};
    std::array<float, 5> zmin{10.0f, 5.0f, 0.0f, 20.0f, 0.0f};
    std::array<float, 5> zmax{90.0f, 80.0f, 100.0f, 70.0f, 50.0f};
    std::array<float, 5> zstep{};
    std::vector<int32_t> eqtab = std::vector<int32_t>(5 * 4096, 1);
    std::array<float, 4> zadd{0.0f, 3.0f, -4.0f, 0.0f};
    int32_t bits = 24, epsg = 0;

    Args() : Light(135.0, 30.0, 1.5) {
        for (int c = 0; c < 5; ++c) zstep[c] = (zmax[c] - zmin[c]) / 4095.0f;
        // Five different uneven equalisation tables.
        for (int c = 0; c < 5; ++c)
            for (int k = 1; k <= 4096; ++k) {
                const double f = static_cast<double>(k) / 4096.0;
                eqtab[static_cast<size_t>(c) * 4096 + k - 1] =
                    std::clamp(static_cast<int>(4096.0 * std::pow(f, 1.0 + 0.3 * c)) + 1, 1, 4096);
            }
    }
    int32_t* table5() { return eqtab.data() + 4 * 4096; }
};

// The arguments of one case of a table of compositor cases, which names the
// mode, depth, stretches, reversals, blend, SHOWALL, NTAB, KIND(4) and
// background: in mode 7 the three grids overlap more, and a ramp runs red,
// then green, then blue.
template <typename Case>
Args case_args(const Case& c) {
    Args a;
    a.mode = c.mode;
    a.bits = c.bits;
    a.stretch = c.stretch;
    a.rev = c.rev;
    a.blend = c.blend;
    a.showall = c.showall;
    a.ntab = c.ntab;
    a.kind[3] = c.kind4;
    a.background = c.background;
    if (c.mode == 7) a.coloff = a.rowoff = {0, 0, 0, 0};
    if (c.ntab > 0) {
        a.table[0] = 1.0f;
        a.table[4096 + 1] = 1.0f;
        a.table[2 * 4096 + 2] = 1.0f;
    }
    return a;
}

// What differs between the two compositors, and the picture's kind.
struct Flavour {
    bool img2bmp = false;  // IMG2BMP: header ranges, unbounded mode 7 factor, mode 5 shade 1.8 s - 0.9
    bool tiff = false;
    bool palette_output = false;
    bool step_indexes = false;  // "BITS 8"
    std::array<double, 4> display_low{}, display_high{};  // RHDR(14), RHDR(15) of each input (IMG2BMP)
};

inline bool has_data(float v) { return v > -1e30f; }

// A level scale as the reference applies it.
struct Scale {
    float low = 0, high = 0, step = 1;
    bool header = false;
    double dlow = 0, dhigh = 0;
    // trunc((v - low) / step) of the clamped value (values here keep it finite).
    int raw(float v) const {
        if (header) {
            double d = v;
            if (d > dhigh) d = dhigh;
            if (d < dlow) d = dlow;
            const float f = static_cast<float>(d);
            return static_cast<int>(std::trunc(std::max(-2.0, std::min(1e6, (static_cast<double>(f) - dlow) / step))));
        }
        float c = v;
        if (c > high) c = high;
        if (c < low) c = low;
        return static_cast<int>(std::max(-2.0f, std::min(1e6f, (c - low) / step)));
    }
    float clamped(float v) const {
        if (header) {
            double d = v;
            if (d > dhigh) d = dhigh;
            if (d < dlow) d = dlow;
            return static_cast<float>(d);
        }
        float c = v;
        if (c > high) c = high;
        if (c < low) c = low;
        return c;
    }
};

// The final level of a raw level: 0 at or below 0, 4095 from `top`, stretch, reversal.
inline int final_level(int raw, int stretch, const int32_t* eq, int rev, int top = 4096) {
    int l = 0;
    if (raw <= 0)
        l = 0;
    else if (raw >= top)
        l = 4095;
    else if (stretch == 2)
        l = std::max(eq[raw - 1] - 1, 0);
    else if (stretch == 3)
        l = static_cast<int>(std::log10(static_cast<float>(raw)) / 3.61236f * 4095.0f + 1.0f);
    else
        l = raw;
    return rev == 2 ? 4095 - l : l;
}

inline Pixel background(const Args& a, const Flavour& f) {
    if (f.palette_output) return Pixel{0, 0, 0, 0, 255};
    const int g = a.background == 1 ? 0 : 255;
    return Pixel{-1, g, g, g, f.tiff ? 0 : 255};
}

inline Pixel bytes_pixel(int r, int g, int b) { return Pixel{-1, r, g, b, 255}; }

// The row writer's 24-bit colour of level k and shade s.
inline Pixel colour_pixel(const Args& a, const Flavour& f, int k, float shade) {
    float v = static_cast<float>(k) / 4095.0f, zero = 0.0f, one = 1.0f, r = 0, g = 0, b = 0;
    int32_t code = a.mode, ntab = a.ntab, two = 2, five = 5, grey = 1;
    const auto relight = [&](float factor) {
        CLCRGB(&v, &zero, &one, &two, &ntab, a.table.data(), &r, &g, &b);
        float h = 0, s = 0, val = 0;
        RGBHSV(&r, &g, &b, &h, &s, &val);
        val = factor * val * shade;
        HSVRGB(&h, &s, &val, &r, &g, &b);
    };
    if (a.mode == 5 && a.ntab <= 0) {
        float sh = f.img2bmp ? 1.8f * shade - 0.9f : 2.0f * shade - 1.0f;
        CLCRGB(&v, &sh, &one, &five, &ntab, a.table.data(), &r, &g, &b);
    } else if (a.mode == 5) {
        relight(1.2f);
    } else if (a.mode == 6 && shade >= 0.0f) {
        relight(1.0f);
    } else if (a.mode == 6) {
        float sh = 2.0f * shade - 1.0f;
        CLCRGB(&v, &sh, &one, &grey, &ntab, a.table.data(), &r, &g, &b);
    } else {
        CLCRGB(&v, &zero, &one, &code, &ntab, a.table.data(), &r, &g, &b);
    }
    Pixel p = bytes_pixel(static_cast<int>(255.0f * r), static_cast<int>(255.0f * g), static_cast<int>(255.0f * b));
    if (p.red >= 255 && p.green >= 255 && p.blue >= 255) p.red = p.green = p.blue = 254;
    return p;
}

// The shade of gradient codes a, b under the call's light.
inline float shade_of(const Args& a, int first, int second) {
    const float g1 = a.slopes[first / 4], g2 = a.slopes[second / 4];
    const float d = 1.0f - (g1 * g1) * (g2 * g2);
    const float nx = g1 * std::sqrt((1.0f - g2 * g2) / d);
    const float ny = g2 * std::sqrt((1.0f - g1 * g1) / d);
    const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
    const float s = (a.lx * nx - a.dmin + a.ly * ny + a.lz * nz) / (a.dmax - a.dmin);
    return std::min(1.0f, std::max(0.0f, s));
}

// The pixel of output row t (1 = top) and column i (1 = west).
inline Pixel reference_pixel(const Args& a, const Flavour& f, const std::array<const Input*, 4>& in, int t, int i) {
    const auto scale_of = [&](int channel) {  // IMAGE_TO_BMP's channels
        return Scale{a.zmin[channel - 1], a.zmax[channel - 1], a.zstep[channel - 1]};
    };
    const auto header_scale = [&](int m, float step) {
        Scale s;
        s.header = true;
        s.dlow = f.display_low[m];
        s.dhigh = f.display_high[m];
        s.step = step;
        return s;
    };
    const Scale single = f.img2bmp ? Scale{a.zmin[0], a.zmax[0], a.zstep[0]} : scale_of(1);
    const auto eq = [&](int channel) { return a.eqtab.data() + static_cast<size_t>(channel - 1) * 4096; };
    const auto row_of = [&](int m) { return (t - 1) * a.rowstep + 1 + a.rowoff[m]; };
    const auto col_of = [&](int m) { return (i - 1) * a.colstep + a.coloff[m] + 1; };
    const auto row_in = [&](int m) { return in[m] && row_of(m) >= 1 && row_of(m) <= in[m]->g.ny; };
    const auto col_in = [&](int m) { return in[m] && col_of(m) >= 1 && col_of(m) <= in[m]->g.nx; };
    const auto covers = [&](int m) { return a.kind[m] == 2 && row_in(m); };
    const auto value = [&](int m) { return in[m]->value(row_of(m), col_of(m)); };
    const auto valid_codes = [&](int m) {
        const int c1 = in[m]->first(row_of(m), col_of(m)), c2 = in[m]->second(row_of(m), col_of(m));
        return c1 > 0 && c1 <= 255 && c2 >= 0 && c2 <= 255;
    };
    const Pixel none = background(a, f);

    switch (a.mode) {
    case 4:
        for (int m = 0; m < 3; ++m) {
            if (!covers(m) || !col_in(m) || !valid_codes(m)) continue;
            const int c1 = in[m]->first(row_of(m), col_of(m)), c2 = in[m]->second(row_of(m), col_of(m));
            return Pixel{std::min(15 * ((15 * c1) / 256) + (15 * c2) / 256 + 1, 254), 0, 0, 0, 255};
        }
        return none;
    case 5:
    case 12:
        for (int m = 0; m < 3; ++m) {
            if (!covers(m) || !col_in(m) || !valid_codes(m) || !has_data(value(m))) continue;
            const int c1 = in[m]->first(row_of(m), col_of(m)), c2 = in[m]->second(row_of(m), col_of(m));
            const float shade = shade_of(a, c1, c2);
            const int level = final_level(single.raw(value(m) + a.zadd[m]), a.stretch[0], eq(1), a.rev[0]);
            if (f.step_indexes) {
                const int s = static_cast<int>(63.99f * shade);
                return Pixel{std::min(15 * ((15 * s) / 64) + (15 * level) / 4096 + 1, 254), 0, 0, 0, 255};
            }
            return colour_pixel(a, f, level, shade);
        }
        return none;
    case 6: {
        const Scale colour = f.img2bmp ? Scale{a.zmin[0], a.zmax[0], a.zstep[1]} : scale_of(2);
        const Scale bright = f.img2bmp ? header_scale(3, a.zstep[4]) : scale_of(5);
        const bool c1 = covers(0), c4 = covers(3);
        if (!(c1 && c4) && !((c1 || c4) && a.showall == 1 && !f.palette_output)) return none;
        int k1 = -1, k4 = -1;
        if (c1 && col_in(0) && has_data(value(0)))
            k1 = final_level(colour.raw(value(0)), a.stretch[0], eq(2), a.rev[0], 4095);
        if (c4 && col_in(3) && has_data(value(3))) k4 = final_level(bright.raw(value(3)), a.stretch[3], eq(5), 1, 4095);
        if (f.palette_output)
            return k1 >= 0 && k4 >= 0 ? Pixel{15 * ((15 * k4) / 4096) + (15 * k1) / 4096 + 1, 0, 0, 0, 255} : none;
        if (!((k1 > 0 && k4 > 0) || a.showall != 0) || k1 < 0) return none;
        return colour_pixel(a, f, k1, k4 >= 0 ? static_cast<float>(k4) / 4095.0f : -1.0f);
    }
    case 7: {
        if (!covers(0) || !covers(1) || !covers(2)) return none;
        int bytes[3];
        for (int m = 0; m < 3; ++m) {
            if (!col_in(m) || !has_data(value(m))) return none;
            const Scale s = f.img2bmp ? header_scale(m, a.zstep[m + 1]) : scale_of(m + 2);
            const int k = s.raw(value(m));
            int b = k <= 0 ? 0 : k >= 4096 ? 255 : final_level(k, a.stretch[m], eq(m + 2), 1) / 16;
            if (a.rev[m] == 2) b = 255 - b;
            bytes[m] = b;
        }
        const bool modulated = in[3] && row_in(3) && col_in(3) && has_data(value(3));
        if (modulated) {
            const Scale s = f.img2bmp ? header_scale(3, a.zstep[4]) : scale_of(5);
            const int k = s.raw(value(3));
            float x = 0.0f;
            if (k <= 0)
                x = 0.0f;
            else if (k >= 4096)
                x = 1.0f;
            else if (a.stretch[3] == 2 || a.stretch[3] == 3)
                x = static_cast<float>(final_level(k, a.stretch[3], eq(5), 1)) / 4096.0f;
            else  // the clamped value's place in its range
                x = f.img2bmp ? static_cast<float>((static_cast<double>(s.clamped(value(3))) - s.dlow) / (s.dhigh - s.dlow))
                              : (s.clamped(value(3)) - s.low) / (s.high - s.low);
            if (a.rev[3] == 2) x = 1.0f - x;
            float c[3] = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f};
            if (a.blend >= 10) {
                float factor = 1.0f - x;
                if (!f.img2bmp) factor = a.fmin > factor ? a.fmin : std::min(a.fmax, factor);
                for (float& ch : c) ch = std::min(1.0f, std::max(0.0f, 1.0f - (5.0f - factor) * ch - factor));
            } else {
                float y = std::sqrt(x) - 0.70710677f;
                y = y > 0.0f ? y * 2.6f : y * 1.25f;
                y = (y + 1.0f) * 0.5f;
                if (!f.img2bmp) y = a.fmin > y ? a.fmin : std::min(a.fmax, y);
                float h = 0, s2 = 0, val = 0;
                RGBHSV(&c[0], &c[1], &c[2], &h, &s2, &val);
                val = a.blend % 10 == 1 ? y * val : y;
                HSVRGB(&h, &s2, &val, &c[0], &c[1], &c[2]);
            }
            for (int m = 0; m < 3; ++m) bytes[m] = static_cast<int>(255.0f * c[m]);
        } else if (a.blend >= 10) {
            for (int& b : bytes) b = 255 - b;
        }
        if (bytes[0] == 255 && bytes[1] == 255 && bytes[2] == 255) bytes[0] = bytes[1] = bytes[2] = 254;
        if (f.palette_output) {
            const auto cube = [](int byte) {
                return std::clamp(static_cast<int>((static_cast<float>(byte) / 255.0f + 0.1f) / 0.2f), 0, 5);
            };
            return Pixel{36 * cube(bytes[0]) + 6 * cube(bytes[1]) + cube(bytes[2]) + 1, 0, 0, 0, 255};
        }
        return bytes_pixel(bytes[0], bytes[1], bytes[2]);
    }
    default: {  // the overlay modes and mode 3
        const bool lookup = a.mode == 3;
        const Scale s = lookup && f.img2bmp ? Scale{a.zmin[0], a.zmax[0], a.zstep[4]} : single;
        if (!(s.step > 0.0f)) return none;
        for (int m = 0; m < 3; ++m) {
            if (!covers(m) || !col_in(m) || !has_data(value(m))) continue;
            const int raw = s.raw(value(m) + a.zadd[m]);
            if (lookup) {
                const int k = std::clamp(a.eqtab[4 * 4096 + std::clamp(raw, 0, 4095)], 0, 4095);
                return Pixel{f.step_indexes ? 1 + ((a.ncol - 1) * k) / 4096 : (k & 255), 0, 0, 0, 255};
            }
            const int level = final_level(raw, a.stretch[0], eq(1), a.rev[0]);
            if (f.palette_output) {
                const int index = 1 + ((a.ncol - 1) * level) / 4096;
                return Pixel{f.step_indexes ? std::min(index, 254) : index, 0, 0, 0, 255};
            }
            return colour_pixel(a, f, level, 0.0f);
        }
        return none;
    }
    }
}

// Compares every pixel of `p` with the reference; returns the number of pixels with data.
inline int compare_with_reference(const render_test::Picture& p, const Args& a, const Flavour& f,
                                  const std::array<const Input*, 4>& in) {
    EXPECT_EQ(p.width, a.nx);
    EXPECT_EQ(p.height, a.ny);
    if (p.width != a.nx || p.height != a.ny) return 0;
    int bad = 0, data = 0;
    const Pixel none = background(a, f);
    for (int t = 1; t <= a.ny; ++t)
        for (int i = 1; i <= a.nx; ++i) {
            const Pixel want = reference_pixel(a, f, in, t, i);
            const Pixel& got = p.at(a.ny - t, i - 1);
            if (!(want == none)) ++data;
            if (!(got == want) && ++bad <= 4)
                ADD_FAILURE() << "row " << t << " column " << i << ": got " << got << " wanted " << want;
        }
    EXPECT_EQ(bad, 0);
    return data;
}

} // namespace compositor_test
