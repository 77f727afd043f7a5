// GRID_DETREND_OLD: the earlier edge-node plane removal. It reads the input's
// own 512-byte header, copies it to both outputs (a grid stored from the top
// is written from the bottom, its storage-sense word set to 1), fits the plane
// to the ends of every row with two ends and to the column ends that lie
// between them (each node once), writes the detrended grid to the output and
// the plane at the valid nodes to "<output up to its first '.'>_detrend.grd".
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/gridproc/GRID_DETREND_PLANE.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/OutputGrid.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridproc {

namespace {
constexpr std::int64_t kHeaderBytes = 512;
constexpr std::int64_t kStorageSenseOffset = 16;
constexpr double kDeterminantFloor = 1e-6;
} // namespace

int32_t grid_detrend_old(const std::string& name, const std::string& outname, PlaneFit& fit) {
    std::optional<gridfile::GridFileReader> in;
    try {
        in.emplace(name);
    } catch (...) {
        return kInputUnusable;
    }
    std::array<std::uint8_t, gridfile::kGeosoftHeaderBytes> hb{};
    if (in->size() < kHeaderBytes) return kInputUnusable;
    in->read_at(0, hb.data(), hb.size());
    const gridfile::GeosoftHeader h = gridfile::decode_geosoft_header(hb);
    const int32_t nx = h.ne, ny = h.nv, kx = h.kx;
    if (h.es != 4 || nx < 1 || ny < 1 || in->size() < kHeaderBytes + std::int64_t(4) * nx * ny) return kInputShort;
    const bool reverse = kx == -2;
    if (reverse) {
        const int32_t one = 1;
        std::memcpy(hb.data() + kStorageSenseOffset, &one, 4);
    }
    OutputGrid out(outname), trend(trend_name(outname, "_detrend.grd"));
    if (out.create_empty() != kDone || !out.write_at(0, hb.data(), hb.size())) return kFirstOutputFailed;
    if (trend.create_empty() != kDone || !trend.write_at(0, hb.data(), hb.size())) return kSecondOutputFailed;
    const std::size_t row_bytes = std::size_t(nx) * 4;
    auto in_at = [&](int32_t l) { return kHeaderBytes + std::int64_t(row_bytes) * (l - 1); };
    auto out_at = [&](int32_t l) { return kHeaderBytes + std::int64_t(row_bytes) * ((reverse ? ny - l + 1 : l) - 1); };
    auto y_of = [&](int32_t l) { return kx == 1 ? (l - 1) * h.dv : (ny - l + 1) * h.dv; };

    // First pass: copy the rows, the mean, the row and column ends.
    std::vector<float> row(static_cast<std::size_t>(nx));
    std::vector<int32_t> rf(std::size_t(ny), 0), rl(std::size_t(ny), 0), cf(std::size_t(nx), 0), cl(std::size_t(nx), 0);
    double total = 0.0;
    std::int64_t count = 0;
    for (int32_t l = 1; l <= ny; ++l) {
        in->read_at(in_at(l), row.data(), row_bytes);
        if (!out.write_at(out_at(l), row.data(), row_bytes)) return kOutputWriteFailed;
        for (int32_t c = 1; c <= nx; ++c) {
            if (!(row[c - 1] > kDummyBound)) continue;
            total += row[c - 1];
            ++count;
            if (!rf[l - 1]) rf[l - 1] = c;
            rl[l - 1] = c;
            if (!cf[c - 1]) cf[c - 1] = l;
            cl[c - 1] = l;
        }
    }
    if (count == 0) {
        fit.mean = 0.0f;
        return kNoValidNode;
    }
    fit.mean = float(total / double(count));
    // The edge nodes: row ends, and the column ends between them, once each.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0, sz = 0, sxz = 0, syz = 0;
    for (int32_t l = 1; l <= ny; ++l) {
        if (!(rf[l - 1] && rf[l - 1] < rl[l - 1])) continue;
        in->read_at(in_at(l), row.data(), row_bytes);
        const double y = y_of(l);
        for (int32_t c = rf[l - 1]; c <= rl[l - 1]; ++c) {
            const bool end = c == rf[l - 1] || c == rl[l - 1];
            const bool column_end = row[c - 1] > kDummyBound && (cf[c - 1] == l || cl[c - 1] == l);
            if (!end && !column_end) continue;
            const double x = (c - 1) * h.de, z = row[c - 1];
            n += 1;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
            syy += y * y;
            sz += z;
            sxz += x * z;
            syz += y * z;
        }
    }
    if (n == 0) {
        fit.a = fit.mean;
        fit.b = fit.c = 0.0f;
        return kNoValidNode;
    }
    const double c11 = sxx * syy - sxy * sxy, c12 = -(sx * syy - sxy * sy), c13 = sx * sxy - sxx * sy;
    const double det = n * c11 + sx * c12 + sy * c13;
    if (std::fabs(det) > kDeterminantFloor) {
        const double c22 = n * syy - sy * sy, c23 = -(n * sxy - sx * sy), c33 = n * sxx - sx * sx;
        fit.a = float((c11 * sz + c12 * sxz + c13 * syz) / det);
        fit.b = float((c12 * sz + c22 * sxz + c23 * syz) / det);
        fit.c = float((c13 * sz + c23 * sxz + c33 * syz) / det);
    } else {
        fit.a = float(sz / n);
        fit.b = fit.c = 0.0f;
    }
    // Second pass: the detrended rows and the plane at the valid nodes.
    std::vector<float> plane(static_cast<std::size_t>(nx));
    for (int32_t l = 1; l <= ny; ++l) {
        in->read_at(in_at(l), row.data(), row_bytes);
        const double y = y_of(l);
        for (int32_t c = 1; c <= nx; ++c) {
            const double p = double(fit.a) + double(fit.b) * ((c - 1) * h.de) + double(fit.c) * y;
            const bool ok = row[c - 1] > kDummyBound;
            plane[c - 1] = ok ? float(p) : row[c - 1];
            if (rf[l - 1] && c >= rf[l - 1] && c <= rl[l - 1] && row[c - 1] > kDummyValue)
                row[c - 1] = float(row[c - 1] - p);
        }
        if (!out.write_at(out_at(l), row.data(), row_bytes) || !trend.write_at(out_at(l), plane.data(), row_bytes))
            return kOutputWriteFailed;
    }
    return out.commit() && trend.commit() ? kDone : kOutputWriteFailed;
}

} // namespace gridproc

extern "C" {

QUANTREL_API void GRID_DETREND_OLD(const char* name, int32_t name_length, const char* outname,
                                   int32_t outname_length, float* mean, float* a, float* b, float* c,
                                   int32_t* status) {
    gridproc::PlaneFit fit{*mean, *a, *b, *c};
    *status = numlib::guarded([&] {
        return gridproc::grid_detrend_old(numlib::fixed_text_in(name, name_length),
                                          numlib::fixed_text_in(outname, outname_length), fit);
    });
    *mean = fit.mean;
    *a = fit.a;
    *b = fit.b;
    *c = fit.c;
}

} // extern "C"
