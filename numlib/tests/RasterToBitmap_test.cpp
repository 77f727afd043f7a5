// RAS2BMP and RAS2BMPS. One known four-band byte image is written by GDAL as
// BIL (EHdr), BIP (ENVI data under an EHdr header), ENVI BIL and BIP, ER Mapper
// and PCIDSK with pixel, band and one-file-per-band interleaving. Each raster is
// described as GRDRDH describes it (the ENVI ones by a caller's header), shown
// as BMPs and planar rows, and compared pixel by pixel with a reference made
// from GDAL's own read of the same raster; GDAL and ImageMagick read every BMP
// written. Then the window and step edge cases, the colour cube, intensity and
// reversal, and a failure table (band files missing or named outside the
// raster's folder, truncated rasters, headers that disagree with the file).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/imaging/RasterToBitmap.h"
#include "numlib/tests/RenderTesting.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using namespace gridfile;
using testsupport::TempDir;

constexpr int kNx = 17;
constexpr int kNy = 11;
constexpr int kBands = 4;
constexpr int kTableRows = 257;

bool have(const char* program) {
    return oracle::run(std::string("command -v ") + program + " >/dev/null 2>&1").has_value();
}

bool run_quietly(const std::string& command) { return oracle::run(command + " >/dev/null 2>&1").has_value(); }

// Byte planes, rows from the north: plane p, row r, column c at (p r + r) nx + c.
struct Planes {
    int nx = 0, ny = 0, planes = 0;
    std::vector<uint8_t> bytes;
    uint8_t at(int plane0, int row0, int col0) const {
        return bytes[(static_cast<size_t>(plane0) * ny + row0) * nx + col0];
    }
};

// The known image: band b (1..4), row r from the north, column c (both from 0).
// The top row starts with black, white and (1, 1, 1) pixels; the intensity
// band (4) is 0 under the second pixel of the second row.
uint8_t known_sample(int b, int r, int c) {
    if (r == 0 && c < 3) return c == 0 ? 0 : (c == 1 ? 255 : 1);
    if (b == 4 && r == 1 && c == 1) return 0;
    return static_cast<uint8_t>((53 * b + 29 * r + 17 * c + 7 * r * c) % 256);
}

// What GDAL reads from `path`: `bands` planes of nx x ny bytes.
std::optional<Planes> gdal_read(const TempDir& dir, const std::string& path, int nx, int ny, int bands,
                                const std::string& options = "") {
    const std::string raw = dir.file("gdal_read.raw");
    std::filesystem::remove(raw);
    if (!run_quietly("gdal_translate -q -of ENVI -co INTERLEAVE=BSQ " + options + " '" + path + "' '" + raw + "'"))
        return std::nullopt;
    Planes p{nx, ny, bands, {}};
    const std::string bytes = TempDir::read(raw);
    if (bytes.size() != static_cast<size_t>(nx) * ny * bands) return std::nullopt;
    p.bytes.assign(bytes.begin(), bytes.end());
    return p;
}

// A raster and its three records.
struct Raster {
    std::string path;
    GridHeaderRecords rec;
    GridHeaders h = rec.view();
    Raster() = default;
    Raster(const Raster& o) : path(o.path), rec(o.rec) {}
    Raster& operator=(const Raster& o) {
        path = o.path;
        rec = o.rec;
        return *this;
    }
};

// The arguments of one call.
struct Call {
    int32_t outkind = 0;
    int32_t nbands = 3;
    int32_t lutmode = 0;
    int32_t bits = 24;
    int32_t rev = 0;
    int32_t ncol = 256;
    int32_t xinc = 1, yinc = 1;
    std::optional<double> x1, x2, y1, y2;  // the raster's own extent when unset
    std::vector<int32_t> lut = std::vector<int32_t>(kTableRows * 5, 0);
    std::vector<int32_t> colours = std::vector<int32_t>(kTableRows * 4, 0);
    int32_t& lut_at(int v, int column) { return lut[v + kTableRows * column]; }
    int32_t& colour_at(int i, int column) { return colours[i + kTableRows * column]; }
};

// Tables that tell their entries apart: LUT red 255 - v, green v / 2, blue
// 3 v mod 256, intensity v; COLOURS entry i (i, 255 - i, 7 i mod 256).
Call with_tables(Call c) {
    for (int v = 0; v < 256; ++v) {
        c.lut_at(v, 1) = 255 - v;
        c.lut_at(v, 2) = v / 2;
        c.lut_at(v, 3) = (3 * v) % 256;
        c.lut_at(v, 4) = v;
        c.colour_at(v, 1) = v;
        c.colour_at(v, 2) = 255 - v;
        c.colour_at(v, 3) = (7 * v) % 256;
    }
    return c;
}

