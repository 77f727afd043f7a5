// SPLN2G8 and SPLN2G (see Spln2g8.h). The run:
//  1. out-of-range controls take their defaults;
//  2. with a rotation of at least 0.1 degree the working lattice is laid over
//     the data's extent in the rotated frame, else it is the caller's;
//  3. the lattice arrays are allocated;
//  4. the output cell sizes are settled;
//  5. the accepted points go to an anonymous scratch file with their plane sums;
//  6. tolerances from the data range;
//  7-8. the levels from the coarsest up: a least-squares plane (first level) or
//     the coarser spline (later levels) gives the start, the level's normal
//     equations are built from the scratch file and relaxed;
//  9. the coverage mask of the finest level;
//  10-11. the output nodes are evaluated and written by GEOOUT, or, rotated,
//     written in the rotated frame to a working file and resampled by GEOROTD.
#include "numlib/triangulation/Spln2g8.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "numlib/gridfile/GeoOut.h"
#include "numlib/gridfile/GeoRot.h"
#include "numlib/gridfile/ScratchNames.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "numlib/triangulation/ChannelDataFile.h"
#include "numlib/triangulation/GriddingOutput.h"
#include "numlib/triangulation/SplineCoverageMask.h"
#include "numlib/triangulation/SplineKernels.h"
#include "quantrel.h"

namespace triangulation {

namespace {

// Reals of a record of the scratch file.
constexpr std::size_t kRecordFloats = kSplnScratchRecordFloats;

// Point values: a value within this of the dummy, or below the missing level, is no value.
constexpr float kDummyTolerance = 1e-6f;
constexpr float kMissingLevel = -1e30f;

// Fewest accepted points a run needs.
constexpr int64_t kFewestPoints = 3;

// A level's smoothing weight is WEIGHT / (points used), but not below WEIGHT times this.
constexpr float kLeastSmoothingShare = 0.01f;
// Divisor of the data range for the step tolerance when the range has no spacing left.
constexpr float kRangeTolerance = 100000.0f;
// Divisor of the data range for the largest step of one sweep.
constexpr float kStepShare = 10.0f;

// Most nodes along an axis the lattices and the output take.
constexpr double kMostNodes = 1e9;

// The output's blank value.
constexpr float kBlank = -1e32f;
// Range returned when no value was written.
constexpr float kNoRange = 1e32f;

// Prefix of the working grid of a rotated run, created in the current folder.
constexpr const char* kRotatedWorkingPrefix = "~mincrt";

// Bytes of memory of the machine; lattices that would not fit are refused
// instead of being left to the system's overcommitment.
double physical_memory_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return std::numeric_limits<double>::infinity();
    return static_cast<double>(pages) * static_cast<double>(page);
}

// An array of the run: a fresh anonymous mapping (zero-filled by the system,
// huge pages requested, so that its first touch is cheap), taken only within
// the memory left of `budget`.
template <typename T>
class RunArray {
public:
    bool allocate(std::size_t count, double& budget) {
        const double bytes = static_cast<double>(count) * sizeof(T);
        if (bytes > budget) return false;
        try {
            buffer_.emplace(count * sizeof(T));
        } catch (const std::bad_alloc&) {
            return false;
        }
        budget -= bytes;
        count_ = count;
        return true;
    }
    void release(double& budget) {
        budget += static_cast<double>(count_) * sizeof(T);
        buffer_.reset();
        count_ = 0;
    }
    T* data() const { return reinterpret_cast<T*>(buffer_->data()); }
    std::size_t size() const { return count_; }

private:
    std::optional<gridfile::LargeBuffer> buffer_;
    std::size_t count_ = 0;
};

// Quadratic B-spline weights of the nodes before, at and after a point at fraction t.
struct Weights {
    float w[3];
};

inline Weights float_weights(float t) {
    Weights r;
    r.w[0] = 0.5f * (1.0f - t) * (1.0f - t);
    r.w[2] = 0.5f * t * t;
    r.w[1] = 1.0f - r.w[0] - r.w[2];
    return r;
}

// Where the output nodes along one axis fall in the working lattice: the
// 1-based node of the cell that holds each, the fraction of a cell past it, and
// whether the node lies on the lattice at all.
struct OutputAxis {
    std::vector<int32_t> node;
    std::vector<double> offset;
    std::vector<char> on_lattice;
};

OutputAxis output_axis(int32_t count, double ratio, int32_t working_nodes) {
    // Tolerance of the cell arithmetic, in cells.
    constexpr double kCellSlack = 1e-6;
    OutputAxis a;
    a.node.resize(static_cast<std::size_t>(count));
    a.offset.resize(static_cast<std::size_t>(count));
    a.on_lattice.resize(static_cast<std::size_t>(count));
    const double last = working_nodes - 1;
    for (int32_t p = 0; p < count; ++p) {
        const double q = p * ratio;
        double cell = std::floor(q + kCellSlack);
        bool on = q <= last + kCellSlack;
        if (cell > last) cell = last;
        a.node[static_cast<std::size_t>(p)] = static_cast<int32_t>(cell) + 1;
        a.offset[static_cast<std::size_t>(p)] = std::max(0.0, q - cell);
        a.on_lattice[static_cast<std::size_t>(p)] = on ? 1 : 0;
    }
    return a;
}

// Nodes along an axis of the unrotated output lattice: int(n d / od), the
// quotient taken as exact when it is an integer up to rounding.
bool output_nodes(int32_t n, double d, double od, int32_t& out) {
    const double q = n * d / od;
    if (!(q < kMostNodes)) return false;
    out = static_cast<int32_t>(q * (1.0 + 1e-12));
    return true;
}

// Nodes along an axis of the rotated output lattice: from the lattice start to
// the last working node at the output spacing, and one more when it falls short.
bool rotated_output_nodes(int32_t working_nodes, double d, double od, int32_t& out) {
    const double up = (working_nodes - 1) * d;
    const double q = up / od + 1.0;
    if (!(q < kMostNodes)) return false;
    out = static_cast<int32_t>(q);
    if (up > (out - 1) * od) ++out;
    return true;
}

} // namespace

