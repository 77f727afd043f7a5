#pragma once
// Shared pieces of the tests of the conversion into working grids: the header
// read and conversion of one source, a grid of values to compare with, the
// check of a converted window node by node, and GDAL's reading of a source as
// raw 4-byte reals.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numlib/gridfile/GRDRDG.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/tests/HeaderReaderTesting.h"
#include "testsupport/TempDir.h"

namespace conversion_test {

struct Converted {
    int32_t header_status = 0;
    int32_t status = 0;
    gridfile::GridHeaderRecords records;
    gridfile::ConversionWindow window;
};

// GRDRDH on `source`, then the conversion into `output`.
inline Converted convert(const std::string& source, const std::string& output,
                         gridfile::ConversionWindow window = {}) {
    Converted c;
    gridfile::GridHeaders h = c.records.view();
    c.header_status = gridfile::read_grid_header(source, h);
    c.window = window;
    if (c.header_status == 0) c.status = gridfile::convert_to_working_grid(source, output, h, c.window);
    return c;
}

// A value grid: value(col, row) with rows from the south, both 1-based.
struct Grid {
    int32_t nx = 0, ny = 0;
    std::vector<float> values; // row-major, southern row first
    float at(int32_t row, int32_t col) const {
        return values[static_cast<size_t>(row - 1) * nx + static_cast<size_t>(col - 1)];
    }
};

inline bool is_dummy(float v) { return !(v > -1e30f) || std::isnan(v); }

// A grid from raw 4-byte reals stored with the northern row first, as GDAL and
// GMT write them.
inline Grid from_north_first(const std::string& bytes, int32_t nx, int32_t ny) {
    Grid g{nx, ny, std::vector<float>(static_cast<size_t>(nx) * ny)};
    for (int32_t r = 0; r < ny; ++r) {
        float* into = g.values.data() + static_cast<size_t>(ny - 1 - r) * nx;
        std::memcpy(into, bytes.data() + static_cast<size_t>(r) * nx * 4, static_cast<size_t>(nx) * 4);
    }
    return g;
}

// Expects the working grid at `output` to hold `source`'s nodes i1..i2 by xinc, j1..j2 by yinc.
inline void expect_window(const std::string& output, const Grid& source, const gridfile::WindowSelection& s,
                          double tolerance) {
    const gridfile::WorkingGrid out = gridfile::read_working_grid(output);
    ASSERT_EQ(out.header.ne, s.ncols);
    ASSERT_EQ(out.header.nv, s.nrows);
    EXPECT_EQ(out.header.kx, gridfile::kNorthRowFirst);
    EXPECT_EQ(out.header.zbase, 0.0);
    EXPECT_EQ(out.header.zmult, 1.0);
    int mismatches = 0;
    for (int32_t p = 1; p <= s.nrows; ++p)
        for (int32_t q = 1; q <= s.ncols; ++q) {
            const float expected = source.at(s.j1 + (p - 1) * s.yinc, s.i1 + (q - 1) * s.xinc);
            const float got = out.at(p, q);
            const bool ok = is_dummy(expected) ? got == -1e32f
                                               : std::fabs(static_cast<double>(got) - expected) <=
                                                     tolerance * std::max(1.0, std::fabs(static_cast<double>(expected)));
            if (!ok && ++mismatches <= 5) ADD_FAILURE() << "row " << p << " column " << q << ": " << got << " vs " << expected;
        }
    EXPECT_EQ(mismatches, 0);
}

// GDAL's values of `path`: read through gdal_translate into raw 4-byte reals;
// nodes equal to the no-data value GDAL reports become -1e32.
inline std::optional<Grid> gdal_values(const testsupport::TempDir& dir, const std::string& path, int32_t nx,
                                       int32_t ny) {
    const std::string raw = dir.file("oracle.flt");
    if (!header_test::make_fixture("gdal_translate -q -of EHdr -ot Float32 '" + path + "' '" + raw + "'"))
        return std::nullopt;
    const std::string bytes = testsupport::TempDir::read(raw);
    if (bytes.size() != static_cast<size_t>(nx) * ny * 4) return std::nullopt;
    std::optional<double> nodata;
    std::ifstream hdr(dir.file("oracle.hdr"));
    for (std::string key; hdr >> key;) {
        std::string value;
        hdr >> value;
        for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (key == "NODATA") nodata = std::stod(value);
    }
    Grid g = from_north_first(bytes, nx, ny);
    for (float& v : g.values)
        if (nodata && static_cast<double>(v) == static_cast<double>(static_cast<float>(*nodata))) v = -1e32f;
    return g;
}

// A $$GRID$$ grid of 3 x 2 values of one character, 3 columns over 0..30 and
// 2 rows over 0..20 (cell edges), coded levels 0..400, in fixed-column records
// blank-padded to 100 characters (the format is told from the first 256 bytes).
// With exactly three header records each row fills whole lines; with a fourth
// (`extra_line`) its lines may hold "~c" repeats. `rows` follow the header.
inline std::string dollar_grid(bool extra_line, const std::string& rows) {
    const auto field = [](std::string line, std::size_t last, const std::string& text) {
        if (line.size() < last) line.resize(last, ' ');
        line.replace(last - text.size(), text.size(), text);
        return line;
    };
    std::string r1 = field(field(field("$$GRID$$", 12, "3"), 16, "2"), 20, "1");
    r1 = field(field(field(r1, 24, "0"), 28, "0"), 32, "0");
    std::string r2 = field(field(field("coded grid", 18, "1"), 22, extra_line ? "1" : "0"), 50, "0");
    r2 = field(field(field(r2, 60, "20"), 80, "30"), 90, "0");
    std::string r3 = field(field(field(field("10", 20, "10"), 35, "0"), 50, "0"), 60, "400");
    r3 = field(r3, 90, "0");
    for (std::string* r : {&r1, &r2, &r3}) r->resize(100, ' ');
    return r1 + "\n" + r2 + "\n" + (extra_line ? "extra\n" : "") + r3 + "\n" + rows;
}

} // namespace conversion_test
