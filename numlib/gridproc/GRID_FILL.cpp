// GRID_FILL: reads the grid's header, then fills through GRDMIPMAP (METHOD not
// 0) or GRDEXT in its hole mode with the output lattice equal to the input's.
// Either way the range of the filled grid comes back and stands in the
// output's header.
#include "numlib/gridproc/GRID_FILL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/gridproc/GRDEXT.h"
#include "numlib/gridproc/GRDMIPMAP.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/OutputGrid.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridproc {

namespace {

using gridfile::IH;
using gridfile::RH;

// Counted from 0, while write_bytes_at counts bytes from 1, so the write below adds 1.
constexpr std::int64_t kZminOffset = 160;

// The range of the valid values of a working grid file of n values after its header.
bool range_of(const std::string& path, std::int64_t n, float& zmin, float& zmax) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<float> block(65536);
    // The two bounds start crossed, so the first valid value replaces both, and bounds still
    // crossed at the end mean that no valid value was seen.
    zmin = 1e32f;
    zmax = -1e32f;
    bool ok = std::fseek(f, 512, SEEK_SET) == 0;
    while (ok && n > 0) {
        // The last block is cut to what is left: 100000 values are read as 65536 and then 34464. A
        // short read counts as failure, because the file must hold all n values.
        const std::size_t want = std::size_t(std::min<std::int64_t>(n, std::int64_t(block.size())));
        ok = std::fread(block.data(), 4, want, f) == want;
        for (std::size_t k = 0; ok && k < want; ++k)
            if (block[k] > kDummyBound) {
                zmin = std::min(zmin, block[k]);
                zmax = std::max(zmax, block[k]);
            }
        n -= std::int64_t(want);
    }
    std::fclose(f);
    // A grid of dummies alone gives 0 and 0 instead of the crossed starting bounds.
    if (zmin > zmax) zmin = zmax = 0.0f;
    return ok;
}

} // namespace

int32_t grid_fill(const std::string& name, const std::string& outname, int32_t method, int32_t limit,
                  FillResult& result) {
    // Cleared first, because the export copies these fields out whatever status comes back.
    result = FillResult{};
    gridfile::GridHeaderRecords rec;
    const gridfile::GridHeaders h = rec.view();
    if (const int32_t s = gridfile::read_grid_header(name, h); s != 0) return s;
    const std::string out = gridfile::output_grid_name(outname);
    // Any METHOD other than 0 lands here, and LIMIT plays no part on this path.
    if (method != kFillByHoles) {
        MipmapRequest req;
        req.name = name;
        req.iheader = rec.iheader;
        req.rheader = rec.rheader;
        req.nx = h[IH::column_count];
        req.ny = h[IH::row_count];
        req.outname = out;
        req.store_filled_range = true;
        MipmapResult mr;
        const int32_t s = grdmipmap(req, mr);
        // The count is passed on even when the fill fails, but the range only when it succeeds.
        result.nfill = mr.nfill;
        if (s == kDone) {
            result.zmin = mr.zmin;
            result.zmax = mr.zmax;
        }
        return s;
    }
    const int32_t unit = gridfile::open_byte_stream(name);
    if (unit == gridfile::kNoHandle) return kInputUnusable;
    ExtendRequest req;
    req.inunit = unit;
    req.kx = h[IH::storage_sense];
    // Equal input and output sizes, with the extent and spacings taken from the same header, make
    // the extension add no nodes, so only holes are left to fill.
    req.nx = req.nxout = h[IH::column_count];
    req.ny = req.nyout = h[IH::row_count];
    req.extent[0] = h[RH::x_min];
    req.extent[1] = h[RH::x_max];
    req.extent[2] = h[RH::y_min];
    req.extent[3] = h[RH::y_max];
    req.dx = h[RH::x_spacing];
    req.dy = h[RH::y_spacing];
    req.median = static_cast<float>(h[RH::dummy_value]);
    req.limit = limit;
    req.outname = out;
    req.mode = 0;
    req.want_filled_range = true;
    ExtendResult er;
    er.fill = kDummyValue;
    int32_t s = grdext(req, er);
    // Closed before the status is looked at, so a failed fill does not leave the input open.
    gridfile::close_byte_stream(unit);
    result.nfill = er.nfill;
    if (s != kDone) return s;
    // The range of the filled grid, into the result and the output's header.
    if (er.filled_range_known) {
        // If grdext did not report the range, the branch below reads the whole output again. Its
        // node count is formed in 64 bits, since 50000 x 50000 would overflow 32.
        result.zmin = er.filled_min;
        result.zmax = er.filled_max;
    } else if (!range_of(out, std::int64_t(req.nx) * req.ny, result.zmin, result.zmax)) {
        return kOutputWriteFailed;
    }
    const int32_t outunit = gridfile::open_byte_stream(out);
    if (outunit == gridfile::kNoHandle) return kOutputWriteFailed;
    // Two adjacent 4-byte reals go out in one write: the minimum at offset 160 and the maximum at
    // 164, both counted from 0.
    const float range[2] = {result.zmin, result.zmax};
    const bool ok = gridfile::write_bytes_at(outunit, kZminOffset + 1, range, sizeof range);
    gridfile::close_byte_stream(outunit);
    // A failure here is reported although the filled values are already in the output; only the
    // header's range is then in doubt.
    return ok ? kDone : kOutputWriteFailed;
}

} // namespace gridproc

extern "C" {

QUANTREL_API void GRID_FILL(const char* name, int32_t name_length, const char* outname, int32_t outname_length,
                            const int32_t* method, const int32_t* limit, float* zmin, float* zmax,
                            const int32_t* unused, int32_t* nfill, int32_t* ierr) {
    (void)unused;
    // Declared outside the lambda so that the three outputs can be set after the call for any
    // status.
    gridproc::FillResult result;
    *ierr = numlib::guarded([&] {
        return gridproc::grid_fill(numlib::fixed_text_in(name, name_length),
                                   numlib::fixed_text_in(outname, outname_length), *method, *limit, result);
    });
    *zmin = result.zmin;
    *zmax = result.zmax;
    *nfill = result.nfill;
}

} // extern "C"
