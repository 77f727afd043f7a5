#pragma once
// Shared pieces of the format header reader tests: records preset as GRDRDH
// presets them before a reader runs, the reader's HeaderSource for a file, and
// GDAL's and GMT's description of the same grid (node positions) as oracles.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/gridfile/HeaderReaders.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace header_test {

// The three records as GRDRDH hands them to a reader: the presets, the format
// code, z base 0, multiplier 1 and the value summary unset.
struct PresetRecords {
    gridfile::GridHeaderRecords records;
    gridfile::GridHeaders h = records.view();

    explicit PresetRecords(int32_t code) {
        h.preset();
        h[gridfile::format_code] = code;
        h[gridfile::z_base] = 0.0;
        h[gridfile::z_multiplier] = 1.0;
        for (gridfile::RH e : {gridfile::z_min, gridfile::z_max, gridfile::z_mean, gridfile::z_std_dev,
                               gridfile::display_min, gridfile::display_max})
            h[e] = gridfile::kDummy;
    }
};

// What a reader made of a file: its status and the records it filled.
struct Read {
    int32_t status;
    PresetRecords records;
};

// Runs `reader` on `source` over records preset for format `code`.
template <typename Reader>
Read run_reader(Reader reader, int32_t code, const gridfile::HeaderSource& source) {
    Read r{0, PresetRecords(code)};
    r.status = reader(source, r.records.h);
    return r;
}

inline int64_t size_of(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

// A reader's source for a grid read from the text `text_path` (the grid
// itself when empty).
inline gridfile::HeaderSource source_for(const std::string& path, const std::string& text_path = {}) {
    gridfile::HeaderSource source;
    source.path = path;
    source.file_size = size_of(path);
    source.text_path = text_path.empty() ? path : text_path;
    source.terminator = gridfile::is_file_unix(source.text_path);
    return source;
}

// A reader's source for a binary grid.
inline gridfile::HeaderSource binary_source_for(const std::string& path) {
    gridfile::HeaderSource source;
    source.path = path;
    source.file_size = size_of(path);
    return source;
}

inline bool have_program(const char* name) {
    return oracle::run(std::string("command -v ") + name + " >/dev/null 2>&1").has_value();
}

// What an outside tool says of a grid, in node positions.
struct OracleGrid {
    int32_t columns = 0;
    int32_t rows = 0;
    double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    double x_spacing = 0, y_spacing = 0;
    std::optional<double> nodata;
};

// GDAL's description (gdalinfo -json): its geotransform places the top-left
// corner of the top-left cell, so nodes lie half a cell inside.
inline std::optional<OracleGrid> gdal_grid(const testsupport::TempDir& dir, const std::string& path) {
    if (!have_program("gdalinfo")) return std::nullopt;
    constexpr const char* kScript = R"(import json, subprocess, sys
d = json.loads(subprocess.run(["gdalinfo", "-json", sys.argv[1]], capture_output=True, check=True).stdout)
gt = d["geoTransform"]
cols, rows = d["size"]
nd = d["bands"][0].get("noDataValue")
print(cols, rows, repr(float(gt[0])), repr(float(gt[1])), repr(float(gt[3])), repr(float(gt[5])),
      "none" if nd is None else repr(float(nd)))
)";
    const std::optional<std::string> out = oracle::run_python(dir, kScript, "'" + path + "' 2>/dev/null");
    if (!out) return std::nullopt;
    std::istringstream in(*out);
    OracleGrid g;
    double left = 0, dx = 0, top = 0, dy = 0;
    std::string nodata;
    if (!(in >> g.columns >> g.rows >> left >> dx >> top >> dy >> nodata)) return std::nullopt;
    g.x_spacing = dx;
    g.y_spacing = -dy;
    g.x_min = left + dx / 2;
    g.x_max = g.x_min + (g.columns - 1) * dx;
    g.y_max = top + dy / 2;
    g.y_min = g.y_max - (g.rows - 1) * g.y_spacing;
    if (nodata != "none") g.nodata = std::stod(nodata);
    return g;
}

// GMT's description (gmt grdinfo -C, gridline registration): node positions as they stand.
inline std::optional<OracleGrid> gmt_grid(const std::string& path_with_format) {
    if (!have_program("gmt")) return std::nullopt;
    const std::optional<std::string> out = oracle::run("gmt grdinfo -C '" + path_with_format + "' 2>/dev/null");
    if (!out) return std::nullopt;
    std::istringstream in(*out);
    std::string name;
    double z0 = 0, z1 = 0;
    OracleGrid g;
    if (!(in >> name >> g.x_min >> g.x_max >> g.y_min >> g.y_max >> z0 >> z1 >> g.x_spacing >> g.y_spacing >>
          g.columns >> g.rows))
        return std::nullopt;
    return g;
}

// Runs a fixture-making command; false when it fails.
inline bool make_fixture(const std::string& command) { return oracle::run(command + " >/dev/null 2>&1").has_value(); }

// Expects the records to describe the oracle's grid: counts, node extents and
// spacings. Callers add a SCOPED_TRACE naming the file.
inline void expect_grid_matches(const gridfile::GridHeaders& h, const OracleGrid& g) {
    EXPECT_EQ(h[gridfile::column_count], g.columns);
    EXPECT_EQ(h[gridfile::row_count], g.rows);
    EXPECT_NEAR(h[gridfile::x_min], g.x_min, 1e-9);
    EXPECT_NEAR(h[gridfile::x_max], g.x_max, 1e-9);
    EXPECT_NEAR(h[gridfile::y_min], g.y_min, 1e-9);
    EXPECT_NEAR(h[gridfile::y_max], g.y_max, 1e-9);
    EXPECT_NEAR(h[gridfile::x_spacing], g.x_spacing, 1e-12);
    EXPECT_NEAR(h[gridfile::y_spacing], g.y_spacing, 1e-12);
}

} // namespace header_test