SplnScratchFile open_spln_scratch_file() { return SplnScratchFile(gridfile::open_anonymous_temp_file("~sp")); }

namespace {

// Writes buffered records to the scratch file.
class ScratchWriter {
public:
    explicit ScratchWriter(std::FILE* f) : f_(f) { buffer_.reserve(kSplnScratchRecordsPerBlock * kRecordFloats); }
    bool put(float x, float y, float z) {
        buffer_.push_back(x);
        buffer_.push_back(y);
        buffer_.push_back(z);
        return buffer_.size() < buffer_.capacity() || flush();
    }
    bool flush() {
        const std::size_t records = buffer_.size() / kRecordFloats;
        const bool ok = std::fwrite(buffer_.data(), sizeof(float) * kRecordFloats, records, f_) == records;
        buffer_.clear();
        return ok;
    }

private:
    std::FILE* f_;
    std::vector<float> buffer_;
};

// SPLN_WRITE_GRID's evaluation: the NXO x NYO output values (row 1 the first
// row of the lattice, at y = YLO), the output node at (p ODX, q ODY) from
// node 1 taking the finest spline's value when the node of its working cell is
// covered, -1e32 otherwise and beyond the last working node.
void evaluate_output(const float* coef, const int16_t* mask, const SplineFrame& f, double odx, double ody,
                     int32_t nxo, int32_t nyo, float* out) {
    const OutputAxis cols = output_axis(nxo, odx / f.dx, f.nxw);
    const OutputAxis rows = output_axis(nyo, ody / f.dy, f.nyw);
    const std::size_t w = static_cast<std::size_t>(f.nxw) + 2;
#pragma omp parallel for schedule(static)
    for (int32_t q = 0; q < nyo; ++q) {
        float* row = out + static_cast<std::size_t>(q) * nxo;
        const int32_t r = rows.node[static_cast<std::size_t>(q)];
        const bool row_on = rows.on_lattice[static_cast<std::size_t>(q)] != 0;
        for (int32_t p = 0; p < nxo; ++p) {
            const int32_t s = cols.node[static_cast<std::size_t>(p)];
            const bool covered = row_on && cols.on_lattice[static_cast<std::size_t>(p)] != 0 &&
                                 mask[static_cast<std::size_t>(r) * w + s] == kMaskCovered;
            row[p] = covered ? static_cast<float>(spline_value(coef, f.nxw, r, s,
                                                               rows.offset[static_cast<std::size_t>(q)],
                                                               cols.offset[static_cast<std::size_t>(p)]))
                             : kBlank;
        }
    }
}

// The working lattice of a rotated run over the extent of the data in the
// rotated frame; kSplnDone or the status to end with.
int32_t rotated_frame(const SplineGriddingRun& run, float angle, SplineFrame& f) {
    DataExtent extent;
    const auto file = ChannelDataFile::open(run.datafile, run.xytype, run.nchan);
    if (file)
        minc_data_extent(*file, run.zchan, run.dummy, run.transform, angle, f.sina, f.cosa, run.x0,
                         run.y0, 1.0, 1.0, extent);
    if (!file || !(extent.xmin < extent.xmax) || !(extent.ymin < extent.ymax)) return kSplnEmptyExtent;
    f.xlo = extent.xmin;
    f.ylo = extent.ymin;
    // The fewest nodes whose last one reaches the upper extent.
    const double nx = (extent.xmax - extent.xmin) / run.dx, ny = (extent.ymax - extent.ymin) / run.dy;
    if (!(nx < kMostNodes) || !(ny < kMostNodes)) return kSplnNoCountArray;
    f.nxw = spline_level_nodes(extent.xmax - extent.xmin, run.dx);
    f.nyw = spline_level_nodes(extent.ymax - extent.ymin, run.dy);
    return kSplnDone;
}

// The rotated output: the lattice of the rotated frame written to a working
// file beside the current folder's other files, resampled by GEOROTD onto the
// caller's lattice, and written to OUTFILE with the range it holds.
int32_t write_rotated(SplineGriddingRun& run, const SplineFrame& f, float angle, const float* values, int32_t nxo,
                      int32_t nyo) {
    const auto working = gridfile::make_scratch_name(kRotatedWorkingPrefix);
    if (!working) return gridfile::kGeoOutFailed;
    const gridfile::ScopedFileRemoval remove_working(*working);
    gridfile::GeoOutRequest frame_grid;
    frame_grid.name = *working;
    frame_grid.source = gridfile::kGeoOutRowsFromSouth;
    frame_grid.ne = nxo;
    frame_grid.nv = nyo;
    frame_grid.data = values;
    frame_grid.kx = run.kx;
    frame_grid.x0 = f.xlo;
    frame_grid.y0 = f.ylo;
    frame_grid.de = run.odx;
    frame_grid.dv = run.ody;
    frame_grid.dummy = kBlank;
    frame_grid.transform = 1;
    gridfile::GeoOutRange range;
    const int32_t written = gridfile::geoout(frame_grid, range);
    if (written != gridfile::kGeoOutWritten) return written;

    // GEOROTD writes a second working file; the final grid is written once,
    // complete, with the range of the values it holds in its header.
    const auto resampled = gridfile::make_scratch_name(kRotatedWorkingPrefix);
    if (!resampled) return gridfile::kGeoRotCannotWrite;
    const gridfile::ScopedFileRemoval remove_resampled(*resampled);
    gridfile::GeoRotRequest rotation;
    rotation.infile = *working;
    rotation.in = {1.0, 1.0, 0.0, 0.0, 0, 0};
    rotation.out.name = *resampled;
    rotation.out.dx = run.odx;
    rotation.out.dy = run.ody;
    rotation.out.x0 = run.x0;
    rotation.out.y0 = run.y0;
    rotation.out.nx = run.onx;
    rotation.out.ny = run.ony;
    rotation.out.kx = run.kx;
    rotation.out.zmin = range.zmin;
    rotation.out.zmax = range.zmax;
    rotation.mapping = {angle, run.x0, run.y0, 0.0, 0.0, 1.0, 1.0};
    const int32_t status = gridfile::georotd(rotation, run.transform);
    if (status != gridfile::kGeoRotDone) return status;

    try {
        gridfile::WorkingGrid grid = gridfile::read_working_grid(*resampled);
        gridfile::GeoOutRange held;
        widen_range(held, grid.values.data(), grid.values.size());
        grid.header.zmin = held.zmin;
        grid.header.zmax = held.zmax;
        gridfile::write_working_grid(gridfile::output_grid_name(run.outfile), grid.header, grid.values);
        run.zmin = held.zmin;
        run.zmax = held.zmax;
    } catch (const gridfile::GridFileProblem& e) {
        return e.kind() == gridfile::GridFileProblem::Kind::cannot_write ? gridfile::kGeoRotCannotWrite
                                                                         : gridfile::kGeoRotInputUnreadable;
    }
    return kSplnDone;
}

} // namespace

