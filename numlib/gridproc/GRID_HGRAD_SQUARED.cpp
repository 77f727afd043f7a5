// Squared horizontal gradient on a grid file, in place. Each interior node
// takes gx^2 + gy^2 with gx = sum over the three window rows of
// (z(j+1) - z(j-1)) / dx / 6 and gy = sum over three columns of
// (z(k+1) - z(k-1)) / dy / 6 (a Sobel-like average of central differences).
// A row is overwritten only after the rows on both sides of it have been
// read, so the window always holds the values from before the call.
#include "numlib/gridproc/GRID_HGRAD_SQUARED.h"

#include <vector>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridproc/GridProcStatus.h"

namespace gridproc {

namespace {
constexpr std::int64_t kDataStart = 513; // 1-based byte of row 1
}

int32_t grid_hgrad_squared(int32_t nx, int32_t ny, double dx, double dy, int32_t unit) {
    if (nx < 1 || ny < 1 || !gridfile::byte_stream(unit)) return kGradientUnitUnusable;
    const std::size_t row_bytes = std::size_t(nx) * 4;
    auto pos = [&](int32_t k) { return kDataStart + std::int64_t(row_bytes) * (k - 1); };
    const std::vector<float> zeros(static_cast<std::size_t>(nx), 0.0f);
    if (ny < 3 || nx < 3) {
        // No interior node: every row becomes zeros.
        for (int32_t k = 1; k <= ny; ++k)
            if (!gridfile::write_bytes_at(unit, pos(k), zeros.data(), row_bytes)) return kGradientUnitUnusable;
        return kGradientDone;
    }
    std::vector<float> w0(nx), w1(nx), w2(nx), out(nx, 0.0f);
    if (!gridfile::read_bytes_at(unit, pos(1), w0.data(), row_bytes) ||
        !gridfile::read_bytes_at(unit, pos(2), w1.data(), row_bytes))
        return kGradientUnitUnusable;
    for (int32_t k = 2; k <= ny - 1; ++k) {
        if (!gridfile::read_bytes_at(unit, pos(k + 1), w2.data(), row_bytes)) return kGradientUnitUnusable;
        for (int32_t j = 1; j < nx - 1; ++j) {
            bool dummy = false;
            for (const auto* w : {&w0, &w1, &w2})
                for (int32_t i = j - 1; i <= j + 1; ++i)
                    if (!((*w)[i] > kDummyBound)) dummy = true;
            if (dummy) {
                out[j] = kDummyValue;
                continue;
            }
            const float sx = (w0[j + 1] - w0[j - 1]) + (w1[j + 1] - w1[j - 1]) + (w2[j + 1] - w2[j - 1]);
            const float sy = (w2[j - 1] - w0[j - 1]) + (w2[j] - w0[j]) + (w2[j + 1] - w0[j + 1]);
            const float gx = static_cast<float>(double(sx) / dx / 6.0);
            const float gy = static_cast<float>(double(sy) / dy / 6.0);
            out[j] = gx * gx + gy * gy;
        }
        if (!gridfile::write_bytes_at(unit, pos(k), out.data(), row_bytes)) return kGradientUnitUnusable;
        w0.swap(w1);
        w1.swap(w2);
    }
    if (!gridfile::write_bytes_at(unit, pos(1), zeros.data(), row_bytes) ||
        !gridfile::write_bytes_at(unit, pos(ny), zeros.data(), row_bytes))
        return kGradientUnitUnusable;
    return kGradientDone;
}

} // namespace gridproc
