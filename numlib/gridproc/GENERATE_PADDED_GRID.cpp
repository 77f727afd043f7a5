// GENERATE_PADDED_GRID. Outline: read the header; make the padded file (under a
// temporary name) full of dummies; copy the valid input values in at the
// offsets; take the plane off (modes 0, 1); fill every dummy with GRDMIPMAP,
// which writes the filled rows back into the padded file (and, in memory, into
// the array); taper; write the final header; rename the file into place. The
// padded grid is held whole when it fits the memory budget (and then written
// once, complete), else streamed row by row through the file; both give the
// same file.
#include "numlib/gridproc/GENERATE_PADDED_GRID.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "base/LargeBlockAllocator.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/gridproc/GRDMIPMAP.h"
#include "numlib/gridproc/GRID_DETREND_PLANE.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/MemoryBudget.h"
#include "numlib/gridproc/OutputGrid.h"

namespace gridproc {

namespace {

using gridfile::IH;
using gridfile::RH;

constexpr float kTaperPi = 3.1415925f;
constexpr int32_t kHeaderBytes = 512;

} // namespace

float padding_taper_weight(int32_t k, int32_t m) {
    if (k <= 1 || m <= 0) return 0.0f;
    return 0.5f * (1.0f - std::cos(float(k - 1) * kTaperPi / float(m)));
}

bool taper_padded_rows(int32_t nxp, int32_t nyp, int32_t width, int32_t co, int32_t ro, int32_t mode, float mean,
                       const std::function<float*(int32_t)>& row_of,
                       const std::function<bool(int32_t, const float*)>& put_row) {
    const int32_t m1 = std::max(width, co - width + 4);
    const int32_t m2 = std::max(width, ro - width + 4);
    auto change = [&](float& v, float w) { v = mode <= 1 ? w * v : mean + w * (v - mean); };
    for (int32_t r = 1; r <= nyp; ++r) {
        float* values = row_of(r);
        if (!values) return false;
        for (int32_t k = 1; k <= std::min(m1, nxp); ++k) {
            const float w = padding_taper_weight(k, m1);
            change(values[k - 1], w);
            change(values[nxp - k], w);
        }
        std::optional<float> wr;
        if (r <= m2)
            wr = padding_taper_weight(r, m2);
        else if (r >= nyp - m2 + 1)
            wr = padding_taper_weight(nyp - r + 1, m2);
        if (wr)
            for (int32_t k = 0; k < nxp; ++k) change(values[k], *wr);
        if (!put_row(r, values)) return false;
    }
    return true;
}

int32_t generate_padded_grid(const PaddingRequest& req) {
    gridfile::GridHeaderRecords in;
    const gridfile::GridHeaders h = in.view();
    if (gridfile::read_grid_header(req.name, h) < 0) return kInputUnusable;
    const int32_t nx = h[IH::column_count], ny = h[IH::row_count], kx = h[IH::storage_sense];
    const double dx = h[RH::x_spacing], dy = h[RH::y_spacing];
    const int32_t nxp = req.nxp, nyp = req.nyp, co = req.co, ro = req.ro;
    if (co < 0 || ro < 0 || co + nx > nxp || ro + ny > nyp || nxp < 1 || nyp < 1) return kArgumentsRefused;
    std::optional<gridfile::GridFileReader> input;
    try {
        input.emplace(req.name);
    } catch (...) {
        return kInputUnusable;
    }
    if (input->size() < kHeaderBytes + std::int64_t(4) * nx * ny) return kInputShort;

    // The padded records handed to the pyramid.
    gridfile::GridHeaderRecords pad = in;
    const gridfile::GridHeaders p = pad.view();
    p[IH::column_count] = nxp;
    p[IH::row_count] = nyp;
    p[RH::x_min] = h[RH::x_min] - co * dx;
    p[RH::x_max] = p[RH::x_min] + (nxp - 1) * dx;
    p[RH::y_min] = h[RH::y_min] - ro * dy;
    p[RH::y_max] = p[RH::y_min] + (nyp - 1) * dy;

    OutputGrid out(gridfile::output_grid_name(req.outname));
    gridfile::GeosoftHeader header;
    header.ne = nxp;
    header.nv = nyp;
    header.kx = kx;
    header.x0 = p[RH::x_min];
    header.y0 = p[RH::y_min];
    header.de = dx;
    header.dv = dy;
    header.prcs = req.mode;
    header.zmin = req.zmin;
    header.zmax = req.zmax;
    if (out.create(header) != kDone) return kFirstOutputFailed;

    const bool in_memory = std::int64_t(nxp) * nyp * 4 <= grid_memory_budget();
    // The whole grid goes on huge pages (filling it then costs a page fault per 2 MiB).
    std::vector<float, base::LargeBlockAllocator<float>> grid;
    std::vector<float> row(static_cast<std::size_t>(nxp)), in_row(static_cast<std::size_t>(nx));
    if (in_memory) grid.assign(std::size_t(nxp) * nyp, kDummyValue);
    auto position = [&](int32_t r) {
        return gridfile::GRID_ELEMENT_POSITION(kx, kHeaderBytes, 4, nxp, nyp, r, 1) - 1;
    };
    // Padded row r (1 = south), from memory or the file.
    auto row_of = [&](int32_t r) -> float* {
        if (in_memory) return grid.data() + std::size_t(r - 1) * nxp;
        return out.read_at(position(r), row.data(), row.size() * 4) ? row.data() : nullptr;
    };
    auto put_row = [&](int32_t r, const float* values) { return out.write_at(position(r), values, std::size_t(nxp) * 4); };

    // Every node a dummy, then the valid input values at the offsets, less the plane in modes 0 and 1.
    // Held whole, the grid is written once, when it is complete.
    std::fill(row.begin(), row.end(), kDummyValue);
    if (!in_memory)
        for (int32_t r = 1; r <= nyp; ++r)
            if (!put_row(r, row.data())) return kOutputWriteFailed;
    for (int32_t j = 1; j <= ny; ++j) {
        input->read_at(gridfile::GRID_ELEMENT_POSITION(kx, kHeaderBytes, 4, nx, ny, j, 1) - 1, in_row.data(),
                       in_row.size() * 4);
        float* dst = in_memory ? grid.data() + std::size_t(ro + j - 1) * nxp : row.data();
        if (!in_memory) std::fill(row.begin(), row.end(), kDummyValue);
        const double y = plane_y(kx, j, ny, dy);
        bool any = false;
        for (int32_t i = 1; i <= nx; ++i) {
            float v = in_row[std::size_t(i - 1)];
            if (!(v > kDummyBound)) continue;
            if (req.mode <= 1)
                v = static_cast<float>(double(v) - req.a - double(req.c) * y - double(req.b) * dx * (i - 1));
            dst[co + i - 1] = v;
            any = true;
        }
        if (any && !in_memory && !put_row(ro + j, dst)) return kOutputWriteFailed;
    }

    // Fill every dummy of the padded lattice.
    MipmapRequest fill;
    fill.name = in_memory ? std::string() : out.temporary();  // blank: the array alone
    fill.iheader = pad.iheader;
    fill.rheader = pad.rheader;
    fill.nx = nxp;
    fill.ny = nyp;
    fill.in_memory = in_memory;
    fill.grid = in_memory ? grid.data() : nullptr;
    fill.zmin = req.zmin;
    fill.zmax = req.zmax;
    MipmapResult filled;
    // The pyramid's array holds the rows as GRID_ELEMENT_POSITION counts them from the south.
    if (const int32_t s = grdmipmap(fill, filled); s != kDone) return s;

    auto keep_row = [](int32_t, const float*) { return true; };
    if (req.taper == 1 && !(in_memory ? taper_padded_rows(nxp, nyp, req.taper_width, co, ro, req.mode, req.mean,
                                                          row_of, keep_row)
                                      : taper_padded_rows(nxp, nyp, req.taper_width, co, ro, req.mode, req.mean,
                                                          row_of, put_row)))
        return kOutputWriteFailed;
    if (in_memory)
        for (int32_t r = 1; r <= nyp; ++r)
            if (!put_row(r, grid.data() + std::size_t(r - 1) * nxp)) return kOutputWriteFailed;
    header.zmin = req.b;
    header.zmax = req.c;
    header.zmed = req.a;
    header.zmean = req.mean;
    const auto bytes = gridfile::geosoft_header_bytes(header);
    if (!out.write_at(0, bytes.data(), bytes.size())) return kOutputWriteFailed;
    return out.commit(!req.scratch) ? kDone : kOutputWriteFailed;
}

} // namespace gridproc