int32_t ras2bmp(Raster& r, const std::string& out, Call& c, bool single = false) {
    const GridHeaders& h = r.h;
    const double x1 = c.x1.value_or(h[x_min]), x2 = c.x2.value_or(h[x_max]);
    const double y1 = c.y1.value_or(h[y_min]), y2 = c.y2.value_or(h[y_max]);
    int32_t ierr = 99;
    if (single) {
        std::vector<float> rh(r.rec.rheader, r.rec.rheader + kRHeaderSize);
        const float fx1 = static_cast<float>(x1), fx2 = static_cast<float>(x2);
        const float fy1 = static_cast<float>(y1), fy2 = static_cast<float>(y2);
        RAS2BMPS(&c.outkind, r.path.data(), static_cast<int32_t>(r.path.size()), out.data(),
                 static_cast<int32_t>(out.size()), r.rec.iheader, rh.data(), r.rec.cheader, 8192, &fx1, &fx2, &c.xinc,
                 &fy1, &fy2, &c.yinc, &c.nbands, &c.lutmode, c.lut.data(), &c.bits, &c.rev, &c.ncol,
                 c.colours.data(), &ierr);
        return ierr;
    }
    RAS2BMP(&c.outkind, r.path.data(), static_cast<int32_t>(r.path.size()), out.data(),
            static_cast<int32_t>(out.size()), r.rec.iheader, r.rec.rheader, r.rec.cheader, 8192, &x1, &x2, &c.xinc,
            &y1, &y2, &c.yinc, &c.nbands, &c.lutmode, c.lut.data(), &c.bits, &c.rev, &c.ncol, c.colours.data(),
            &ierr);
    return ierr;
}

// The bands shown and how (IHDR(10..13) and the raster's kind).
struct Shown {
    int red = 1, green = 2, blue = 3, intensity = 0;
    bool pci = false;
    bool er_mapper = false;
};

// The expected picture worked out from the source bytes `src` (rows from the
// north) for the source columns `cols` and source rows `rows` (both from 0,
// rows in the output's order, northern first): planes of NC bytes per row.
Planes expected_picture(const Planes& src, Call c, const Shown& s, const std::vector<int>& cols,
                        const std::vector<int>& rows) {
    const bool single = c.nbands == 1;
    const bool index = single || c.bits == 8;
    const bool planar = c.outkind != 0;
    const bool four = !single && c.nbands >= 4 && s.intensity > 0 && !s.pci;
    const bool intensity_plane = four && !index && planar && s.er_mapper;
    const bool reverse = c.rev == 2 && !(four && planar && s.er_mapper);
    Planes p{static_cast<int>(cols.size()), static_cast<int>(rows.size()), index ? 1 : (intensity_plane ? 4 : 3), {}};
    p.bytes.assign(static_cast<size_t>(p.nx) * p.ny * p.planes, 0);
    auto put = [&](int plane, int row, int col, int v) {
        p.bytes[(static_cast<size_t>(plane) * p.ny + row) * p.nx + col] = static_cast<uint8_t>(v);
    };
    for (int k = 0; k < p.ny; ++k) {
        for (int j = 0; j < p.nx; ++j) {
            const int row = rows[k], col = cols[j];
            if (single) {
                put(0, k, j, src.at(s.red - 1, row, col));
                continue;
            }
            int rgb[3] = {src.at(s.red - 1, row, col), src.at(s.green - 1, row, col), src.at(s.blue - 1, row, col)};
            int intensity = four ? src.at(s.intensity - 1, row, col) : 0;
            if (c.lutmode == 2) {
                for (int q = 0; q < 3; ++q) rgb[q] = c.lut_at(rgb[q], q + 1);
                if (four) intensity = c.lut_at(intensity, 4);
            }
            if (four && !intensity_plane)
                for (int& v : rgb) v = static_cast<int>(static_cast<float>(v) * (static_cast<float>(intensity) / 255.0f));
            if (reverse)
                for (int& v : rgb) v = 255 - v;
            if (index) {
                int level[3];
                for (int q = 0; q < 3; ++q)
                    level[q] = std::min(5, static_cast<int>((static_cast<float>(rgb[q]) / 255.0f + 0.1f) / 0.2f));
                put(0, k, j, rgb[0] + rgb[1] + rgb[2] == 0 ? 0 : 1 + 36 * level[0] + 6 * level[1] + level[2]);
                continue;
            }
            for (int q = 0; q < 3; ++q) put(q, k, j, rgb[q]);
            if (intensity_plane) put(3, k, j, intensity);
        }
    }
    return p;
}

std::vector<int> every(int n, int from = 0, int step = 1) {
    std::vector<int> v;
    for (int k = from; k < n; k += step) v.push_back(k);
    return v;
}

// A planar output file as planes (rows from the north).
Planes planar_file(const std::string& path, int nc, int nr, int planes) {
    const std::string bytes = TempDir::read(path);
    Planes p{nc, nr, planes, {}};
    if (bytes.size() != static_cast<size_t>(nc) * nr * planes) return p;
    // Rows of `planes` runs of NC bytes become planes of rows.
    p.bytes.assign(bytes.size(), 0);
    for (int r = 0; r < nr; ++r)
        for (int q = 0; q < planes; ++q)
            for (int c = 0; c < nc; ++c)
                p.bytes[(static_cast<size_t>(q) * nr + r) * nc + c] =
                    static_cast<uint8_t>(bytes[(static_cast<size_t>(r) * planes + q) * nc + c]);
    return p;
}

