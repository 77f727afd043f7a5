#pragma once
// Scaffolding the benchmark programs share: sizes taken from the environment,
// outside programs (the peers a benchmark runs beside our routine) found and
// run quietly, a temporary folder for the inputs and outputs of a run, and a
// square working grid written by GEOOUT with the EHdr header through which
// GDAL reads the same bytes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

#include "quantrel.h"

namespace bench_support {

// The integer in environment variable `name`, or `fallback` when it is unset
// or below `least`.
inline int env_or(const char* name, int fallback, int least) {
    const char* text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value >= least ? value : fallback;
}

// Whether the shell finds `program` on the search path.
inline bool have_program(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command with its output discarded; true when it succeeds.
inline bool run_quietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Seconds one run_quietly() of `command` takes, or 0 when it fails.
inline double seconds_of_quiet_run(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (!run_quietly(command)) return 0.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A new folder under the system's temporary folder, named from `prefix`,
// removed with everything in it when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A path inside the folder, as text.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Runs `script`, written as peer.py in `folder`, with Debian's own Python and
// `arguments` (already quoted); what it printed, or nothing when it could not
// run or failed (Python or a module it imports absent).
inline std::string python_output(const TempFolder& folder, const std::string& script,
                                 const std::string& arguments = {}) {
    const std::string path = folder.file("peer.py");
    std::ofstream(path) << script;
    FILE* pipe = popen(("/usr/bin/python3 '" + path + "' " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe) return {};
    std::string output;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe)) output += chunk;
    return pclose(pipe) == 0 ? output : std::string();
}

// The value range GEOOUT reports for a grid it wrote.
struct ValueRange {
    float low = 0.0f;
    float high = 0.0f;
};

// Writes `values` (side x side 4-byte reals, the northern row first) through
// GEOOUT as the working grid `path`: western column at x0, southern row at y0,
// nodes `spacing` apart, dummy -1e32. Throws when GEOOUT fails.
inline ValueRange write_working_grid(const std::string& path, int32_t side, std::vector<float>& values, double x0,
                                     double y0, double spacing) {
    int32_t source = 0, ne = side, nv = side, kx = -2, transform = 0, ierr = 0;
    double de = spacing, dv = spacing;
    float dummy = -1e32f;
    ValueRange range;
    GEOOUT(path.c_str(), static_cast<int32_t>(path.size()), &source, &ne, &nv, values.data(), &kx, &x0, &y0, &de, &dv,
           &dummy, &transform, &range.low, &range.high, &ierr);
    if (ierr != 0) throw std::runtime_error("GEOOUT could not write the benchmark grid");
    return range;
}

// Writes the EHdr header `hdr` through which GDAL reads a square working grid
// written as above (by a name of the same stem beside it) as one raw band:
// 4-byte reals after the 512-byte header, rows from the north, dummy -1e32.
inline void write_ehdr_sidecar(const std::string& hdr, int32_t side, double x0, double y0, double spacing) {
    std::ofstream out(hdr);
    out.precision(17); // coordinates of seven figures and more, in full
    out << "BYTEORDER I\nLAYOUT BIL\nNROWS " << side << "\nNCOLS " << side
        << "\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\nSKIPBYTES 512\nULXMAP " << x0 << "\nULYMAP "
        << y0 + (side - 1) * spacing << "\nXDIM " << spacing << "\nYDIM " << spacing << "\nNODATA -1e32\n";
}

// A contour file of `lines` lines of `points` points each, level 10, running
// across an n x n grid of spacing `spacing` from (x0, y0) with a small wave:
// the "QOR_V3.0" header record, the extent, then each line's record and its
// x, y, z triples, closed by the end record.
inline void write_contour_lines(const std::string& path, int n, double x0, double y0, double spacing, int lines,
                                int points) {
    std::ofstream c(path, std::ios::binary);
    const auto i32 = [&](std::int32_t v) { c.write(reinterpret_cast<const char*>(&v), 4); };
    const auto record = [&](std::int32_t a, std::int32_t b, std::int32_t d, const char* text) {
        i32(22), i32(a), i32(b), i32(d);
        char t[10];
        std::memset(t, ' ', 10);
        std::memcpy(t, text, std::min<std::size_t>(10, std::strlen(text)));
        c.write(t, 10);
        i32(22);
    };
    record(0, 0, 0, "QOR_V3.0");
    const double extent[4] = {x0, x0 + (n - 1) * spacing, y0, y0 + (n - 1) * spacing};
    i32(32);
    c.write(reinterpret_cast<const char*>(extent), 32);
    i32(32);
    std::vector<float> line(3 * static_cast<std::size_t>(points));
    for (int l = 0; l < lines; ++l) {
        record(0, points, 5, "10.0");
        const double y = (l + 0.5) / lines * (n - 1) * spacing;
        for (int k = 0; k < points; ++k) {
            line[3 * k] = static_cast<float>((k + 0.5) / points * (n - 1) * spacing);
            line[3 * k + 1] = static_cast<float>(y + 50.0 * std::sin(k * 0.05));
            line[3 * k + 2] = 1.0f;
        }
        i32(12 * points);
        c.write(reinterpret_cast<const char*>(line.data()), 12 * static_cast<std::streamsize>(points));
        i32(12 * points);
    }
    record(0, -1, 0, "");
}

} // namespace bench_support
