// Every picture file the renderers and compositors write, opened by outside
// readers. One grid of 37 x 9 nodes (so that 8-bit rows take 3 bytes of
// padding and 24-bit rows 1), with dummies and a sun-gradient file, goes
// through GRID_TO_BMP, GRIDSUN_TO_BMP, GRIDCOLTAB_TO_BMP, GRD2BMP, GRDSUN2BMP,
// GRD2BMPCOLTAB, IMAGE_TO_BMP and IMG2BMP; an 8-bit raster of that size
// through RAS2BMP and an image of it through MRGBMP; as BMPs and TIFFs, 8-bit
// and 24-bit wherever the routine offers them. Then:
//  - ImageMagick's identify reads every size, depth and class;
//  - tiffinfo reads every TIFF's directory and strips; listgeo its GeoTIFF
//    tags and keys (the EPSG code where one was asked for);
//  - neither gdalinfo nor tiffinfo complains about any TIFF (but for
//    tiffinfo's notes on the GeoTIFF tags), and GDAL takes the fourth band
//    of a colour TIFF as alpha;
//  - gdalinfo reads every size, band count, TIFF geotransform and EPSG code;
//  - gdallocationinfo's band values (palette indexes of 8-bit pictures) and
//    ImageMagick's colours of every pixel are the expected pixels: those of
//    the compositors' and the mosaic's pixel references, and otherwise those
//    of the picture writer's layout as the test's own readers take them.
// Each check fails when its program is missing (scripts/install-deps installs them all).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CompositorTesting.h"
#include "MosaicTesting.h"
#include "OutsideImageReaders.h"
#include "RenderTesting.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GridHeaders.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using render_test::Picture;
using render_test::Pixel;

constexpr int32_t kNx = 37;
constexpr int32_t kNy = 9;
constexpr int32_t kEpsg = 32633;
// GDAL's geotransform of the grid's lattice (west 1000 by 10, southern row at
// 2000 by 20): the top-left corner lies half a cell west and north of the
// north-western node.
constexpr const char* kLattice = "995.000 10.000 0.000 2170.000 0.000 -20.000";

bool have(const char* program) { return oracle::program_exists(program); }

// One picture a routine wrote, and what an outside reader must find in it.
struct Written {
    Written(std::string routine, int32_t depth, const std::string& path_)
        : what(routine + " " + std::to_string(depth) + "-bit " + path_.substr(path_.rfind('/') + 1)), path(path_),
          bits(depth) {}
    std::string what;
    std::string path;
    int32_t status = 99;
    int32_t bits;      // 8: palette indexes; 24: colours (with alpha in a TIFF)
    int32_t epsg = 0;   // the EPSG code a TIFF was asked to carry
    Picture expected;   // south-first pixels
    bool tiff() const { return path.ends_with(".tif"); }
    int bands() const { return bits == 8 ? 1 : (tiff() ? 4 : 3); }
};

// The grid, its sun-gradient file, and the headers GRDRDH gives for it.
struct Source {
    compositor_test::Input input;
    gridfile::GridHeaderRecords records;
};

// The test's own reading of a picture in the picture writer's layout.
Picture own_reading(const Written& w) {
    return w.tiff() ? render_test::read_tiff(w.path, kNx, kNy, w.bits == 8 ? 8 : 32) : render_test::read_bmp(w.path);
}