// Compares a BMP we wrote with `want`. With `oracles`, GDAL reads its pixels
// and ImageMagick must accept it as a BMP of the expected size; else the test's
// own reader of the picture writer's layout reads it.
void expect_bmp(const TempDir& dir, const std::string& bmp, const Planes& want, bool oracles = true) {
    std::optional<Planes> got;
    if (oracles) {
        const auto magick = oracle::run("identify -format '%w %h %z %m' '" + bmp + "' 2>&1");
        ASSERT_TRUE(magick) << "ImageMagick refuses " << bmp;
        EXPECT_EQ(*magick, std::to_string(want.nx) + " " + std::to_string(want.ny) + " 8 BMP3");
        got = gdal_read(dir, bmp, want.nx, want.ny, want.planes);
        ASSERT_TRUE(got) << "GDAL cannot read " << bmp;
    } else {
        const render_test::Picture picture = render_test::read_bmp(bmp);
        ASSERT_EQ(picture.width, want.nx);
        ASSERT_EQ(picture.height, want.ny);
        ASSERT_EQ(picture.bits, want.planes == 1 ? 8 : 24);
        got = Planes{want.nx, want.ny, want.planes, std::vector<uint8_t>(want.bytes.size())};
        for (int r = 0; r < want.ny; ++r)
            for (int c = 0; c < want.nx; ++c) {
                const render_test::Pixel& px = picture.at(want.ny - 1 - r, c);
                const int values[3] = {want.planes == 1 ? px.index : px.red, px.green, px.blue};
                for (int q = 0; q < want.planes; ++q)
                    got->bytes[(static_cast<size_t>(q) * want.ny + r) * want.nx + c] = static_cast<uint8_t>(values[q]);
            }
    }
    for (int q = 0; q < want.planes; ++q)
        for (int r = 0; r < want.ny; ++r)
            for (int c = 0; c < want.nx; ++c)
                ASSERT_EQ(int{got->at(q, r, c)}, int{want.at(q, r, c)}) << "plane " << q << " row " << r << " col " << c;
}

void expect_planar(const std::string& path, const Planes& want) {
    ASSERT_EQ(std::filesystem::file_size(path), want.bytes.size());
    const Planes got = planar_file(path, want.nx, want.ny, want.planes);
    for (int q = 0; q < want.planes; ++q)
        for (int r = 0; r < want.ny; ++r)
            for (int c = 0; c < want.nx; ++c)
                ASSERT_EQ(int{got.at(q, r, c)}, int{want.at(q, r, c)}) << "plane " << q << " row " << r << " col " << c;
}

// The known image as an ENVI band-sequential file with UTM georeferencing.
std::string write_source(const TempDir& dir) {
    std::string bytes;
    for (int b = 1; b <= kBands; ++b)
        for (int r = 0; r < kNy; ++r)
            for (int c = 0; c < kNx; ++c) bytes += static_cast<char>(known_sample(b, r, c));
    dir.write("src.hdr", "ENVI\nsamples = " + std::to_string(kNx) + "\nlines = " + std::to_string(kNy) +
                             "\nbands = 4\nheader offset = 0\nfile type = ENVI Standard\ndata type = 1\n"
                             "interleave = bsq\nbyte order = 0\n"
                             "map info = {UTM, 1, 1, 500000, 4000220, 10, 20, 33, North, WGS-84}\n");
    return dir.write("src.img", bytes);
}

// The header of a raster as a caller describes it (for files GRDRDH does not
// read): format, layout field, sizes and the georeferencing of the known image.
Raster caller_described(const std::string& path, int32_t format, int32_t layout) {
    Raster r;
    r.path = path;
    r.h[format_code] = format;
    r.h[band_count] = kBands;
    r.h[element_size] = layout;
    r.h[column_count] = kNx;
    r.h[row_count] = kNy;
    r.h[x_min] = 500005;
    r.h[x_spacing] = 10;
    r.h[x_max] = 500005 + 10 * (kNx - 1);
    r.h[y_max] = 4000210;
    r.h[y_spacing] = 20;
    r.h[y_min] = 4000210 - 20 * (kNy - 1);
    return r;
}

struct Source {
    const char* name;
    bool grdrdh;       // described by GRDRDH, else by the caller
    int32_t format;    // the caller's format code and layout field
    int32_t layout;
    Shown shown;
};

