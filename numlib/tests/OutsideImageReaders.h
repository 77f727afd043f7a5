#pragma once
// What outside readers make of a BMP or TIFF the library wrote: ImageMagick's
// pixel colours, GDAL's summary (size, bands, geotransform, EPSG), GDAL's band
// values of every pixel (palette indexes of an 8-bit picture) and its colour
// table. Each gives nothing (empty, or nullopt) when its program is missing or
// fails on the file.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace image_oracle {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& p) {
    return out << "(" << p.r << "," << p.g << "," << p.b << ")";
}

// ImageMagick's pixel listing: "x,y: (r,g,b...)" from the top-left pixel; rows
// from the top, {-1, -1, -1} where nothing was listed.
inline std::vector<std::vector<Rgb>> magick_pixels(const std::string& file, int32_t nx, int32_t ny) {
    std::vector<std::vector<Rgb>> rows(static_cast<size_t>(ny), std::vector<Rgb>(static_cast<size_t>(nx), {-1, -1, -1}));
    const auto output = oracle::run("convert '" + file + "' -depth 8 txt:- 2>/dev/null");
    if (!output) return {};
    for (const std::string& line : oracle::lines_of(*output)) {
        int x = 0, y = 0, r = 0, g = 0, b = 0;
        if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &b) == 5 && x < nx && y < ny)
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = {r, g, b};
    }
    return rows;
}

// What gdalinfo -json says: columns, rows, bands, the geotransform ("none"
// without one) and the EPSG code of the coordinate system (0 without one).
inline std::optional<std::string> gdal_summary(const std::string& file) {
    const std::string script =
        "import json, re, sys\n"
        "d = json.load(sys.stdin)\n"
        "gt = d.get('geoTransform')\n"
        "ids = re.findall(r'ID\\[\"EPSG\",(\\d+)\\]', d.get('coordinateSystem', {}).get('wkt', ''))\n"
        "print(d['size'][0], d['size'][1], len(d['bands']), ' '.join('%.3f' % v for v in gt) if gt else 'none', ids[-1] if ids else 0)\n";
    testsupport::TempDir dir;
    const std::string program = dir.write("summary.py", script);
    return oracle::run("gdalinfo -json '" + file + "' 2>/dev/null | " + oracle::kPython + " " + program);
}

// The colour table of band 1 as gdalinfo -json lists it (empty without one).
inline std::vector<Rgb> gdal_palette(const std::string& file) {
    const std::string script =
        "import json, sys\n"
        "d = json.load(sys.stdin)\n"
        "for e in d['bands'][0].get('colorTable', {}).get('entries', []): print(e[0], e[1], e[2])\n";
    testsupport::TempDir dir;
    const std::string program = dir.write("palette.py", script);
    const auto output = oracle::run("gdalinfo -json '" + file + "' 2>/dev/null | " + oracle::kPython + " " + program);
    std::vector<Rgb> palette;
    if (!output) return palette;
    std::istringstream in(*output);
    Rgb c{};
    while (in >> c.r >> c.g >> c.b) palette.push_back(c);
    return palette;
}

// The values of every band at every pixel as gdallocationinfo reads them:
// rows from the top, each pixel its `bands` values (empty on failure).
inline std::vector<std::vector<std::vector<int>>> gdal_pixel_values(const std::string& file, int32_t nx, int32_t ny,
                                                                    int bands) {
    testsupport::TempDir dir;
    std::string places;
    for (int32_t y = 0; y < ny; ++y)
        for (int32_t x = 0; x < nx; ++x) places += std::to_string(x) + " " + std::to_string(y) + "\n";
    const std::string list = dir.write("places.txt", places);
    const auto output = oracle::run("gdallocationinfo -valonly '" + file + "' < '" + list + "' 2>/dev/null");
    if (!output) return {};
    std::istringstream in(*output);
    std::vector<std::vector<std::vector<int>>> rows(static_cast<size_t>(ny));
    for (auto& row : rows)
        for (int32_t x = 0; x < nx; ++x) {
            std::vector<int> values(static_cast<size_t>(bands));
            for (int& v : values)
                if (!(in >> v)) return {};
            row.push_back(values);
        }
    return rows;
}

// The complaints of the two usual TIFF readers about a file: every line
// gdalinfo and tiffinfo -D (which reads every strip too) write to their error
// streams, each after the reader's name, except tiffinfo's notes on the three
// GeoTIFF tags that libtiff does not know itself. nullopt when either reader
// fails on the file.
inline std::optional<std::vector<std::string>> tiff_reader_complaints(const std::string& file) {
    const auto geotiff_tag_note = [](const std::string& line) {
        for (const char* tag : {"33550", "33922", "34735"})
            if (line.find(std::string("Unknown field with tag ") + tag + " ") != std::string::npos) return true;
        return false;
    };
    std::vector<std::string> complaints;
    for (const std::string reader : {"gdalinfo", "tiffinfo -D"}) {
        const auto errors = oracle::run(reader + " '" + file + "' 2>&1 >/dev/null");
        if (!errors) return std::nullopt;
        for (const std::string& line : oracle::lines_of(*errors))
            if (reader == "gdalinfo" || !geotiff_tag_note(line)) complaints.push_back(reader + ": " + line);
    }
    return complaints;
}

// GDAL's colour interpretation of each band ("Red", "Palette", "Alpha",
// "Undefined"...), band 1 first; empty when gdalinfo fails.
inline std::vector<std::string> gdal_band_interpretations(const std::string& file) {
    std::vector<std::string> interpretations;
    const auto output = oracle::run("gdalinfo '" + file + "' 2>/dev/null");
    if (!output) return interpretations;
    const std::string key = "ColorInterp=";
    for (const std::string& line : oracle::lines_of(*output)) {
        const std::size_t at = line.find(key);
        if (line.rfind("Band ", 0) != 0 || at == std::string::npos) continue;
        const std::string rest = line.substr(at + key.size());
        interpretations.push_back(rest.substr(0, rest.find_first_of(" ,")));
    }
    return interpretations;
}

} // namespace image_oracle
