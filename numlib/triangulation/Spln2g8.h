#pragma once
// SPLN2G8 and SPLN2G: gridding of scattered values from a point file onto a
// regular, optionally rotated lattice by a surface of uniform quadratic
// B-splines fitted by least squares with a minimum-curvature penalty, level by
// level from a coarse lattice to the working lattice (SplineKernels.h), with
// nodes far from data blanked (SplineCoverageMask.h), written as a working
// grid through GEOOUT, or through GEOOUT and GEOROTD when rotated.
//
// Point file: see ChannelDataFile.h. A record is skipped when its value is
// within 1e-6 of the dummy, below -1e30 or not a finite number, when it lies
// outside the working lattice, or when the logarithm transform meets a value
// that is not positive.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace triangulation {

// Statuses (IER) of SPLN2G8 and SPLN2G; otherwise the status of GEOOUT
// (unrotated) or of GEOROTD (rotated).
constexpr int32_t kSplnDone = 0;
constexpr int32_t kSplnEmptyExtent = -1000;     // rotated: no accepted point, or all on one line across x or y
constexpr int32_t kSplnNoCountArray = -1001;    // the count array cannot be had
constexpr int32_t kSplnNoCouplings = -1002;     // the normal matrix, or the output arrays, cannot be had
constexpr int32_t kSplnNoRightHandSide = -1003; // the right-hand side cannot be had
constexpr int32_t kSplnNoCoefficients = -1004;  // the coefficients cannot be had
constexpr int32_t kSplnNoWorkRows = -1005;      // the work rows cannot be had
constexpr int32_t kSplnTooFewPoints = -1010;    // fewer than 3 accepted points (or no point file)
constexpr int32_t kSplnScratchFailed = -1011;   // the data scratch file cannot be written or read back
// A lattice of fewer than 2 x 2 nodes, a cell size that is not a positive
// finite number, or an argument missing.
constexpr int32_t kSplnBadArguments = -1020;

// Defaults taken when the caller's value is out of range (and written back).
constexpr float kSplnDefaultMisfit = 0.1f;
constexpr int32_t kSplnDefaultMaxSweeps = 25;
constexpr float kSplnDefaultFactor = 1.5f;
constexpr float kSplnDefaultWeight = 1.0f;

// The arguments of one run; the in/out fields are updated as the routine runs.
struct SplineGriddingRun {
    std::string outfile;   // output grid
    double x0 = 0.0;       // position of node (1, 1); also the centre of the rotation
    double y0 = 0.0;
    double dx = 1.0;       // working cell sizes
    double dy = 1.0;
    int32_t nx = 0;        // nodes per row and rows of the caller's lattice
    int32_t ny = 0;
    float radius = 0.0f;   // blanking distance in map units (int(radius / dx) cells); below a cell: none
    std::string datafile;  // point file
    int32_t zchan = 1;     // channel (1..nchan) holding the value
    float dummy = -1e32f;  // null value of that channel
    int32_t nchan = 1;     // channels per record
    int32_t xytype = 0;    // 1: 8-byte X and Y, otherwise 4-byte
    int32_t transform = 0; // 2 natural logarithm, 3 signed logarithm, other none; the output undoes it
    int32_t kx = 1;        // storage sense of the output grid
    float angle = 0.0f;    // rotation of the lattice, degrees
    // In/out.
    double odx = 0.0;      // output cell sizes; not above 0 or above dx (dy): dx (dy)
    double ody = 0.0;
    float misfit = 0.0f;   // not above 0: kSplnDefaultMisfit
    int32_t maxit = 0;     // sweeps per level; below 1: kSplnDefaultMaxSweeps
    float factor = 0.0f;   // over-relaxation factor; not above 0: kSplnDefaultFactor
    float weight = 0.0f;   // smoothing weight multiplier; not above 0: kSplnDefaultWeight
    // Out.
    float zmin = 0.0f;     // range of the values written
    float zmax = 0.0f;
    int32_t onx = 0;       // output nodes per row and rows
    int32_t ony = 0;
};

// Runs the gridding; returns IER.
int32_t spln2g8(SplineGriddingRun& run);