bool SPLN_READ_DATA(const SplineGriddingRun& run, const SplineFrame& f, std::FILE* scratch, SplineData& data) {
    data = SplineData{};
    if (run.zchan < 1 || run.zchan > run.nchan) return true;
    const auto file = ChannelDataFile::open(run.datafile, run.xytype, run.nchan);
    if (!file) return true;
    ScratchWriter out(scratch);
    ChannelRecord record;
    double* m = data.sums.m;
    double* v = data.sums.v;
    const float last_column = static_cast<float>(f.nxw), last_row = static_cast<float>(f.nyw);
    while (file->next(record)) {
        float z = record.channels[static_cast<std::size_t>(run.zchan - 1)];
        if (std::fabs(z - run.dummy) <= kDummyTolerance || z < kMissingLevel || !std::isfinite(z)) continue;
        double x = record.x, y = record.y;
        if (f.rotated) {
            const double ux = x - f.x0, uy = y - f.y0;
            x = f.cosa * ux + f.sina * uy;
            y = -f.sina * ux + f.cosa * uy;
        }
        const float c = static_cast<float>((x - f.xlo) / f.dx + 1.0);
        const float r = static_cast<float>((y - f.ylo) / f.dy + 1.0);
        if (!(c >= 1.0f && c <= last_column && r >= 1.0f && r <= last_row)) continue;
        if (!transform_value(run.transform, z)) continue;
        const float xp = c - 1.0f, yp = r - 1.0f;
        if (!out.put(xp, yp, z)) return false;
        const double dxp = xp, dyp = yp, dz = z;
        m[0] += 1.0;
        m[1] += dxp * dxp;
        m[2] += dyp * dyp;
        m[3] += dxp;
        m[4] += dxp * dyp;
        m[6] += dyp;
        v[0] += dz;
        v[1] += dxp * dz;
        v[2] += dyp * dz;
        if (data.accepted == 0) {
            data.zmin = data.zmax = z;
        } else {
            data.zmin = std::min(data.zmin, z);
            data.zmax = std::max(data.zmax, z);
        }
        ++data.accepted;
    }
    return out.flush() && std::fflush(scratch) == 0;
}