// The renderers of one grid, whose expected pixels are the own readings.
void render_grids(const testsupport::TempDir& dir, Source& s, std::vector<Written>& out) {
    const std::string& grid = s.input.grid;
    const std::string& sun = s.input.sun;
    const auto n = [](const std::string& text) { return static_cast<int32_t>(text.size()); };
    const render_test::ColourTable colours = render_test::numbered_colours();
    const std::vector<int32_t> eq = render_test::uneven_equalisation();
    const compositor_test::Args light;  // the light, slopes and ramp table of the compositor tests
    std::vector<float> ramp(3 * 4096, 0.0f);
    ramp[0] = ramp[4096 + 1] = ramp[2 * 4096 + 2] = 1.0f;  // red, green, blue
    int32_t* ih = s.records.iheader;
    double* rh = s.records.rheader;
    rh[gridfile::display_min - 1] = 0.0;
    rh[gridfile::display_max - 1] = 100.0;
    const int32_t spare = 0, rev = 1, equalised = 2, linear = 1, no_ramp = 0, three = 3;
    const auto add = [&](Written w) {
        w.expected = own_reading(w);
        out.push_back(w);
    };

    for (const char* ext : {".bmp", ".tif"})
        for (const int32_t bits : {8, 24}) {
            const bool tiff = std::string(ext) == ".tif";
            const int32_t epsg = tiff && bits == 24 ? kEpsg : 0, background = bits == 24 && tiff ? 1 : 0;
            const int32_t ncol = bits == 8 ? 200 : 256, sun_colours = 225;
            float zmin = 0.0f, zmax = 100.0f;
            Written w("GRID_TO_BMP", bits, dir.file("grid" + std::to_string(bits) + ext));
            w.epsg = epsg;
            GRID_TO_BMP(grid.data(), n(grid), w.path.data(), n(w.path), &background, &rev, &equalised, &zmin, &zmax,
                        eq.data(), &ncol, colours.data.data(), &bits, &epsg, &spare, &w.status);
            add(w);

            w = Written("GRIDSUN_TO_BMP", bits, dir.file("sun" + std::to_string(bits) + ext));
            w.epsg = tiff ? kEpsg : 0;
            GRIDSUN_TO_BMP(grid.data(), n(grid), sun.data(), n(sun), w.path.data(), n(w.path), &background, &rev,
                           &linear, &zmin, &zmax, eq.data(), &sun_colours, colours.data.data(), &no_ramp,
                           light.table.data(), &light.lx, &light.ly, &light.lz, &light.dmin, &light.dmax,
                           light.slopes.data(), &bits, &w.epsg, &spare, &w.status);
            add(w);
        }
    for (const char* ext : {".bmp", ".tif"}) {
        float zmin = 0.0f, zmax = 100.0f;
        const int32_t ncol = 256, background = 0;
        Written w("GRIDCOLTAB_TO_BMP", 24, dir.file(std::string("ramp") + ext));
        w.epsg = std::string(ext) == ".tif" ? kEpsg : 0;
        GRIDCOLTAB_TO_BMP(grid.data(), n(grid), w.path.data(), n(w.path), &background, &rev, &linear, &zmin, &zmax,
                          eq.data(), &ncol, colours.data.data(), &three, ramp.data(), &w.epsg, &spare, &w.status);
        add(w);
    }
    for (const int32_t bits : {8, 24}) {
        float zmin = 10.0f, zmax = 90.0f;
        const int32_t ncol = 256;
        Written w("GRD2BMP", bits, dir.file("earlier" + std::to_string(bits) + ".bmp"));
        ih[gridfile::ih_unused_13 - 1] = 0;  // one pixel per node
        GRD2BMP(grid.data(), n(grid), w.path.data(), n(w.path), ih, rh, &linear, &zmin, &zmax, eq.data(), &ncol,
                colours.data.data(), &bits, &w.status);
        add(w);

        w = Written("GRDSUN2BMP", bits, dir.file("earliersun" + std::to_string(bits) + ".bmp"));
        GRDSUN2BMP(grid.data(), n(grid), sun.data(), n(sun), w.path.data(), n(w.path), ih, rh, &bits, &rev,
                   &equalised, eq.data(), &ncol, colours.data.data(), &light.lx, &light.ly, &light.lz, &light.dmin,
                   &light.dmax, light.slopes.data(), &no_ramp, light.table.data(), &w.status);
        add(w);
    }
    {
        const int32_t ncol = 256;
        Written w("GRD2BMPCOLTAB", 24, dir.file("earlierramp.bmp"));
        GRD2BMPCOLTAB(grid.data(), n(grid), w.path.data(), n(w.path), ih, rh, &linear, eq.data(), &ncol,
                      colours.data.data(), &three, ramp.data(), &w.status);
        add(w);
    }
}

