// Plane detrending of a working grid.
//
// Outline: read the header; make the two outputs (when asked) as clones of the
// input under temporary names beside their targets; pass 1 sums the valid
// values for the mean, records the ends of every row and column, and (option
// 1) the normal-equation sums of all valid nodes; option 0 makes the sums from
// the row and column ends instead; solve the 3 x 3 normal equations by
// cofactors (a degenerate system gives the mean of the fitted values and zero
// slopes); pass 2 removes the plane between each row's ends and writes the plane
// itself to the trend grid; the outputs are renamed over their targets only
// when complete.
#include "numlib/gridproc/GRID_DETREND_PLANE.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GeoClone.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/ScratchNames.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/OutputGrid.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridproc {

namespace {

using gridfile::IH;
using gridfile::RH;

constexpr double kDeterminantFloor = 1e-6;

// Normal-equation sums of z = a + b x + c y.
struct Sums {
    double n = 0, x = 0, y = 0, xx = 0, xy = 0, yy = 0, z = 0, xz = 0, yz = 0;
    void add(double px, double py, double pz) {
        n += 1;
        x += px;
        y += py;
        xx += px * px;
        xy += px * py;
        yy += py * py;
        z += pz;
        xz += px * pz;
        yz += py * pz;
    }
};

// A first and last valid node of a row or column with their values.
struct Ends {
    int32_t first = 0, last = 0; // 0: none
    float zfirst = 0, zlast = 0;
    void see(int32_t at, float z) {
        if (first == 0) {
            first = at;
            zfirst = z;
        }
        last = at;
        zlast = z;
    }
    bool two() const { return first != 0 && first < last; }
};

} // namespace

std::string trend_name(const std::string& out, const char* suffix) {
    const std::filesystem::path p(out);
    std::string file = p.filename().string();
    if (const auto dot = file.find('.'); dot != std::string::npos) file.resize(dot);
    if (file.size() >= 6 && file.compare(file.size() - 6, 6, "_QRtmp") == 0) file.resize(file.size() - 6);
    return (p.parent_path() / (file + suffix)).string();
}