// Every raster kind, made from the known image. Returns false when GDAL is missing.
bool make_rasters(const TempDir& dir, std::vector<std::pair<Source, Raster>>& out) {
    if (!have("gdal_translate")) return false;
    const std::string src = write_source(dir);
    auto translate = [&](const std::string& args, const std::string& name) {
        return run_quietly("gdal_translate -q " + args + " '" + src + "' '" + dir.file(name) + "'");
    };
    EXPECT_TRUE(translate("-of EHdr", "h.bil"));
    EXPECT_TRUE(translate("-of ENVI -co INTERLEAVE=BIL", "vl.bil"));
    EXPECT_TRUE(translate("-of ENVI -co INTERLEAVE=BIP", "vp.bip"));
    EXPECT_TRUE(translate("-of ERS", "r.ers"));
    EXPECT_TRUE(translate("-of PCIDSK -co INTERLEAVING=PIXEL", "p.pix"));
    EXPECT_TRUE(translate("-of PCIDSK -co INTERLEAVING=BAND", "b.pix"));
    EXPECT_TRUE(translate("-of PCIDSK -co INTERLEAVING=FILE", "f.pix"));
    // The ENVI BIP data again, under an EHdr header that GRDRDH reads.
    std::filesystem::copy_file(dir.file("vp.bip"), dir.file("e.bip"));
    dir.write("e.hdr", "BYTEORDER I\nLAYOUT BIP\nNROWS 11\nNCOLS 17\nNBANDS 4\nNBITS 8\nBANDROWBYTES 17\n"
                       "TOTALROWBYTES 68\nULXMAP 500005\nULYMAP 4000210\nXDIM 10\nYDIM 20\n");
    const Source sources[] = {
        {"h.bil", true, 0, 0, {}},
        {"e.bip", true, 0, 0, {}},
        {"r.ers", true, 0, 0, {1, 2, 3, 0, false, true}},
        {"p.pix", true, 0, 0, {1, 2, 3, 0, true, false}},
        {"b.pix", true, 0, 0, {1, 2, 3, 0, true, false}},
        {"f.pix", true, 0, 0, {1, 2, 3, 0, true, false}},
        {"vl.bil", false, kFormatBil, 8, {}},
        {"vp.bip", false, kFormatBip, 8, {}},
        // BIL bytes read as a PCI line-interleaved raster, which GDAL does not write.
        {"vl.bil", false, kFormatPci, 1, {1, 2, 3, 0, true, false}},
    };
    for (const Source& s : sources) {
        Raster r;
        if (s.grdrdh) {
            r.path = dir.file(s.name);
            EXPECT_EQ(read_grid_header(r.path, r.h), 0) << s.name;
        } else {
            r = caller_described(dir.file(s.name), s.format, s.layout);
        }
        out.emplace_back(s, r);
    }
    return true;
}

TEST(RasterToBitmap, EveryRasterKindMatchesGdalsReadInBmpAndPlanarOutput) {
    if (!have("gdal_translate") || !have("identify")) FAIL() << "GDAL or ImageMagick not installed";
    TempDir dir;
    std::vector<std::pair<Source, Raster>> rasters;
    ASSERT_TRUE(make_rasters(dir, rasters));
    struct Shape {
        const char* what;
        int32_t outkind, nbands, lutmode, bits, rev, red, green, blue, intensity;
    };
    const Shape shapes[] = {
        {"24-bit, bands 3 2 4", 0, 3, 0, 24, 0, 3, 2, 4, 0},
        {"24-bit through LUT, reversed, default bands", 0, 3, 2, 24, 2, 0, 0, 0, 0},
        {"colour cube", 0, 3, 0, 8, 0, 1, 2, 3, 0},
        {"one band through the palette", 0, 1, 2, 24, 2, 2, 0, 0, 0},
        {"intensity band, 24-bit", 0, 4, 2, 24, 0, 1, 2, 3, 4},
        {"intensity band, cube, reversed", 0, 4, 0, 8, 2, 3, 1, 2, 4},
        {"planar 24-bit", 1, 3, 2, 24, 0, 3, 1, 2, 0},
        {"planar with intensity", 1, 4, 0, 24, 2, 1, 2, 3, 4},
        {"planar cube", 1, 3, 0, 8, 0, 1, 2, 3, 0},
        {"planar one band", 1, 1, 0, 24, 0, 4, 0, 0, 0},
    };
    bool first_raster = true;
    for (auto& [source, raster] : rasters) {
        SCOPED_TRACE(std::string(source.name) + " format " + std::to_string(raster.h[format_code]));
        const auto src = gdal_read(dir, raster.path, kNx, kNy, kBands);
        ASSERT_TRUE(src) << "GDAL cannot read the raster";
        // GDAL reads the known image back from every raster.
        for (int b = 1; b <= kBands; ++b)
            for (int r = 0; r < kNy; ++r)
                for (int c = 0; c < kNx; ++c) ASSERT_EQ(src->at(b - 1, r, c), known_sample(b, r, c));
        bool first_shape = true;
        for (const Shape& s : shapes) {
            SCOPED_TRACE(s.what);
            // GDAL and ImageMagick read every BMP of the first raster and the first BMP of the others.
            const bool oracles = first_raster || first_shape;
            first_shape = false;
            Raster described = raster;
            described.h[row_lead_bytes] = s.red;
            described.h[row_trail_bytes] = s.green;
            described.h[first_value_column] = s.blue;
            described.h[ih_unused_13] = s.intensity;
            Call c = with_tables({});
            c.outkind = s.outkind;
            c.nbands = s.nbands;
            c.lutmode = s.lutmode;
            c.bits = s.bits;
            c.rev = s.rev;
            Shown shown = source.shown;
            if (s.red >= 1) {
                shown.red = s.red;
                shown.green = s.green;
                shown.blue = s.blue;
                shown.intensity = s.intensity;
            }
            const std::string out = dir.file(s.outkind == 0 ? "out.bmp" : "out.raw");
            ASSERT_EQ(ras2bmp(described, out, c), 0);
            EXPECT_EQ(c.xinc, 1);
            EXPECT_EQ(c.yinc, 1);
            const Planes want = expected_picture(*src, c, shown, every(kNx), every(kNy));
            if (s.outkind == 0)
                expect_bmp(dir, out, want, oracles);
            else
                expect_planar(out, want);
        }
        first_raster = false;
    }
}