// IMAGE_TO_BMP (BMP and TIFF) and IMG2BMP (rewriting the BMPs) drawing the
// grid alone, sun-shaded; their expected pixels are the compositor reference's.
void compose(const testsupport::TempDir& dir, Source& s, std::vector<Written>& out) {
    const std::string files = compositor_test::name_list({s.input.grid});
    const std::string suns = compositor_test::name_list({s.input.sun});
    const std::array<const compositor_test::Input*, 4> inputs{&s.input, nullptr, nullptr, nullptr};
    const render_test::ColourTable colours = render_test::numbered_colours();
    const auto n = [](const std::string& text) { return static_cast<int32_t>(text.size()); };
    std::vector<int32_t> ihdr(17 * 4, 0);
    std::vector<double> rhdr(22 * 4, 0.0);
    std::copy(s.records.iheader, s.records.iheader + 17, ihdr.begin());
    std::copy(s.records.rheader, s.records.rheader + 22, rhdr.begin());
    for (const int32_t bits : {8, 24})
        for (const char* ext : {".bmp", ".tif"}) {
            compositor_test::Args a;
            a.nx = kNx;
            a.ny = kNy;
            a.kind = {2, 0, 0, 0};
            a.mode = 5;
            a.bits = bits;
            a.epsg = bits == 8 ? kEpsg : 0;
            compositor_test::Flavour f;
            f.tiff = std::string(ext) == ".tif";
            f.palette_output = f.step_indexes = bits == 8;
            Written w("IMAGE_TO_BMP", bits, dir.file("composite" + std::to_string(bits) + ext));
            w.epsg = f.tiff ? a.epsg : 0;
            int32_t spare = 0;
            IMAGE_TO_BMP(files.data(), n(files), suns.data(), n(suns), w.path.data(), n(w.path), &a.nx, &a.ny,
                         &a.colstep, &a.rowstep, a.kind.data(), a.coloff.data(), a.rowoff.data(), &spare,
                         &a.background, a.rev.data(), &a.ncol, colours.data.data(), &a.ntab, a.table.data(), &a.mode,
                         &a.showall, &a.blend, &a.fmin, &a.fmax, a.stretch.data(), a.zmin.data(), a.zmax.data(),
                         a.eqtab.data(), a.zstep.data(), a.zadd.data(), &a.lx, &a.ly, &a.lz, &a.dmin, &a.dmax,
                         a.slopes.data(), &a.bits, &a.epsg, &spare, &w.status);
            w.expected = Picture{kNx, kNy, bits == 8 ? 8 : 24, {}};
            for (int t = kNy; t >= 1; --t)
                for (int i = 1; i <= kNx; ++i)
                    w.expected.south_first.push_back(compositor_test::reference_pixel(a, f, inputs, t, i));
            out.push_back(w);
            if (f.tiff) continue;

            // IMG2BMP writes its own composite into the rows of that BMP.
            Written again("IMG2BMP", bits, dir.file("rewritten" + std::to_string(bits) + ".bmp"));
            std::filesystem::copy_file(w.path, again.path);
            f.img2bmp = true;
            const int32_t palette = 0;
            float zmin = a.zmin[0], zmax = a.zmax[0];
            IMG2BMP(&a.mode, &a.showall, &a.blend, &spare, &spare, &a.background, &a.lx, &a.ly, &a.lz, &a.dmin,
                    &a.dmax, a.slopes.data(), &a.bits, a.rev.data(), &a.ncol, &spare, &palette, &a.ntab,
                    a.table.data(), a.kind.data(), files.data(), n(files), suns.data(), n(suns), ihdr.data(),
                    rhdr.data(), &a.nx, &a.ny, &a.colstep, &a.rowstep, a.coloff.data(), a.rowoff.data(), &spare,
                    a.stretch.data(), a.eqtab.data(), a.zstep.data(), &zmin, &zmax, a.zadd.data(), again.path.data(),
                    n(again.path), &again.status);
            again.expected = Picture{kNx, kNy, bits == 8 ? 8 : 24, {}};
            for (int t = kNy; t >= 1; --t)
                for (int i = 1; i <= kNx; ++i)
                    again.expected.south_first.push_back(compositor_test::reference_pixel(a, f, inputs, t, i));
            out.push_back(again);
        }
}

