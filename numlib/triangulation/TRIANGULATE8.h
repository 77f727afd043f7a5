#pragma once
// Gridding of scattered points by triangulation: TRIANGULATE8 and TRIANGULATE
// (its twin with a single-precision origin and spacing and 4-byte point
// coordinates) read the points of a point file (ChannelDataFile.h) inside the
// grid's extent, triangulate them (TRMESH8), interpolate linearly at every node
// of the grid (INTTRI8), blank the nodes outside the data hull or farther than
// a radius from the triangle's vertices, and write the grid with GEOOUT.
//
// The run is logged in "trngl.log" in the current folder, replaced at each
// call: the parameters, the point file's name, the points accepted and stored,
// their value range, and the first three points when they are collinear.
#include <cstdint>
#include <string>

#include "numlib/triangulation/ChannelDataFile.h"

namespace triangulation {

// Status of TRIANGULATE8 besides 0 (GEOOUT's status otherwise).
constexpr int32_t kGriddingFailed = -1; // fewer than 3 usable points, a point file that cannot be
                                        // read, ZCHAN not a channel, an empty lattice, no
                                        // triangulation, no memory, or no grid file written

// The name of the log, in the current folder.
inline constexpr const char* kTriangulationLogName = "trngl.log";

// The output name when the caller's has fewer than 2 characters.
inline constexpr const char* kDefaultGridName = "outfile.grd";

// What one run grids.
struct TriangulationGridding {
    std::string outfile;  // the output name as passed (its whole length; see output_grid_name)
    std::string datafile; // the point file's name as passed (its whole length)
    double x0 = 0.0;      // position of node (1, 1)
    double y0 = 0.0;
    double dx = 1.0;      // node spacing
    double dy = 1.0;
    int32_t nx = 0;       // nodes per row
    int32_t ny = 0;       // rows (row 1 at Y0)
    float radius = 0.0f;  // blanking distance; not above 0: no distance blanking
    int32_t zchan = 1;    // the channel (1..NCHAN) to grid
    float dummy = -1e32f; // the channel's null value, also the grid's
    int32_t nchan = 1;    // channels per point record
    int32_t xytype = 0;   // kEightByteCoordinates: 8-byte X, Y in the file
    int32_t transform = 0; // value transform code (kTransformLog, kTransformSignedLog, or none)
    int32_t kx = 1;       // storage sense of the grid file
};

// Which records of a point file a run keeps.
struct PointFilter {
    int32_t zchan = 1;
    float dummy = -1e32f;
    int32_t transform = 0;
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0; // the inclusive extent
};

// Where the storing pass puts the points.
struct PointStore {
    double* x = nullptr;
    double* y = nullptr;
    double* z = nullptr;
    int64_t limit = 0;  // stops after this many points
    float zmin = 1e32f; // range of the stored (transformed) values
    float zmax = -1e32f;
};

// READ_POINT_FILE: rewinds FILE and goes through its complete records, keeping
// those whose channel ZCHAN is not exactly DUMMY, whose X and Y lie inside the
// inclusive extent (a coordinate that is not a number lies outside) and whose
// value survives the transform. Counts them (STORE null), or stores them with
// their transformed value until STORE->LIMIT are stored. Returns the count.
int64_t READ_POINT_FILE(ChannelDataFile& file, const PointFilter& filter, PointStore* store);

// TRIANGULATE_WORK: the whole run; returns 0 or GEOOUT's status, or
// kGriddingFailed. ZMIN and ZMAX receive the range GEOOUT wrote.
int32_t TRIANGULATE_WORK(const TriangulationGridding& run, float& zmin, float& zmax);

} // namespace triangulation