int32_t grid_detrend_plane(int32_t option, const std::string& name, const std::string& outname, PlaneFit& fit) {
    gridfile::GridHeaderRecords rec;
    const gridfile::GridHeaders h = rec.view();
    if (gridfile::read_grid_header(name, h) != 0) return kInputUnusable;
    const int32_t nx = h[IH::column_count], ny = h[IH::row_count], kx = h[IH::storage_sense];
    const int32_t hb = h[IH::header_size], es = h[IH::element_size];
    const double dx = h[RH::x_spacing], dy = h[RH::y_spacing];
    const bool write = !outname.empty();

    std::optional<gridfile::GridFileReader> in;
    try {
        in.emplace(name);
    } catch (...) {
        return kInputUnusable;
    }
    if (es != 4 || nx < 1 || ny < 1 || in->size() < hb + std::int64_t(4) * nx * ny) return kInputShort;

    // The outputs, made as clones of the input under temporary names.
    std::optional<OutputGrid> detrended, trend;
    int32_t status = kDone;
    if (write) {
        detrended.emplace(outname);
        if (const int32_t s = detrended->clone_from(name, gridfile::kCloneCopy); s != 0)
            return s == kOutputWriteFailed ? kFirstOutputFailed : s;
        trend.emplace(trend_name(outname, "_trend.grd"));
        if (const int32_t s = trend->clone_from(name, gridfile::kCloneZeros); s != 0)
            return s == kOutputWriteFailed ? kSecondOutputFailed : s;
    }

    auto row_at = [&](int32_t r) {
        return gridfile::GRID_ELEMENT_POSITION(kx, hb, es, nx, ny, r, 1) - 1;
    };
    std::vector<float> row(static_cast<std::size_t>(nx));
    std::vector<Ends> row_ends(static_cast<std::size_t>(ny)), col_ends(static_cast<std::size_t>(nx));
    std::vector<double> col_y_first(static_cast<std::size_t>(nx)), col_y_last(static_cast<std::size_t>(nx));
    Sums sums;
    double total = 0.0;
    std::int64_t count = 0;
    for (int32_t r = 1; r <= ny; ++r) {
        in->read_at(row_at(r), row.data(), row.size() * 4);
        const double y = plane_y(kx, r, ny, dy);
        for (int32_t c = 1; c <= nx; ++c) {
            const float z = row[c - 1];
            if (!(z > kDummyBound)) continue;
            total += z;
            ++count;
            row_ends[r - 1].see(c, z);
            col_ends[c - 1].see(r, z);
            if (option == kFitAllNodes) sums.add((c - 1) * dx, y, z);
        }
    }
    if (count == 0) {
        fit.mean = 0.0f;
        return kNoValidNode;
    }
    fit.mean = static_cast<float>(total / static_cast<double>(count));
    if (option == kFitEdgeNodes) {
        for (int32_t r = 1; r <= ny; ++r) {
            const Ends& e = row_ends[r - 1];
            if (!e.two()) continue;
            const double y = plane_y(kx, r, ny, dy);
            sums.add((e.first - 1) * dx, y, e.zfirst);
            sums.add((e.last - 1) * dx, y, e.zlast);
        }
        for (int32_t c = 1; c <= nx; ++c) {
            const Ends& e = col_ends[c - 1];
            if (!e.two()) continue;
            sums.add((c - 1) * dx, plane_y(kx, e.first, ny, dy), e.zfirst);
            sums.add((c - 1) * dx, plane_y(kx, e.last, ny, dy), e.zlast);
        }
    }
    if (sums.n == 0) {
        // Nothing entered the fit: the mean with zero slopes.
        fit.a = fit.mean;
        fit.b = fit.c = 0.0f;
        return kNoValidNode;
    }
    // Cofactor solution of [n Sx Sy; Sx Sxx Sxy; Sy Sxy Syy] (a b c) = (Sz Sxz Syz).
    const double m11 = sums.n, m12 = sums.x, m13 = sums.y, m22 = sums.xx, m23 = sums.xy, m33 = sums.yy;
    const double c11 = m22 * m33 - m23 * m23, c12 = -(m12 * m33 - m23 * m13), c13 = m12 * m23 - m22 * m13;
    const double det = m11 * c11 + m12 * c12 + m13 * c13;
    if (std::fabs(det) > kDeterminantFloor) {
        const double c22 = m11 * m33 - m13 * m13, c23 = -(m11 * m23 - m12 * m13), c33 = m11 * m22 - m12 * m12;
        fit.a = static_cast<float>((c11 * sums.z + c12 * sums.xz + c13 * sums.yz) / det);
        fit.b = static_cast<float>((c12 * sums.z + c22 * sums.xz + c23 * sums.yz) / det);
        fit.c = static_cast<float>((c13 * sums.z + c23 * sums.xz + c33 * sums.yz) / det);
    } else {
        fit.a = static_cast<float>(sums.z / sums.n);
        fit.b = fit.c = 0.0f;
    }
    if (!write) return status;

    std::vector<float> plane_row(static_cast<std::size_t>(nx));
    for (int32_t r = 1; r <= ny; ++r) {
        in->read_at(row_at(r), row.data(), row.size() * 4);
        const double y = plane_y(kx, r, ny, dy);
        const Ends& e = row_ends[r - 1];
        for (int32_t c = 1; c <= nx; ++c) {
            const double p = double(fit.a) + double(fit.b) * ((c - 1) * dx) + double(fit.c) * y;
            plane_row[c - 1] = static_cast<float>(p);
            if (e.first != 0 && c >= e.first && c <= e.last && row[c - 1] > kDummyValue)
                row[c - 1] = static_cast<float>(row[c - 1] - p);
        }
        if (!detrended->write_at(row_at(r), row.data(), row.size() * 4)) return kOutputWriteFailed;
        if (!trend->write_at(row_at(r), plane_row.data(), plane_row.size() * 4)) return kOutputWriteFailed;
    }
    if (!detrended->commit() || !trend->commit()) return kOutputWriteFailed;
    return status;
}

} // namespace gridproc

extern "C" {

QUANTREL_API void GRID_DETREND_PLANE(const int32_t* option, const char* name, int32_t name_length,
                                     const char* outname, int32_t outname_length, float* mean, float* a, float* b,
                                     float* c, int32_t* status) {
    gridproc::PlaneFit fit{*mean, *a, *b, *c};
    *status = numlib::guarded([&] {
        return gridproc::grid_detrend_plane(*option, numlib::fixed_text_in(name, name_length),
                                            numlib::fixed_text_in(outname, outname_length), fit);
    });
    *mean = fit.mean;
    *a = fit.a;
    *b = fit.b;
    *c = fit.c;
}

QUANTREL_API void GRID_DETREND(const char* name, int32_t name_length, const char* outname, int32_t outname_length,
                               float* mean, float* a, float* b, float* c, int32_t* status) {
    const int32_t option = gridproc::kFitEdgeNodes;
    GRID_DETREND_PLANE(&option, name, name_length, outname, outname_length, mean, a, b, c, status);
}

} // extern "C"