bool SPLN_ACCUMULATE_LEVEL(std::FILE* unit, float* rhs, float* couplings, float* coef, int16_t* count, int32_t nxl,
                           int32_t nyl, double h, double& sumsq, int64_t ndata, int64_t& nused, int32_t level) {
    const std::size_t nodes = spline_lattice_nodes(nxl, nyl);
    const std::size_t w = static_cast<std::size_t>(nxl) + 2;
    std::fill(rhs, rhs + nodes, 0.0f);
    std::fill(count, count + nodes, int16_t{0});
    std::fill(couplings, couplings + kSplineCouplings * nodes, 0.0f);
    sumsq = 0.0;
    nused = 0;
    const float spacing = static_cast<float>(h);
    const bool first_level = level <= 1;
    // The node nearest a point (1-based lattice indices) and the fractions past it.
    struct Nearest {
        int32_t i, j;
        float fx, fy;
    };
    auto nearest = [&](float x, float y) {
        Nearest n;
        const float u = y / spacing + 1.5f;
        n.j = std::clamp(static_cast<int32_t>(u), 1, nyl);
        n.fy = u - static_cast<float>(n.j);
        const float v = x / spacing + 1.5f;
        n.i = std::clamp(static_cast<int32_t>(v), 1, nxl);
        n.fx = v - static_cast<float>(n.i);
        return n;
    };
    // The points fall anywhere on the lattice: the rows of the coupling planes a
    // point will add to are fetched while the points before it are added.
    auto prefetch = [&](float x, float y) {
        const Nearest n = nearest(x, y);
        const std::size_t corner = static_cast<std::size_t>(n.j - 1) * w + static_cast<std::size_t>(n.i - 1);
        for (int a = 0; a < 3; ++a) {
            __builtin_prefetch(rhs + corner + a * w, 1);
            for (int e = 0; e < 3 * (3 - a); ++e) __builtin_prefetch(couplings + e * nodes + corner + a * w, 1);
        }
    };
    constexpr std::size_t kAhead = 8;
    return read_spln_scratch(unit, ndata, [&](const float* block, std::size_t records) {
        for (std::size_t k = 0; k < records; ++k) {
            if (k + kAhead < records)
                prefetch(block[(k + kAhead) * kRecordFloats], block[(k + kAhead) * kRecordFloats + 1]);
            const float x = block[k * kRecordFloats], y = block[k * kRecordFloats + 1], z = block[k * kRecordFloats + 2];
            const Nearest n = nearest(x, y);
            const std::size_t node = static_cast<std::size_t>(n.j) * w + static_cast<std::size_t>(n.i);
            if (first_level) {
                // At most two points per node on the first level; their mean starts the node.
                if (count[node] >= 2) continue;
                ++count[node];
                coef[node] = count[node] == 1 ? z : 0.5f * (coef[node] + z);
            }
            ++nused;
            sumsq += static_cast<double>(z) * static_cast<double>(z);
            const Weights wr = float_weights(n.fy), wc = float_weights(n.fx);
            float wt[3][3];
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) wt[a][b] = wr.w[a] * wc.w[b];
            const std::size_t corner = node - w - 1;
            for (int a = 0; a < 3; ++a) {
                for (int b = 0; b < 3; ++b) {
                    const std::size_t at = corner + static_cast<std::size_t>(a) * w + static_cast<std::size_t>(b);
                    rhs[at] += wt[a][b] * z;
                    // Couplings with the nodes at or after it both ways.
                    for (int a2 = a; a2 < 3; ++a2)
                        for (int b2 = b; b2 < 3; ++b2)
                            couplings[static_cast<std::size_t>(3 * (a2 - a) + (b2 - b)) * nodes + at] +=
                                wt[a][b] * wt[a2][b2];
                }
            }
        }
    });
}