// The palette of an 8-bit BMP is the caller's NCOL entries (LUT for one band,
// COLOURS for the cube) padded with black, so that ImageMagick and GDAL accept
// every index the pixels take.
TEST(RasterToBitmap, EightBitPalettesCoverEveryIndexThePixelsTake) {
    if (!have("gdal_translate") || !have("identify")) FAIL() << "GDAL or ImageMagick not installed";
    TempDir dir;
    Raster raster;
    raster.path = dir.file("h.bil");
    ASSERT_TRUE(run_quietly("gdal_translate -q -of EHdr '" + write_source(dir) + "' '" + raster.path + "'"));
    ASSERT_EQ(read_grid_header(raster.path, raster.h), 0);
    const auto src = gdal_read(dir, raster.path, kNx, kNy, kBands);
    ASSERT_TRUE(src);
    for (const int32_t nbands : {1, 3}) {
        for (const int32_t ncol : {256, 200, 5}) {
            SCOPED_TRACE("NBANDS " + std::to_string(nbands) + " NCOL " + std::to_string(ncol));
            Call c = with_tables({});
            c.nbands = nbands;
            c.bits = 8;
            c.ncol = ncol;
            const std::string out = dir.file("pal.bmp");
            ASSERT_EQ(ras2bmp(raster, out, c), 0);
            const Planes index = expected_picture(*src, c, Shown{}, every(kNx), every(kNy));
            expect_bmp(dir, out, index);
            // The colours GDAL sees through the palette.
            const auto rgb = gdal_read(dir, out, kNx, kNy, 3, "-expand rgb");
            ASSERT_TRUE(rgb);
            for (int r = 0; r < kNy; ++r)
                for (int col = 0; col < kNx; ++col) {
                    const int i = index.at(0, r, col);
                    for (int q = 0; q < 3; ++q) {
                        const int want = i >= ncol ? 0 : (nbands == 1 ? c.lut_at(i, q + 1) : c.colour_at(i, q + 1));
                        ASSERT_EQ(int{rgb->at(q, r, col)}, want) << "index " << i;
                    }
                }
            // Palette entries: NCOL, or every index the pixels can take.
            const std::string bytes = TempDir::read(out);
            const int entries = std::max<int>(ncol, nbands == 1 ? 256 : 217);
            EXPECT_EQ(static_cast<uint8_t>(bytes[46]) | static_cast<uint8_t>(bytes[47]) << 8, entries);
            EXPECT_EQ(static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8, 54 + 4 * entries);
        }
    }
}

// A raster of given samples in a BIL file described by the caller: x0 = y0 =
// 0, spacings 1 (so map coordinates count columns and rows from 0).
Raster small_bil(const TempDir& dir, const std::string& name, int nx, int ny, int bands,
                 const std::vector<uint8_t>& bil) {
    Raster r;
    r.path = dir.write(name, std::string(bil.begin(), bil.end()));
    r.h[format_code] = kFormatBil;
    r.h[element_size] = 8;
    r.h[band_count] = bands;
    r.h[column_count] = nx;
    r.h[row_count] = ny;
    r.h[x_spacing] = 1;
    r.h[y_spacing] = 1;
    r.h[x_max] = nx - 1;
    r.h[y_max] = ny - 1;
    return r;
}