// The data scratch file of a run: an anonymous temporary file (created in the
// library's temporary folder, TEMP, then TMPDIR, then /tmp, and unlinked at
// once, so it disappears when it is closed) of records of three 4-byte reals in the machine's order: x' and y' in
// working cells from node 1, and the transformed value.
constexpr std::size_t kSplnScratchRecordFloats = 3;
// Records moved to or from the file at once.
constexpr std::size_t kSplnScratchRecordsPerBlock = 8192;
struct SplnScratchCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using SplnScratchFile = std::unique_ptr<std::FILE, SplnScratchCloser>;

// Opens a new data scratch file; empty when none can be created.
SplnScratchFile open_spln_scratch_file();

// Reads the first RECORDS records of the scratch file from its start, a block
// at a time: each(block, count) with the block's records as consecutive x', y',
// z. False when the file holds fewer records.
template <typename Each>
bool read_spln_scratch(std::FILE* f, int64_t records, const Each& each) {
    std::rewind(f);
    std::vector<float> block(kSplnScratchRecordsPerBlock * kSplnScratchRecordFloats);
    for (int64_t left = records; left > 0;) {
        const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(left, kSplnScratchRecordsPerBlock));
        if (std::fread(block.data(), sizeof(float) * kSplnScratchRecordFloats, want, f) != want) return false;
        each(static_cast<const float*>(block.data()), want);
        left -= static_cast<int64_t>(want);
    }
    return true;
}

// The point sums of the reader: the normal equations of the least-squares plane
// z = a + b x + c y, in the order SPLINE_PLANE_START takes them.
struct SplinePointSums {
    double m[9] = {}; // n, sum x^2, sum y^2, sum x, sum xy, -, sum y, -, -
    double v[3] = {}; // sum z, sum xz, sum yz
};

// The working lattice and the frame of the point coordinates.
struct SplineFrame {
    bool rotated = false;
    float sina = 0.0f, cosa = 1.0f; // of the reduced angle, single precision
    double x0 = 0.0, y0 = 0.0;      // rotation centre
    double xlo = 0.0, ylo = 0.0;    // node 1 of the working lattice (in the rotated frame when rotated)
    double dx = 1.0, dy = 1.0;      // working cell sizes
    int32_t nxw = 0, nyw = 0;       // working nodes
};

// What SPLN_READ_DATA found.
struct SplineData {
    int64_t accepted = 0;
    SplinePointSums sums;
    float zmin = 0.0f, zmax = 0.0f; // of the transformed values
};

// SPLN_READ_DATA: one pass over the point file of `run` that writes the
// accepted points (x' and y' in working cells from node 1, the transformed
// value) to `scratch` and fills `data`. False when the scratch file cannot be
// written; a point file that cannot be opened gives no point.
bool SPLN_READ_DATA(const SplineGriddingRun& run, const SplineFrame& frame, std::FILE* scratch, SplineData& data);

// SPLN_ACCUMULATE_LEVEL: builds the equations of the level of spacing H (NXL x
// NYL nodes) from the NDATA records of the scratch file UNIT: RHS, the nine
// COUPLINGS planes, SUMSQ (sum of squared values) and NUSED. On LEVEL 1 a point
// is used only while its nearest node has fewer than 2 points used, and that
// node's coefficient becomes the mean of their values (COUNT holds the counts);
// on later levels every point is used and COUNT stays 0. False when the scratch
// file cannot be read back.
bool SPLN_ACCUMULATE_LEVEL(std::FILE* unit, float* rhs, float* couplings, float* coef, int16_t* count, int32_t nxl,
                           int32_t nyl, double h, double& sumsq, int64_t ndata, int64_t& nused, int32_t level);

// SPLN_WRITE_GRID: writes the NXO x NYO output VALUES (rows from the lattice's
// first, blanks -1e32): unrotated the caller's grid through GEOOUT, undoing the
// value transform; rotated a working grid of the rotated frame under a unique
// "~mincrt" name in the current folder, resampled by GEOROTD (rotation ANGLE,
// the reduced angle, about X0, Y0) onto the caller's lattice and written to
// OUTFILE with the range it holds; the working files are removed. Sets ZMIN and
// ZMAX; returns the writer's status.
int32_t SPLN_WRITE_GRID(SplineGriddingRun& run, const SplineFrame& frame, float angle, const float* values,
                        int32_t nxo, int32_t nyo);

} // namespace triangulation