int32_t SPLN_WRITE_GRID(SplineGriddingRun& run, const SplineFrame& f, float angle, const float* values, int32_t nxo,
                        int32_t nyo) {
    run.zmin = kNoRange;
    run.zmax = -kNoRange;
    if (f.rotated) return write_rotated(run, f, angle, values, nxo, nyo);
    gridfile::GeoOutRequest out;
    out.name = run.outfile;
    out.source = gridfile::kGeoOutRowsFromSouth;
    out.ne = run.onx;
    out.nv = run.ony;
    out.data = values;
    out.kx = run.kx;
    out.x0 = run.x0;
    out.y0 = run.y0;
    out.de = run.odx;
    out.dv = run.ody;
    out.dummy = kBlank;
    out.transform = run.transform;
    return write_grid_with_range(out, run.zmin, run.zmax);
}

int32_t spln2g8(SplineGriddingRun& run) {
    // 1. Defaults.
    if (!(run.misfit > 0.0f)) run.misfit = kSplnDefaultMisfit;
    if (run.maxit < 1) run.maxit = kSplnDefaultMaxSweeps;
    if (!(run.factor > 0.0f)) run.factor = kSplnDefaultFactor;
    if (!(run.weight > 0.0f)) run.weight = kSplnDefaultWeight;
    const auto positive = [](double d) { return std::isfinite(d) && d > 0.0; };
    if (run.nx < 2 || run.ny < 2 || !positive(run.dx) || !positive(run.dy) || !std::isfinite(run.x0) ||
        !std::isfinite(run.y0))
        return kSplnBadArguments;

    // 2. The working lattice.
    SplineFrame f;
    f.x0 = run.x0;
    f.y0 = run.y0;
    f.dx = run.dx;
    f.dy = run.dy;
    const LatticeRotation rotation = lattice_rotation(run.angle);
    const float angle = rotation.angle;
    if (!rotation.rotated) {
        f.xlo = run.x0;
        f.ylo = run.y0;
        f.nxw = run.nx;
        f.nyw = run.ny;
    } else {
        f.rotated = true;
        f.sina = rotation.sina;
        f.cosa = rotation.cosa;
        const int32_t status = rotated_frame(run, angle, f);
        if (status != kSplnDone) return status;
    }

    // 3. The lattice arrays of the finest level; the coarser levels use their beginnings.
    const std::size_t nodes = spline_lattice_nodes(f.nxw, f.nyw);
    double budget = physical_memory_bytes();
    RunArray<int16_t> count;
    RunArray<float> couplings, rhs, coef, work;
    if (!count.allocate(nodes, budget)) return kSplnNoCountArray;
    if (!couplings.allocate(kSplineCouplings * nodes, budget)) return kSplnNoCouplings;
    if (!rhs.allocate(nodes, budget)) return kSplnNoRightHandSide;
    if (!coef.allocate(nodes, budget)) return kSplnNoCoefficients;
    const std::size_t work_size = std::max(spline_relax_work_size(f.nxw, f.nyw),
                                           2 * static_cast<std::size_t>(std::max(f.nxw, f.nyw)));
    if (!work.allocate(work_size, budget)) return kSplnNoWorkRows;

    // 4. Output cell sizes.
    if (!(run.odx > 0.0 && run.odx <= run.dx)) run.odx = run.dx;
    if (!(run.ody > 0.0 && run.ody <= run.dy)) run.ody = run.dy;

    // 5. The accepted points.
    SplnScratchFile scratch = open_spln_scratch_file();
    if (!scratch) return kSplnScratchFailed;
    SplineData data;
    if (!SPLN_READ_DATA(run, f, scratch.get(), data)) return kSplnScratchFailed;
    if (data.accepted < kFewestPoints) return kSplnTooFewPoints;

    // 6. Tolerances: the step size one spacing of the data range resolves, and
    // the largest step a sweep may take.
    const float range = data.zmax - data.zmin;
    float spacing = 1.0f;
    while (spacing + range > range) spacing = 0.5f * spacing;
    float tolerance = 2.0f * spacing;
    if (tolerance == 0.0f) tolerance = range / kRangeTolerance;
    const float step = range / kStepShare;

    // 7. Levels.
    int32_t levels = 0;
    double spacings[kSplineMaxLevels];
    SPLINE_LEVELS(1.0, f.nxw, 1.0, f.nyw, 1.0, levels, spacings, kSplineMaxLevels);

    // 8. Coarse to fine.
    int32_t nx_before = 0, ny_before = 0;
    double h_before = 0.0;
    for (int32_t level = 1; level <= levels; ++level) {
        const double h = spacings[level - 1];
        const int32_t nxl = spline_level_nodes(f.nxw - 1, h), nyl = spline_level_nodes(f.nyw - 1, h);
        if (level == 1) {
            SplinePointSums sums = data.sums;
            SPLINE_PLANE_START(coef.data(), nxl, nyl, h, sums.m, sums.v);
        } else {
            // The coupling planes are rebuilt below, so the first serves as work.
            SPLINE_REFINE(coef.data(), nx_before, ny_before, h_before, coef.data(), nxl, nyl, h, couplings.data());
        }
        SPLINE_VALUES_TO_COEFFICIENTS(coef.data(), nxl, nyl, work.data());
        double sumsq = 0.0;
        int64_t used = 0;
        if (!SPLN_ACCUMULATE_LEVEL(scratch.get(), rhs.data(), couplings.data(), coef.data(), count.data(), nxl, nyl, h,
                                   sumsq, data.accepted, used, level))
            return kSplnScratchFailed;
        const float lambda = run.weight * std::max(1.0f / static_cast<float>(used), kLeastSmoothingShare);
        for (int32_t sweep = 1; sweep <= run.maxit; ++sweep) {
            const int32_t moved = SPLINE_RELAX(lambda, couplings.data(), rhs.data(), coef.data(), nxl, nyl, work.data(),
                                               run.factor, tolerance, step);
            // The misfit is watched every third sweep; the sweeps end on their own convergence.
            if (sweep % 3 == 1 && sweep != run.maxit)
                static_cast<void>(SPLINE_MISFIT(couplings.data(), rhs.data(), coef.data(), nxl, nyl, work.data(), sumsq));
            if (moved == 0) break;
        }
        nx_before = nxl;
        ny_before = nyl;
        h_before = h;
    }

    // 9. The coverage mask of the finest level, in the count array.
    const auto cells = [](float radius, double d) {
        const double c = radius / d;
        if (!(c >= 1.0)) return 0;
        return static_cast<int32_t>(std::min(c, kMostNodes));
    };
    if (!SPLINE_COVERAGE_MASK(scratch.get(), count.data(), f.nxw, f.nyw, data.accepted, cells(run.radius, run.dx),
                              cells(run.radius, run.dy), 0))
        return kSplnScratchFailed;
    scratch.reset();

    // 10. Output sizes and arrays.
    if (!output_nodes(run.nx, run.dx, run.odx, run.onx) || !output_nodes(run.ny, run.dy, run.ody, run.ony))
        return kSplnNoCouplings;
    int32_t nxo = run.onx, nyo = run.ony;
    if (f.rotated && (!rotated_output_nodes(f.nxw, run.dx, run.odx, nxo) ||
                      !rotated_output_nodes(f.nyw, run.dy, run.ody, nyo)))
        return kSplnNoCouplings;
    couplings.release(budget);
    rhs.release(budget);
    work.release(budget);
    RunArray<float> values;
    if (!values.allocate(static_cast<std::size_t>(nxo) * static_cast<std::size_t>(nyo), budget))
        return kSplnNoCouplings;

    // 11. Evaluate and write.
    evaluate_output(coef.data(), count.data(), f, run.odx, run.ody, nxo, nyo, values.data());
    coef.release(budget);
    count.release(budget);
    return SPLN_WRITE_GRID(run, f, angle, values.data(), nxo, nyo);
}

} // namespace triangulation