// RAS2BMP of a three-band 8-bit BIL raster of the grid's size, as 24-bit
// colours and as colour-cube indexes; the own readings are expected.
void rasters(const testsupport::TempDir& dir, std::vector<Written>& out) {
    std::string bytes;
    for (int r = 0; r < kNy; ++r)
        for (int b = 1; b <= 3; ++b)
            for (int c = 0; c < kNx; ++c) bytes += static_cast<char>((41 * b + 23 * r + 7 * c + 3 * r * c) % 256);
    const std::string raster = dir.write("raster.bil", bytes);
    dir.write("raster.hdr", "BYTEORDER I\nLAYOUT BIL\nNROWS 9\nNCOLS 37\nNBANDS 3\nNBITS 8\nBANDROWBYTES 37\n"
                            "TOTALROWBYTES 111\nULXMAP 1000\nULYMAP 2160\nXDIM 10\nYDIM 20\n");
    gridfile::GridHeaderRecords rec;
    int32_t status = 99;
    GRDRDH(raster.data(), static_cast<int32_t>(raster.size()), rec.iheader, rec.rheader, rec.cheader, 512, &status);
    std::vector<int32_t> lut(257 * 5, 0), cube(257 * 4, 0);
    for (int i = 0; i < 256; ++i) {
        cube[i + 257] = i;
        cube[i + 2 * 257] = 255 - i;
        cube[i + 3 * 257] = (7 * i) % 256;
    }
    const gridfile::GridHeaders h = rec.view();
    const double x1 = h[gridfile::x_min], x2 = h[gridfile::x_max], y1 = h[gridfile::y_min], y2 = h[gridfile::y_max];
    const int32_t outkind = 0, nbands = 3, lutmode = 0, rev = 0, ncol = 256;
    for (const int32_t bits : {8, 24}) {
        Written w("RAS2BMP", bits, dir.file("raster" + std::to_string(bits) + ".bmp"));
        int32_t xinc = 1, yinc = 1;
        if (status == 0)
            RAS2BMP(&outkind, raster.data(), static_cast<int32_t>(raster.size()), w.path.data(),
                    static_cast<int32_t>(w.path.size()), rec.iheader, rec.rheader, rec.cheader, 8192, &x1, &x2, &xinc,
                    &y1, &y2, &yinc, &nbands, &lutmode, lut.data(), &bits, &rev, &ncol, cube.data(), &w.status);
        w.expected = own_reading(w);
        out.push_back(w);
    }
}

// MRGBMP of one 24-bit image of the grid's size; the mosaic reference is expected.
void mosaic(const testsupport::TempDir& dir, std::vector<Written>& out) {
    mosaic_test::Image image = mosaic_test::solid(0, 0, kNx, kNy, {0, 0, 0});
    for (int r = 0; r < kNy; ++r)
        for (int c = 0; c < kNx; ++c)
            image.pixels[r][c] = {uint8_t(5 * c + 40), uint8_t(20 * r + 3), uint8_t((c * r * 11) % 200)};
    mosaic_test::Picture p;
    p.nx = kNx;
    p.ny = kNy;
    p.ymax = kNy;
    Written w("MRGBMP", 24, dir.file("mosaic.bmp"));
    w.status = mosaic_test::run_mosaic<false>(dir, {image}, p, w.path).status;
    w.expected = Picture{kNx, kNy, 24, {}};
    for (int i = 1; i <= kNy; ++i)
        for (int k = 1; k <= kNx; ++k) {
            const mosaic_test::Bgr c = mosaic_test::expected_pixel({image}, p, k, i);
            w.expected.south_first.push_back(Pixel{-1, c[2], c[1], c[0], 255});
        }
    out.push_back(w);
}

// Every picture, written once for the tests below.
struct Pictures {
    testsupport::TempDir dir;
    std::vector<Written> all;
    Pictures() {
        std::mt19937 random(37);
        Source s;
        s.input = compositor_test::make_input(dir, "g", kNx, kNy, -10.0f, 110.0f, random);
        int32_t status = 99;
        GRDRDH(s.input.grid.data(), static_cast<int32_t>(s.input.grid.size()), s.records.iheader, s.records.rheader,
               s.records.cheader, 512, &status);
        if (status != 0) return;
        render_grids(dir, s, all);
        compose(dir, s, all);
        rasters(dir, all);
        mosaic(dir, all);
    }
};

const std::vector<Written>& pictures() {
    static const Pictures made;
    EXPECT_EQ(made.all.size(), 24u) << "every routine and kind wrote its picture";
    return made.all;
}

TEST(OutsideReaders, IdentifyReadsEverySizeDepthAndClass) {
    if (!have("/usr/bin/identify")) FAIL() << "ImageMagick not installed";
    for (const Written& w : pictures()) {
        SCOPED_TRACE(w.what);
        ASSERT_EQ(w.status, 0);
        // Its warnings (the GeoTIFF tags it does not know) go to the error stream.
        auto info = oracle::run("identify -format '%w %h %z %r' '" + w.path + "' 2>/dev/null");
        ASSERT_TRUE(info) << "identify refuses " << w.path;
        info->erase(info->find_last_not_of(' ') + 1);
        // Class and colour space: palette, colour, and colour with alpha ("Matte").
        const std::string kind =
            w.bits == 8 ? "PseudoClass sRGB" : (w.tiff() ? "DirectClass sRGB Matte" : "DirectClass sRGB");
        EXPECT_EQ(*info, "37 9 8 " + kind);
    }
}

