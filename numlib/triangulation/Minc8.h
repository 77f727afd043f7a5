#pragma once
// MINC8 / MINC: gridding of scattered point data by minimum curvature (the
// engine of MincStages.h and MincKernels.h), with blanking beyond a search
// radius (MincMask.h), output as a working grid through GEOOUT, resampled by
// GEOROTD when the working lattice is rotated against the output lattice.
#include <cstdint>
#include <optional>
#include <string>

namespace triangulation {

// The arguments of MINC8 in order (texts already taken from the caller's
// fixed-length fields). The fields marked in/out come back changed.
struct MincArguments {
    std::string outfile;    // output grid name
    double x0 = 0.0;        // in/out: x of the output lattice's first node
    double y0 = 0.0;        // in/out: y of the first node
    double dx = 1.0;        // in/out: cell size in x, above 0
    double dy = 1.0;        // in/out: cell size in y, above 0
    int32_t nx = 0;         // in/out: nodes per row, at least 1
    int32_t ny = 0;         // in/out: rows, at least 1
    float search = 0.0f;    // in/out: search radius in data units (0: no blanking)
    std::string infile;     // the point file (CHANNEL_DATA_FILE)
    int32_t zchan = 1;      // channel to grid, 1..NCHAN
    float dummy = -1e32f;   // missing channel value in the data, blank node before output
    int32_t nchan = 1;      // channels per record
    int32_t xyprec = 0;     // 1: 8-byte X and Y; other: 4-byte
    int32_t vmode = 0;      // 2 natural logarithm, 3 sign-preserving logarithm, other none
    int32_t kx = 1;         // storage sense of the output grid
    float zmin = 0.0f;      // out: smallest value written
    float zmax = 0.0f;      // out: largest value written
    float rotation = 0.0f;  // rotation of the working lattice in degrees
    int32_t status = 0;     // in: iteration limit when 32 or more; out: 0 or a negative code
};

// The names of one run.
struct MincNames {
    std::string output;  // effective output name ("outfile.grd" for a name under 2 characters)
    std::string input;   // effective input name
    std::string folder;  // the current folder with a trailing separator, or empty
    std::string base;    // output file name without folder and extension ("" for "~" names or no folder)
    std::string log;     // folder + base + "_minc.log", "minc.log" or folder + "minc.log"
    std::string working; // prefix of the rotated run's working grid, folder + "~mincrt" (a free
                         // "~mincrtNNNN.tmp" is created from it)
};

// The names of a run from the caller's texts and the current folder (nullopt
// when it cannot be determined). Folders are separated by '/' or '\'.
MincNames minc_names(const std::string& outfile, const std::string& infile,
                     const std::optional<std::string>& current_folder);

// The name of the parameter file read from the current folder.
inline constexpr const char* kMincParameterFile = "minc_pars.dat";

// MINC8: one gridding run; returns the status also left in a.status.
int32_t minc8(MincArguments& a);

} // namespace triangulation