namespace {

// The body of both exports, with SPLN2G's reals already widened to doubles:
// checks the arguments, runs the gridding and writes the in/out and out
// arguments back.
void spln_export(const char* outfile, int32_t outfile_length, const double* x0, const double* y0, const double* dx,
                 const double* dy, const int32_t* nx, const int32_t* ny, const float* radius, const char* datafile,
                 int32_t datafile_length, const int32_t* zchan, const float* dummy, const int32_t* nchan,
                 const int32_t* xytype, const int32_t* transform, const int32_t* kx, float* zmin, float* zmax,
                 const float* angle, double* odx, double* ody, int32_t* onx, int32_t* ony, float* misfit,
                 int32_t* maxit, float* factor, float* weight, int32_t* ier) {
    if (!ier) return;
    if (!x0 || !y0 || !dx || !dy || !nx || !ny || !radius || !zchan || !dummy || !nchan || !xytype || !transform ||
        !kx || !zmin || !zmax || !angle || !odx || !ody || !onx || !ony || !misfit || !maxit || !factor || !weight) {
        *ier = triangulation::kSplnBadArguments;
        return;
    }
    triangulation::SplineGriddingRun run;
    run.outfile = numlib::fixed_text_in(outfile, outfile_length);
    run.datafile = numlib::fixed_text_in(datafile, datafile_length);
    run.x0 = *x0;
    run.y0 = *y0;
    run.dx = *dx;
    run.dy = *dy;
    run.nx = *nx;
    run.ny = *ny;
    run.radius = *radius;
    run.zchan = *zchan;
    run.dummy = *dummy;
    run.nchan = *nchan;
    run.xytype = *xytype;
    run.transform = *transform;
    run.kx = *kx;
    run.angle = *angle;
    run.odx = *odx;
    run.ody = *ody;
    run.misfit = *misfit;
    run.maxit = *maxit;
    run.factor = *factor;
    run.weight = *weight;
    *ier = numlib::guarded([&] { return triangulation::spln2g8(run); });
    *zmin = run.zmin;
    *zmax = run.zmax;
    *onx = run.onx;
    *ony = run.ony;
    *misfit = run.misfit;
    *maxit = run.maxit;
    *factor = run.factor;
    *weight = run.weight;
    *odx = run.odx;
    *ody = run.ody;
}

} // namespace