TEST(OutsideReaders, TiffinfoReadsEveryTiffAndItsStrips) {
    if (!have("/usr/bin/tiffinfo")) FAIL() << "tiffinfo not installed";
    for (const Written& w : pictures()) {
        if (!w.tiff()) continue;
        SCOPED_TRACE(w.what);
        ASSERT_EQ(w.status, 0);
        // -D reads the data of every strip as well.
        const auto info = oracle::run("tiffinfo -D '" + w.path + "' 2>&1");
        ASSERT_TRUE(info) << "tiffinfo failed";
        EXPECT_EQ(info->find("Error"), std::string::npos) << *info;
        EXPECT_NE(info->find("Image Width: 37 Image Length: 9"), std::string::npos) << *info;
        EXPECT_NE(info->find("Bits/Sample: 8"), std::string::npos) << *info;
        EXPECT_NE(info->find(w.bits == 8 ? "Samples/Pixel: 1" : "Samples/Pixel: 4"), std::string::npos) << *info;
        EXPECT_NE(info->find(w.bits == 8 ? "palette color" : "RGB color"), std::string::npos) << *info;
    }
}

TEST(OutsideReaders, GdalReadsSizeBandsAndGeoreferencing) {
    if (!have("/usr/bin/gdalinfo") || !have(oracle::kPython)) FAIL() << "gdalinfo or python3 not installed";
    for (const Written& w : pictures()) {
        SCOPED_TRACE(w.what);
        ASSERT_EQ(w.status, 0);
        const auto summary = image_oracle::gdal_summary(w.path);
        ASSERT_TRUE(summary) << "gdalinfo failed";
        std::ostringstream expected;
        expected << "37 9 " << w.bands() << ' ' << (w.tiff() ? kLattice : "none") << ' ' << w.epsg << '\n';
        EXPECT_EQ(*summary, expected.str());
    }
}

// A colour TIFF carried its alpha as a fourth sample without an ExtraSamples
// tag: both readers warned on every file and GDAL left band 4 undefined, so
// the transparent nodes without a value were opaque in a GIS. Every TIFF the
// routines write, palette or colour, with or without GeoKeys, must now open
// without a complaint but tiffinfo's notes on the GeoTIFF tags, and GDAL must
// take a colour TIFF's band 4 as alpha.
TEST(OutsideReaders, ColourTiffAlphaWithoutExtraSamples) {
    ASSERT_TRUE(have("/usr/bin/gdalinfo") && have("/usr/bin/tiffinfo")) << "gdal-bin and libtiff-tools are needed";
    int tiffs = 0;
    for (const Written& w : pictures()) {
        if (!w.tiff()) continue;
        SCOPED_TRACE(w.what);
        ASSERT_EQ(w.status, 0);
        ++tiffs;
        const auto complaints = image_oracle::tiff_reader_complaints(w.path);
        ASSERT_TRUE(complaints) << "gdalinfo or tiffinfo fails on " << w.path;
        EXPECT_EQ(*complaints, std::vector<std::string>{});
        const std::vector<std::string> expected =
            w.bits == 8 ? std::vector<std::string>{"Palette"}
                        : std::vector<std::string>{"Red", "Green", "Blue", "Alpha"};
        EXPECT_EQ(image_oracle::gdal_band_interpretations(w.path), expected);
    }
    // 8-bit and colour pictures, with and without GeoKeys, from every routine that writes a TIFF.
    EXPECT_EQ(tiffs, 7);
}

// The numbers listgeo prints on the line after the one holding `tag`.
std::vector<double> numbers_after(const std::string& text, const std::string& tag) {
    std::vector<double> numbers;
    const std::size_t at = text.find(tag);
    if (at == std::string::npos) return numbers;
    std::istringstream in(text.substr(at + tag.size()));
    std::string line;
    std::getline(in, line);
    for (int k = 0; k < 2 && std::getline(in, line); ++k) {
        std::istringstream values(line);
        double v = 0;
        while (values >> v) numbers.push_back(v);
    }
    return numbers;
}

