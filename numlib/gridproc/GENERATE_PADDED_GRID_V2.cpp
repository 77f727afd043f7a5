// GENERATE_PADDED_GRID_V2. Outline: scan the valid runs of the input on the
// padded lattice; make the padded file full of dummies with the valid input
// values at the offsets; fit the plane to the edge samples of the data (the
// ends of every row run, and each cell where a column run begins or ends) and
// take it off in modes 0 and 1; fill every dummy by the front fill, which
// works through the rows of the grid in memory or of the file alike, so both
// give the same grid; taper; write the final header; rename into place.
#include "numlib/gridproc/GENERATE_PADDED_GRID_V2.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/GridValidRuns.h"
#include "numlib/gridproc/GENERATE_PADDED_GRID.h"
#include "numlib/gridproc/GRID_DETREND_PLANE.h"
#include "numlib/gridproc/GRID_WEIGHTED_FRONT_FILL.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/MemoryBudget.h"
#include "numlib/gridproc/OutputGrid.h"

namespace gridproc {

namespace {

constexpr std::int64_t kHeaderBytes = 512;

bool above(float v) { return v > kDummyBound; }

// One sample of the edge-plane fit.
struct EdgeSample {
    double x, y, z;
};

// Rows of the padded grid, in memory or in the output file (row 1 = south).
struct PaddedRows {
    int32_t nxp, nyp;
    bool in_memory;
    std::vector<float>& grid;
    OutputGrid& out;
    std::int64_t offset(int32_t r) const { return kHeaderBytes + std::int64_t(r - 1) * nxp * 4; }
    bool read(int32_t r, float* dst) const {
        if (in_memory) {
            std::copy_n(grid.data() + std::size_t(r - 1) * nxp, nxp, dst);
            return true;
        }
        return out.read_at(offset(r), dst, std::size_t(nxp) * 4);
    }
    bool write(int32_t r, const float* src) const {
        if (in_memory) {
            std::copy_n(src, nxp, grid.data() + std::size_t(r - 1) * nxp);
            return true;
        }
        return out.write_at(offset(r), src, std::size_t(nxp) * 4);
    }
};

} // namespace

int32_t generate_padded_grid_v2(const FrontPaddingRequest& req, FrontPaddingResult& result) {
    result = FrontPaddingResult{};
    const int32_t nx = req.nx, ny = req.ny, nxp = req.nxp, nyp = req.nyp, co = req.co, ro = req.ro;
    if (nx < 1 || ny < 1 || co < 0 || ro < 0 || co + nx > nxp || ro + ny > nyp) return kArgumentsRefused;
    std::FILE* in = gridfile::byte_stream(req.inunit);
    if (!in) return kInputShort;
    std::fflush(in);

    // The input, read once; its valid runs on the padded lattice.
    std::vector<float> input(std::size_t(nx) * ny);
    for (int32_t j = 1; j <= ny; ++j)
        if (!gridfile::read_bytes_at(req.inunit, kHeaderBytes + 1 + std::int64_t(j - 1) * nx * 4,
                                     input.data() + std::size_t(j - 1) * nx, std::size_t(nx) * 4))
            return kInputShort;
    gridfile::ValidRunSummary sum;
    const int32_t runs = gridfile::grid_valid_runs(input, nx, ny, {nxp, nyp, co, ro}, sum);
    struct Release {
        ~Release() { gridfile::release_valid_run_tables(); }
    } release;
    if (runs != gridfile::kValidRunsOk) return runs == gridfile::kValidRunsNoMemory ? kNoMemory : kInputShort;
    if (sum.valid_count <= 4) return kNoValidNode;
    result.zmin = sum.zmin;
    result.zmax = sum.zmax;
    result.mean = sum.zmean;
    const gridfile::ValidRunTables& tab = gridfile::valid_run_tables();

    OutputGrid out(req.outname);
    gridfile::GeosoftHeader header;
    header.ne = nxp;
    header.nv = nyp;
    header.kx = req.kx;
    header.x0 = req.x0 - co * req.dx;
    header.y0 = req.y0 - ro * req.dy;
    header.de = req.dx;
    header.dv = req.dy;
    header.prcs = req.mode;
    header.zmin = sum.zmin;
    header.zmax = sum.zmax;
    if (out.create(header) != kDone) return kFirstOutputFailed;
    const bool in_memory = std::int64_t(nxp) * nyp * 4 <= grid_memory_budget();
    std::vector<float> grid;
    if (in_memory) grid.assign(std::size_t(nxp) * nyp, kDummyValue);
    const PaddedRows g{nxp, nyp, in_memory, grid, out};
    std::vector<float> row(static_cast<std::size_t>(nxp), kDummyValue);
    for (int32_t r = 1; r <= nyp; ++r)
        if (!in_memory && !g.write(r, row.data())) return kOutputWriteFailed;
    for (int32_t j = 1; j <= ny; ++j) {
        std::fill(row.begin(), row.end(), kDummyValue);
        bool any = false;
        for (int32_t i = 1; i <= nx; ++i) {
            const float v = input[std::size_t(j - 1) * nx + (i - 1)];
            if (!above(v)) continue;
            row[std::size_t(co + i - 1)] = v;
            any = true;
        }
        if (any && !g.write(ro + j, row.data())) return kOutputWriteFailed;
    }
    input = {};

    // The edge plane.
    std::vector<EdgeSample> samples;
    for (int32_t j = 1; j <= ny; ++j) {
        const int32_t r = ro + j;
        const gridfile::RunPair range = tab.row_run_range_at(r);
        if (!range.set() || !(tab.row_run(range.first).first < tab.row_run(range.last).last)) continue;
        if (!g.read(r, row.data())) return kOutputWriteFailed;
        const double y = plane_y(req.kx, j, ny, req.dy);
        auto add = [&](int32_t c) { samples.push_back({req.dx * (c - co - 1), y, double(row[std::size_t(c - 1)])}); };
        for (int32_t ri = range.first; ri <= range.last; ++ri) {
            const gridfile::RunPair run = tab.row_run(ri);
            add(run.first);
            add(run.last);
            for (int32_t c = run.first; c <= run.last; ++c) {
                const gridfile::RunPair crange = tab.column_run_range_at(c);
                if (!crange.set()) continue;
                for (int32_t ci = crange.first; ci <= crange.last; ++ci) {
                    const gridfile::RunPair crun = tab.column_run(ci);
                    if (crun.first == r || crun.last == r) add(c);
                }
            }
        }
    }
    double a = result.mean, b = 0.0, c = 0.0;
    if (samples.size() >= 5) {
        double n = 0, sx = 0, sy = 0, sz = 0, sxx = 0, sxy = 0, syy = 0, sxz = 0, syz = 0;
        for (const EdgeSample& s : samples) {
            n += 1;
            sx += s.x;
            sy += s.y;
            sz += s.z;
            sxx += s.x * s.x;
            sxy += s.x * s.y;
            syy += s.y * s.y;
            sxz += s.x * s.z;
            syz += s.y * s.z;
        }
        // The samples' mean replaces the values' mean; A stays the values'
        // mean unless the plane can be solved.
        result.mean = float(sz / n);
        auto det3 = [](double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21,
                       double m22) {
            return m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20) + m02 * (m10 * m21 - m11 * m20);
        };
        const double d = det3(n, sx, sy, sx, sxx, sxy, sy, sxy, syy);
        if (std::abs(d) > 1e-6) {
            a = det3(sz, sx, sy, sxz, sxx, sxy, syz, sxy, syy) / d;
            b = det3(n, sz, sy, sx, sxz, sxy, sy, syz, syy) / d;
            c = det3(n, sx, sz, sx, sxx, sxz, sy, sxy, syz) / d;
        }
    }
    result.a = float(a);
    result.b = float(b);
    result.c = float(c);
    if (req.mode <= 1) {
        for (int32_t j = 1; j <= ny; ++j) {
            const int32_t r = ro + j;
            const gridfile::RunPair range = tab.row_run_range_at(r);
            if (!range.set()) continue;
            if (!g.read(r, row.data())) return kOutputWriteFailed;
            const double y = plane_y(req.kx, j, ny, req.dy);
            for (int32_t ri = range.first; ri <= range.last; ++ri)
                for (int32_t col = tab.row_run(ri).first; col <= tab.row_run(ri).last; ++col) {
                    float& v = row[std::size_t(col - 1)];
                    if (v > kDummyValue)
                        v = float(double(v) - double(result.a) - double(result.c) * y -
                                  double(result.b) * req.dx * (col - co - 1));
                }
            if (!g.write(r, row.data())) return kOutputWriteFailed;
        }
    }