extern "C" QUANTREL_API void SPLN2G8(const char* outfile, int32_t outfile_length, const double* x0, const double* y0,
                                     const double* dx, const double* dy, const int32_t* nx, const int32_t* ny,
                                     const float* radius, const char* datafile, int32_t datafile_length,
                                     const int32_t* zchan, const float* dummy, const int32_t* nchan,
                                     const int32_t* xytype, const int32_t* transform, const int32_t* kx, float* zmin,
                                     float* zmax, const float* angle, double* odx, double* ody, int32_t* onx,
                                     int32_t* ony, float* misfit, int32_t* maxit, float* factor, float* weight,
                                     int32_t* ier) {
    spln_export(outfile, outfile_length, x0, y0, dx, dy, nx, ny, radius, datafile, datafile_length, zchan, dummy, nchan,
                xytype, transform, kx, zmin, zmax, angle, odx, ody, onx, ony, misfit, maxit, factor, weight, ier);
}

// SPLN2G: the single-precision entry, with 4-byte X and Y in the point file
// and the output cell sizes taken in only.
extern "C" QUANTREL_API void SPLN2G(const char* outfile, int32_t outfile_length, const float* x0, const float* y0,
                                    const float* dx, const float* dy, const int32_t* nx, const int32_t* ny,
                                    const float* radius, const char* datafile, int32_t datafile_length,
                                    const int32_t* zchan, const float* dummy, const int32_t* nchan,
                                    const int32_t* transform, const int32_t* kx, float* zmin, float* zmax,
                                    const float* angle, const float* odx, const float* ody, int32_t* onx,
                                    int32_t* ony, float* misfit, int32_t* maxit, float* factor, float* weight,
                                    int32_t* ier) {
    if (!ier) return;
    if (!x0 || !y0 || !dx || !dy || !odx || !ody) {
        *ier = triangulation::kSplnBadArguments;
        return;
    }
    const double x0d = *x0, y0d = *y0, dxd = *dx, dyd = *dy;
    double odxd = *odx, odyd = *ody;
    const int32_t four_byte_coordinates = 0;
    spln_export(outfile, outfile_length, &x0d, &y0d, &dxd, &dyd, nx, ny, radius, datafile, datafile_length, zchan,
                dummy, nchan, &four_byte_coordinates, transform, kx, zmin, zmax, angle, &odxd, &odyd, onx, ony, misfit,
                maxit, factor, weight, ier);
}