TEST(OutsideReaders, ListgeoReadsTheGeoTiffTagsAndKeys) {
    if (!have("/usr/bin/listgeo")) FAIL() << "listgeo (geotiff-bin) not installed";
    for (const Written& w : pictures()) {
        if (!w.tiff()) continue;
        SCOPED_TRACE(w.what);
        ASSERT_EQ(w.status, 0);
        const auto info = oracle::run("listgeo '" + w.path + "' 2>&1");
        ASSERT_TRUE(info) << "listgeo failed";
        // The tie point (raster I, J, K to model X, Y, Z) and the pixel scale
        // put the top-left corner of the picture on the lattice's.
        const std::vector<double> tie = numbers_after(*info, "ModelTiepointTag (2,3):");
        const std::vector<double> scale = numbers_after(*info, "ModelPixelScaleTag (1,3):");
        ASSERT_GE(tie.size(), 6u) << *info;
        ASSERT_GE(scale.size(), 2u) << *info;
        EXPECT_EQ(scale[0], 10.0);
        EXPECT_EQ(scale[1], 20.0);
        EXPECT_EQ(tie[3] - tie[0] * scale[0], 995.0) << *info;
        EXPECT_EQ(tie[4] + tie[1] * scale[1], 2170.0) << *info;
        if (w.epsg > 0) {
            EXPECT_NE(info->find("GTModelTypeGeoKey (Short,1): ModelTypeProjected"), std::string::npos) << *info;
            EXPECT_NE(info->find("GTRasterTypeGeoKey (Short,1): RasterPixelIsArea"), std::string::npos) << *info;
            EXPECT_NE(info->find("PCS = " + std::to_string(w.epsg)), std::string::npos) << *info;
        } else {
            EXPECT_EQ(info->find("ProjectedCSTypeGeoKey"), std::string::npos) << *info;
        }
    }
}

// A pixel's band values as GDAL gives them: the index, or red, green, blue (and alpha in a TIFF).
std::vector<int> band_values(const Written& w, const Pixel& p) {
    if (w.bits == 8) return {p.index};
    if (w.tiff()) return {p.red, p.green, p.blue, p.alpha};
    return {p.red, p.green, p.blue};
}

TEST(OutsideReaders, GdalAndImageMagickReadTheExpectedPixels) {
    const bool gdal = have("/usr/bin/gdallocationinfo") && have("/usr/bin/gdalinfo") && have(oracle::kPython);
    const bool magick = have("/usr/bin/convert");
    if (!gdal && !magick) FAIL() << "neither GDAL nor ImageMagick installed";
    for (const Written& w : pictures()) {
        SCOPED_TRACE(w.what);
        ASSERT_EQ(w.status, 0);
        ASSERT_EQ(w.expected.south_first.size(), static_cast<std::size_t>(kNx * kNy));
        std::vector<image_oracle::Rgb> palette;
        if (gdal) {
            const auto values = image_oracle::gdal_pixel_values(w.path, kNx, kNy, w.bands());
            ASSERT_EQ(values.size(), static_cast<std::size_t>(kNy)) << "gdallocationinfo failed";
            int bad = 0;
            for (int y = 0; y < kNy; ++y)
                for (int x = 0; x < kNx; ++x)
                    if (values[y][x] != band_values(w, w.expected.at(kNy - 1 - y, x)) && ++bad <= 3)
                        ADD_FAILURE() << "GDAL's pixel " << x << ", " << y << " from the top-left";
            EXPECT_EQ(bad, 0);
            if (w.bits == 8) {
                palette = image_oracle::gdal_palette(w.path);
                ASSERT_FALSE(palette.empty()) << "GDAL finds no colour table";
            }
        }
        if (!magick || (w.bits == 8 && !gdal)) continue;
        // ImageMagick's colours: those of the pixel, or of its index in the colour table GDAL reads.
        const auto colours = image_oracle::magick_pixels(w.path, kNx, kNy);
        ASSERT_EQ(colours.size(), static_cast<std::size_t>(kNy)) << "ImageMagick failed";
        int bad = 0;
        for (int y = 0; y < kNy; ++y)
            for (int x = 0; x < kNx; ++x) {
                const Pixel& p = w.expected.at(kNy - 1 - y, x);
                image_oracle::Rgb want{p.red, p.green, p.blue};
                if (w.bits == 8) {
                    ASSERT_LT(static_cast<std::size_t>(p.index), palette.size());
                    want = palette[static_cast<std::size_t>(p.index)];
                }
                if (colours[y][x] != want && ++bad <= 3)
                    ADD_FAILURE() << "ImageMagick's pixel " << x << ", " << y << " is " << colours[y][x] << ", not "
                                  << want;
            }
        EXPECT_EQ(bad, 0);
    }
}

} // namespace