// Band 1 of the known image stored as a one-band BIL file; planar one-band
// output shows which source columns and rows a window selects.
TEST(RasterToBitmap, WindowsAndStepsSelectColumnsAndRowsAsTheGridConversionDoes) {
    TempDir dir;
    std::vector<uint8_t> bil;
    for (int r = 0; r < kNy; ++r)
        for (int c = 0; c < kNx; ++c) bil.push_back(known_sample(1, r, c));
    Raster raster = small_bil(dir, "w.bil", kNx, kNy, 1, bil);
    Planes src{kNx, kNy, 1, bil};
    struct Case {
        const char* what;
        double x1, x2;
        int32_t xinc;
        double y1, y2;
        int32_t yinc;
        std::vector<int> cols;  // source columns from 1
        std::vector<int> rows;  // source rows from the south, from 1
        int32_t xinc_back, yinc_back;
    };
    const std::vector<Case> cases = {
        {"within a thousandth of a spacing of the west edge", 0.0005, 2.2, 1, 0, 10, 1, {1, 2, 3},
         {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 1, 1},
        {"2.5 spacings east of the west edge starts at column 3", 2.5, 4.0, 1, 9.0, 10, 1, {3, 4, 5}, {11, 10}, 1, 1},
        {"columns 1 to 11 by 3 end at 10", 0, 10.0, 3, 0, 0.5, 1, {1, 4, 7, 10}, {1}, 3, 1},
        {"columns 1 to 10 by 3", 0, 9.0, 3, 0, 0.5, 1, {1, 4, 7, 10}, {1}, 3, 1},
        {"rows 1 to 10 by 2 end at 9", 0, 0.5, 1, 0, 9.5, 2, {1}, {9, 7, 5, 3, 1}, 1, 2},
        {"steps 0 become 1", 15.5, 20, 0, 9.5, 20, -4, {16, 17}, {11, 10}, 1, 1},
        {"steps above a fifth become a fifth", 0, 20, 9, 0, 20, 7, {1, 4, 7, 10, 13, 16}, {11, 9, 7, 5, 3, 1}, 3, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Call c;
        c.outkind = 1;
        c.nbands = 1;
        c.x1 = k.x1, c.x2 = k.x2, c.y1 = k.y1, c.y2 = k.y2;
        c.xinc = k.xinc;
        c.yinc = k.yinc;
        const std::string out = dir.file("w.raw");
        ASSERT_EQ(ras2bmp(raster, out, c), 0);
        EXPECT_EQ(c.xinc, k.xinc_back);
        EXPECT_EQ(c.yinc, k.yinc_back);
        std::vector<int> cols, rows;
        for (int col : k.cols) cols.push_back(col - 1);
        for (int row : k.rows) rows.push_back(kNy - row);  // from the south to rows from the north
        expect_planar(out, expected_picture(src, c, Shown{}, cols, rows));

        // The BMP holds the same rows, the southern one first.
        Call b = c;
        b.outkind = 0;
        b.xinc = k.xinc;
        b.yinc = k.yinc;
        const std::string bmp = dir.file("w.bmp");
        ASSERT_EQ(ras2bmp(raster, bmp, b), 0);
        const std::string bytes = TempDir::read(bmp);
        const size_t row_bytes = (cols.size() + 3) / 4 * 4;
        const size_t offset = 54 + 4 * 256;
        ASSERT_EQ(bytes.size(), offset + row_bytes * rows.size());
        for (size_t k2 = 0; k2 < rows.size(); ++k2)
            for (size_t j = 0; j < cols.size(); ++j)
                EXPECT_EQ(static_cast<uint8_t>(bytes[offset + (rows.size() - 1 - k2) * row_bytes + j]),
                          src.at(0, rows[k2], cols[j]));
    }

    // The clamped steps are handed back also when the window misses the raster.
    Call c;
    c.nbands = 1;
    c.x1 = 30, c.x2 = 40;
    c.xinc = 50;
    c.yinc = 0;
    EXPECT_EQ(ras2bmp(raster, dir.file("none.bmp"), c), imaging::kRasterPictureRefused);
    EXPECT_EQ(c.xinc, 3);
    EXPECT_EQ(c.yinc, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.bmp")));
}

// Hand-worked pixels: the colour cube's ends, intensity and reversal, a one-band
// raster in a 24-bit request, and the row lengths of a 10-column BMP.
TEST(RasterToBitmap, CubeIndexesIntensityAndRowLengthsOfWorkedPixels) {
    TempDir dir;
    // Three pixels of four bands: black, white, (1, 1, 1); intensity 255, 255, 0.
    const std::vector<uint8_t> bil = {0, 255, 1, 0, 255, 1, 0, 255, 1, 255, 255, 0};
    Raster raster = small_bil(dir, "p.bil", 3, 1, 4, bil);
    auto planar_bytes = [&](Call c) {
        c.outkind = 1;
        EXPECT_EQ(ras2bmp(raster, dir.file("p.raw"), c), 0);
        const std::string bytes = TempDir::read(dir.file("p.raw"));
        std::vector<int> values;
        for (const char b : bytes) values.push_back(static_cast<uint8_t>(b));
        return values;
    };
    Call cube;
    cube.bits = 8;
    cube.nbands = 3;
    cube.y1 = -1, cube.y2 = 1;  // a one-row raster has no extent of its own
    EXPECT_EQ(planar_bytes(cube), (std::vector<int>{0, 216, 1}));

    raster.h[row_lead_bytes] = 1;
    raster.h[row_trail_bytes] = 2;
    raster.h[first_value_column] = 3;
    raster.h[ih_unused_13] = 4;
    Call dark = cube;
    dark.nbands = 4;
    // Intensity 0 darkens white to black; reversal then makes it white.
    EXPECT_EQ(planar_bytes(dark), (std::vector<int>{0, 216, 0}));
    dark.rev = 2;
    EXPECT_EQ(planar_bytes(dark), (std::vector<int>{216, 0, 216}));
    dark.bits = 24;
    EXPECT_EQ(planar_bytes(dark), (std::vector<int>{255, 0, 255, 255, 0, 255, 255, 0, 255}));

    // A one-band raster in a 24-bit BMP request: 8-bit, its bytes unchanged.
    const std::vector<uint8_t> row10 = {0, 9, 200, 255, 17, 3, 4, 5, 6, 7};
    Raster one = small_bil(dir, "ten.bil", 10, 2, 1, [&] {
        std::vector<uint8_t> v = row10;
        v.insert(v.end(), row10.rbegin(), row10.rend());
        return v;
    }());
    Call c;
    c.nbands = 1;
    c.bits = 24;
    c.rev = 2;
    c.lutmode = 2;
    ASSERT_EQ(ras2bmp(one, dir.file("ten8.bmp"), c), 0);
    const std::string b8 = TempDir::read(dir.file("ten8.bmp"));
    ASSERT_EQ(b8.size(), 54u + 4 * 256 + 2 * 12);
    EXPECT_EQ(static_cast<uint8_t>(b8[28]), 8);
    const size_t first = 54 + 4 * 256 + 12;  // the northern row comes last
    for (size_t k = 0; k < row10.size(); ++k) EXPECT_EQ(static_cast<uint8_t>(b8[first + k]), row10[k]);
    EXPECT_EQ(b8[first + 10], 0);
    EXPECT_EQ(b8[first + 11], 0);

    // Ten 24-bit pixels: rows of 30 bytes and two zero bytes.
    Raster three = small_bil(dir, "ten3.bil", 10, 2, 3, std::vector<uint8_t>(60, 7));
    Call t;
    ASSERT_EQ(ras2bmp(three, dir.file("ten24.bmp"), t), 0);
    const std::string b24 = TempDir::read(dir.file("ten24.bmp"));
    ASSERT_EQ(b24.size(), 54u + 2 * 32);
    EXPECT_EQ(static_cast<uint8_t>(b24[28]), 24);
    EXPECT_EQ(b24[54 + 30], 0);
    EXPECT_EQ(b24[54 + 31], 0);
    EXPECT_EQ(b24[54 + 29], 7);
}

// RAS2BMPS widens the header and window and gives the same file.
TEST(RasterToBitmap, SinglePrecisionTwinGivesTheSameFile) {
    TempDir dir;
    std::vector<uint8_t> bil;
    for (int r = 0; r < kNy; ++r)
        for (int b = 1; b <= 3; ++b)
            for (int c = 0; c < kNx; ++c) bil.push_back(known_sample(b, r, c));
    Raster raster = small_bil(dir, "s.bil", kNx, kNy, 3, bil);
    Call c = with_tables({});
    c.lutmode = 2;
    c.x1 = 1.5, c.x2 = 14, c.y1 = 0.25, c.y2 = 9;
    c.xinc = 2;
    ASSERT_EQ(ras2bmp(raster, dir.file("d.bmp"), c), 0);
    Call s = c;
    s.xinc = 2;
    ASSERT_EQ(ras2bmp(raster, dir.file("s.bmp"), s, true), 0);
    EXPECT_EQ(s.xinc, 2);
    EXPECT_EQ(TempDir::read(dir.file("s.bmp")), TempDir::read(dir.file("d.bmp")));
    // Blank-padded names, as fixed-length texts arrive, name the same files.
    Raster padded = raster;
    padded.path += "    ";
    Call p = c;
    ASSERT_EQ(ras2bmp(padded, dir.file("p.bmp") + "   ", p), 0);
    EXPECT_EQ(TempDir::read(dir.file("p.bmp")), TempDir::read(dir.file("d.bmp")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.bmp ")));
}

// One file per band: names come from the band records (text b + 1) and are
// opened only in the raster's own folder.
TEST(RasterToBitmap, BandFilesAreOpenedOnlyInTheRastersFolder) {
    if (!have("gdal_translate")) FAIL() << "GDAL not installed";
    TempDir outer;
    const std::string src = write_source(outer);
    std::filesystem::create_directory(outer.path() / "sub");
    const std::string pix = outer.file("sub/f.pix");
    ASSERT_TRUE(run_quietly("gdal_translate -q -of PCIDSK -co INTERLEAVING=FILE '" + src + "' '" + pix + "'"));
    Raster raster;
    raster.path = pix;
    ASSERT_EQ(read_grid_header(pix, raster.h), 0);
    ASSERT_EQ(raster.h[element_size], 3);
    auto name_band = [&](int band, const std::string& name) {
        char* field = raster.rec.cheader + 512 * band + 64;
        std::fill(field, field + 64, ' ');
        name.copy(field, std::min<size_t>(name.size(), 64));
    };
    const std::string out = outer.file("sub/out.bmp");
    auto run = [&] {
        Call c;
        return ras2bmp(raster, out, c);
    };
    ASSERT_EQ(run(), 0);
    const std::string good = TempDir::read(out);

    // A file of the same name outside the folder is never read, however named.
    outer.write("outside.002", std::string(kNx * kNy, '\x55'));
    for (const std::string& name : {std::string("../outside.002"), (outer.path() / "outside.002").string(),
                                    std::string("..\\outside.002")}) {
        SCOPED_TRACE(name);
        name_band(2, name);
        EXPECT_EQ(run(), imaging::kRasterPictureUnreadable);
        EXPECT_EQ(TempDir::read(out), good) << "the earlier picture is left as it was";
    }
    // A path is reduced to its file name in the raster's folder.
    name_band(2, "../elsewhere/f.002");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(TempDir::read(out), good);
    name_band(2, "  f.002");
    EXPECT_EQ(run(), 0) << "leading blanks are not part of the name";
    for (const std::string& name : {std::string(""), std::string(".."), std::string("dir/")}) {
        SCOPED_TRACE("'" + name + "'");
        name_band(2, name);
        EXPECT_EQ(run(), imaging::kRasterPictureRefused);
    }
    name_band(2, "f.002");
    std::filesystem::remove(outer.file("sub/f.003"));
    EXPECT_EQ(run(), imaging::kRasterPictureUnreadable) << "missing band file";
    // Bands sharing a file open it once and read the same bytes.
    raster.h[row_lead_bytes] = 1;
    raster.h[row_trail_bytes] = 1;
    raster.h[first_value_column] = 2;
    Call c;
    c.outkind = 1;
    ASSERT_EQ(ras2bmp(raster, outer.file("sub/shared.raw"), c), 0);
    const Planes got = planar_file(outer.file("sub/shared.raw"), kNx, kNy, 3);
    for (int r = 0; r < kNy; ++r)
        for (int col = 0; col < kNx; ++col) {
            ASSERT_EQ(got.at(0, r, col), known_sample(1, r, col));
            ASSERT_EQ(got.at(1, r, col), known_sample(1, r, col));
            ASSERT_EQ(got.at(2, r, col), known_sample(2, r, col));
        }
    // A band file shorter than the raster.
    outer.write("sub/f.002", std::string(kNx * kNy - 1, '\x01'));
    EXPECT_EQ(ras2bmp(raster, outer.file("sub/shared.raw"), c), imaging::kRasterPictureUnreadable);
}

// Failures: nothing is written, and an earlier output is left as it was.
TEST(RasterToBitmap, FailuresLeaveNoOutputAndReportTheirStatus) {
    TempDir dir;
    std::vector<uint8_t> bil;
    for (int r = 0; r < kNy; ++r)
        for (int b = 1; b <= 3; ++b)
            for (int c = 0; c < kNx; ++c) bil.push_back(known_sample(b, r, c));
    const Raster good = small_bil(dir, "f.bil", kNx, kNy, 3, bil);
    dir.write("short.bil", std::string(bil.begin(), bil.end() - 1));
    const std::string out = dir.write("out.bmp", "an earlier picture");
    struct Case {
        const char* what;
        std::function<void(Raster&, Call&, std::string&)> change;
        int32_t status;
        bool planar_too = true;  // planar output fails alike (NCOL is not read there)
    };
    const std::vector<Case> cases = {
        {"truncated raster", [&](Raster& r, Call&, std::string&) { r.path = dir.file("short.bil"); },
         imaging::kRasterPictureUnreadable},
        {"truncated raster, window on the rows it still holds",
         [&](Raster& r, Call& c, std::string&) {
             r.path = dir.file("short.bil");
             c.y1 = 8.5;
         },
         imaging::kRasterPictureUnreadable},
        {"missing raster", [&](Raster& r, Call&, std::string&) { r.path = dir.file("none.bil"); },
         imaging::kRasterPictureUnreadable},
        {"more rows than the file", [](Raster& r, Call&, std::string&) { r.h[row_count] += 1; },
         imaging::kRasterPictureUnreadable},
        {"more columns than the file", [](Raster& r, Call&, std::string&) { r.h[column_count] += 1; },
         imaging::kRasterPictureUnreadable},
        {"more bands than the file", [](Raster& r, Call&, std::string&) { r.h[band_count] = 4; },
         imaging::kRasterPictureUnreadable},
        {"a band the header does not have",
         [](Raster& r, Call&, std::string&) {
             r.h[row_lead_bytes] = 1;
             r.h[row_trail_bytes] = 2;
             r.h[first_value_column] = 4;
         },
         imaging::kRasterPictureRefused},
        {"default bands of a one-band header", [](Raster& r, Call&, std::string&) { r.h[band_count] = 1; },
         imaging::kRasterPictureRefused},
        {"16-bit samples", [](Raster& r, Call&, std::string&) { r.h[element_size] = 16; },
         imaging::kRasterPictureRefused},
        {"unknown PCI interleave",
         [](Raster& r, Call&, std::string&) {
             r.h[format_code] = kFormatPci;
             r.h[element_size] = 7;
         },
         imaging::kRasterPictureRefused},
        {"no spacing", [](Raster& r, Call&, std::string&) { r.h[x_spacing] = 0; }, imaging::kRasterPictureRefused},
        {"window east of the raster", [](Raster&, Call& c, std::string&) { c.x1 = 100, c.x2 = 200; },
         imaging::kRasterPictureRefused},
        {"window east to west", [](Raster&, Call& c, std::string&) { c.x1 = 9, c.x2 = 3; },
         imaging::kRasterPictureRefused},
        {"NCOL 0 for 8-bit", [](Raster&, Call& c, std::string&) { c.bits = 8, c.ncol = 0; },
         imaging::kRasterPictureRefused, false},
        {"NCOL 257", [](Raster&, Call& c, std::string&) { c.nbands = 1, c.ncol = 257; },
         imaging::kRasterPictureRefused, false},
        {"NBANDS 0", [](Raster&, Call& c, std::string&) { c.nbands = 0; }, imaging::kRasterPictureRefused},
        {"blank raster name", [](Raster& r, Call&, std::string&) { r.path = "   "; }, imaging::kRasterPictureRefused},
        {"raster name of one character", [](Raster& r, Call&, std::string&) { r.path = "f"; },
         imaging::kRasterPictureRefused},
        {"output name beginning with NUL", [](Raster&, Call&, std::string& o) { o = std::string(1, '\0') + o; },
         imaging::kRasterPictureRefused},
        {"output in a missing folder", [&](Raster&, Call&, std::string& o) { o = dir.file("no/such/out.bmp"); },
         imaging::kRasterPictureWriteFailed},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Raster r = good;
        Call c;
        std::string target = out;
        k.change(r, c, target);
        EXPECT_EQ(ras2bmp(r, target, c), k.status);
        EXPECT_EQ(TempDir::read(out), "an earlier picture");
        if (!k.planar_too) continue;
        c.outkind = 1;
        EXPECT_EQ(ras2bmp(r, target, c), k.status) << "planar";
        EXPECT_EQ(TempDir::read(out), "an earlier picture");
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"f.bil", "out.bmp", "short.bil"})) << "no temporary file is left";
}

} // namespace
