#pragma once
// Shared pieces of the image mosaic tests: images (geometry, pixels and
// palette) written as the raw pixel files MRGBMP reads, one call of MRGBMP or
// MRGBMPS over them, and the mosaic worked out from pixel centres.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "numlib/include/quantrel.h"
#include "testsupport/TempDir.h"

namespace mosaic_test {

constexpr int kPal = 257;
constexpr uint8_t kW = 255;
using Bgr = std::array<uint8_t, 3>;
constexpr Bgr kWhite{kW, kW, kW};

// One image: its geometry, pixels (rows south first, colours as blue, green,
// red, or palette indexes in the blue byte) and palette.
struct Image {
    float west = 0, south = 0, width = 1, height = 1;
    int columns = 0, rows = 0;
    bool palette = false;
    int offset = 7;  // junk bytes before the first row
    std::vector<std::vector<Bgr>> pixels;
    std::vector<Bgr> colours;  // palette index -> red, green, blue (stored as r,g,b here)
    float north() const { return south + rows * height; }
    int stored_row() const { return ((palette ? 1 : 3) * columns + 3) / 4 * 4; }
};

struct Picture {
    int nx = 4, ny = 2;
    double dy = 1, ymax = 2, xw = 0, x0 = 0, dxcol = 1;
    int row_bytes = 0;  // 0: standard BMP row
    int colour = 1, mode = 0;
    int rb() const { return row_bytes ? row_bytes : (3 * nx + 3) / 4 * 4; }
};

struct MosaicRun {
    int32_t status = 99;
    std::vector<int32_t> rownow, units;
    int32_t col = 0;
};

inline std::vector<int32_t> grey_table() {
    std::vector<int32_t> grey(2 * kPal, 0);
    for (int v = 0; v < 256; ++v) grey[kPal + v] = 255 - v;  // GREY(v, 1)
    return grey;
}

inline std::string image_bytes(const Image& im) {
    std::string bytes(static_cast<size_t>(im.offset), 'x');
    for (const auto& row : im.pixels) {
        std::string stored(static_cast<size_t>(im.stored_row()), '\0');
        for (int a = 0; a < im.columns; ++a) {
            if (im.palette) {
                stored[a] = static_cast<char>(row[a][0]);
            } else {
                for (int c = 0; c < 3; ++c) stored[3 * a + c] = static_cast<char>(row[a][c]);
            }
        }
        bytes += stored;
    }
    return bytes;
}

// One call of MRGBMP (or MRGBMPS) over the images, written into `dir` as
// image1.raw, image2.raw ... unless `names` are given. The call runs with `dir`
// as the current folder and the image names relative to it: an image name may
// hold 64 characters, and a name that carried the machine's temporary folder
// would pass that limit wherever TMPDIR is long.
template <bool Single>
MosaicRun run_mosaic(const testsupport::TempDir& dir, const std::vector<Image>& images, const Picture& p,
               const std::string& bmp, std::vector<std::string> names = {}) {
    const int n = static_cast<int>(images.size());
    std::vector<float> ext(7 * (n + 1), 0.0f);
    std::vector<int32_t> isize(3 * (n + 1)), ioff(n + 1), irecl(n + 1), ipal(n + 1);
    std::vector<int32_t> pal(kPal * 4 * (n + 1), 0);
    std::string files;
    for (int j = 1; j <= n; ++j) {
        const Image& im = images[j - 1];
        ext[7 * j + 1] = im.west;
        ext[7 * j + 3] = im.south;
        ext[7 * j + 4] = im.north();
        ext[7 * j + 5] = im.width;
        ext[7 * j + 6] = im.height;
        isize[3 * j + 1] = im.columns;
        isize[3 * j + 2] = im.rows;
        ioff[j] = im.offset;
        irecl[j] = im.stored_row();
        ipal[j] = im.palette ? 1 : 0;
        for (size_t v = 0; v < im.colours.size(); ++v)
            for (int c = 0; c < 3; ++c) pal[kPal * (c + 1 + 4 * j) + static_cast<int>(v)] = im.colours[v][c];
        const std::string name = "image" + std::to_string(j) + ".raw";
        if (names.empty()) dir.write(name, image_bytes(im));
        if (names.empty()) {
            files += name + "\r";
        } else if (static_cast<size_t>(j) <= names.size()) {
            files += names[j - 1] + "\r";
        }
    }
    std::vector<int32_t> grey = grey_table();
    MosaicRun run;
    run.units.assign(n + 1, 5);
    run.rownow.assign(n + 1, 0);
    const int32_t spare = 0, nx = p.nx, ny = p.ny, nimg = n, rowbytes = p.rb(), colour = p.colour, mode = p.mode;
    using Real = std::conditional_t<Single, float, double>;
    const Real dy = static_cast<Real>(p.dy), x0 = static_cast<Real>(p.x0), ymax = static_cast<Real>(p.ymax),
               xw = static_cast<Real>(p.xw), dxcol = static_cast<Real>(p.dxcol), rspare = 0;
    auto call = [&](auto fn) {
        fn(&spare, &nx, &ny, &rspare, &dy, &x0, &rspare, &rspare, &ymax, ext.data(), isize.data(), ioff.data(),
           &spare, irecl.data(), ipal.data(), run.units.data(), run.rownow.data(), &nimg, &rowbytes, grey.data(),
           &spare, pal.data(), &colour, &xw, &dxcol, &run.col, &mode, files.data(),
           static_cast<int32_t>(files.size()), bmp.data(), static_cast<int32_t>(bmp.size()), &run.status);
    };
    const testsupport::ScopedCurrentFolder here(dir.path());
    if constexpr (Single) {
        call(MRGBMPS);
    } else {
        call(MRGBMP);
    }
    return run;
}

// The mosaic from pixel centres: the first image whose pixel under the
// picture pixel's centre is not white shows there.
inline Bgr expected_pixel(const std::vector<Image>& images, const Picture& p, int k, int i) {
    const double x = p.xw + (k - 0.5) * p.dxcol;
    const double y = p.ymax - (p.ny - i + 0.5) * p.dy;
    for (const Image& im : images) {
        if (y < im.south || y > im.north() || x < im.west) continue;
        const int a = static_cast<int>(std::floor((x - im.west) / im.width));
        const int r = std::min(static_cast<int>(std::floor((y - im.south) / im.height)), im.rows - 1);
        if (a >= im.columns) continue;
        Bgr c = im.pixels[r][a];
        if (im.palette) {
            const int v = c[0];
            if (p.mode >= 4 && p.mode <= 6) c = {uint8_t(255 - v), uint8_t(255 - v), uint8_t(255 - v)};
            else c = {im.colours[v][2], im.colours[v][1], im.colours[v][0]};
        } else if (p.colour == 0) {
            const auto g = static_cast<uint8_t>((c[0] + c[1] + c[2]) / 3);
            c = {g, g, g};
        }
        if (c != kWhite) return c;
    }
    return kWhite;
}

inline Image solid(float west, float south, int columns, int rows, Bgr fill) {
    Image im;
    im.west = west;
    im.south = south;
    im.columns = columns;
    im.rows = rows;
    im.pixels.assign(rows, std::vector<Bgr>(columns, fill));
    return im;
}

} // namespace mosaic_test