    // The fill.
    // One fill through the rows, wherever they are: its node states and
    // confidences stay in memory when they fit beside the grid.
    const float fill = req.mode <= 1 ? 0.0f : result.mean;
    const std::int64_t grid_bytes = in_memory ? std::int64_t(nxp) * nyp * 4 : 0;
    FrontFillRows fill_rows(
        nxp, nyp, [&](int32_t r, float* v) { return g.read(r, v); },
        [&](int32_t r, const float* v) { return g.write(r, v); },
        grid_bytes + front_fill_work_bytes(nxp, nyp) <= grid_memory_budget());
    if (const int32_t s = front_fill_rows(fill_rows, req.n, fill); s != kDone) return s;

    if (req.taper == 1) {
        auto row_of = [&](int32_t r) -> float* { return g.read(r, row.data()) ? row.data() : nullptr; };
        auto put_row = [&](int32_t r, const float* v) { return g.write(r, v); };
        if (!taper_padded_rows(nxp, nyp, req.n, co, ro, req.mode, result.mean, row_of, put_row))
            return kOutputWriteFailed;
    }
    header.zmin = result.b;
    header.zmax = result.c;
    header.zmed = result.a;
    header.zmean = result.mean;
    const auto bytes = gridfile::geosoft_header_bytes(header);
    if (!out.write_at(0, bytes.data(), bytes.size())) return kOutputWriteFailed;
    if (in_memory && !out.write_at(kHeaderBytes, grid.data(), grid.size() * 4)) return kOutputWriteFailed;
    return out.commit() ? kDone : kOutputWriteFailed;
}

} // namespace gridproc
