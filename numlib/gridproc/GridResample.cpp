// GRDRESAMP and GRDRESAMPS: the window of a working grid written as a new
// working grid with new spacings. With the input's own spacings the window is
// copied node for node; otherwise each output row is evaluated from the input
// with GRDVALD. The input is mapped once for the whole call and handed to
// GRDVALD as its grid array (the file's rows are the array's rows), instead of
// being reopened for every row; the rows already passed are released from the
// mapping as the output moves north, so the memory held stays near the rows in
// use.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/gridproc/GridSubset.h"
#include "numlib/support/MappedFile.h"
#include "numlib/gridproc/SubsetMaskSupport.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridproc {

namespace {

// The input mapped read-only, or a FileError naming it (an empty input is unreadable).
std::unique_ptr<numlib::MappedFile> map_input(const std::string& path) {
    auto mapped = std::make_unique<numlib::MappedFile>(path);
    if (!mapped->ok() || mapped->size() <= 0) throw base::FileError(path, path + ": empty or unreadable", errno);
    return mapped;
}

// Number of output nodes along one axis: the window's count at the input's own
// spacing, else the window's length divided by the new spacing, truncated.
int32_t output_count(int32_t count, double spacing, double new_spacing) {
    if (new_spacing == spacing) return count;
    const double n = std::trunc(static_cast<double>(count) * spacing / new_spacing);
    return n > 2e9 ? 2000000000 : static_cast<int32_t>(n);
}

int32_t grid_resample(const std::string& inname, const int32_t* ihdr, const double* rhdr, const std::string& outname,
                      double& x1, double& x2, double& y1, double& y2, double dxn, double dyn) {
    if (inname.empty() || outname.empty()) return kRefused;
    const WindowInput in = window_input(inname, ihdr, rhdr);
    if (in.nx < 1 || in.ny < 1 || !(in.dx > 0) || !(in.dy > 0) || !(dxn > 0) || !(dyn > 0)) return kRefused;
    const bool same_spacing = dxn == in.dx && dyn == in.dy;
    const float* values = nullptr;
    int32_t status = kDone;
    // Whether the point sampler takes this grid at all: a grid it refuses is
    // resampled to a grid of empty nodes and its status is returned.
    if (!same_spacing) {
        const int32_t mode = 1, one = 1;
        // A point far west of the grid: the sampler answers without reading a node.
        const double px = in.x0 - 1e6 * in.dx * (static_cast<double>(in.nx) + 1.0), py = in.y0;
        float probe_data = 0.0f, probe_value = 0.0f;
        GRDVALD(&mode, inname.c_str(), static_cast<int32_t>(inname.size()), ihdr, rhdr, &probe_data, &one, &px, &py,
                &probe_value, &status);
    }
    const bool sampled = !same_spacing && status == kDone;
    if ((same_spacing || sampled) && !holds_working_grid_values(inname, in.nx, in.ny)) return kInputUnreadable;
    try {
        const auto window = window_rule(in, x1, x2, y1, y2);
        if (!window) return kRefused;
        const int32_t out_kx = in.kx == gridfile::kNorthRowFirst ? gridfile::kNorthRowFirst : gridfile::kSouthRowFirst;
        const double ox = in.x0 + (window->c1 - 1) * in.dx;
        const double oy = in.y0 + (window->r1 - 1) * in.dy;
        const int32_t nxn = output_count(window->columns(), in.dx, dxn);
        const int32_t nyn = output_count(window->rows(), in.dy, dyn);
        if (nxn < 1 || nyn < 1) return kRefused;
        const auto header = subset_header(nxn, nyn, out_kx, dxn, dyn, ox, oy);
        const double dummy = rhdr[kRDummy];
        const double eps = static_cast<double>(dummy_tolerance(dummy));
        const auto counts = [dummy, eps](float v) { return std::fabs(static_cast<double>(v) - dummy) > eps; };
        try {
            gridfile::GridFileWriter out(outname);
            out.write_at(0, header.data(), header.size());
            WrittenStatistics stats;
            if (same_spacing) {
                stats = copy_window(in, *window, out_kx, out, counts);
            } else {
                std::unique_ptr<numlib::MappedFile> mapped;
                if (sampled) {
                    mapped = map_input(inname);
                    values = reinterpret_cast<const float*>(mapped->data() + gridfile::kGeosoftHeaderBytes);
                }
                std::vector<double> xs(static_cast<std::size_t>(nxn));
                std::vector<int32_t> row_status;
                for (int32_t k = 0; k < nxn; ++k) xs[static_cast<std::size_t>(k)] = ox + k * dxn;
                const std::int64_t out_row = std::int64_t{4} * nxn;
                const std::int64_t per_block = std::max<std::int64_t>(1, gridfile::lines_per_block(out_row));
                std::vector<float> block;
                const std::int64_t in_row = std::int64_t{4} * in.nx;
                for (std::int64_t first = 0; first < nyn; first += per_block) {
                    const std::int64_t count = std::min<std::int64_t>(per_block, nyn - first);
                    block.assign(static_cast<std::size_t>(count * nxn), -1e32f);
                    // The rows of a block are independent: each is one GRDVALD call on
                    // its own coordinates, results and status.
                    row_status.assign(static_cast<std::size_t>(count), kDone);
#pragma omp parallel for schedule(dynamic, 4) if (count > 1 && nxn >= 256)
                    for (std::int64_t l = 0; l < count; ++l) {
                        const std::int64_t stored = first + l; // 0-based output file row
                        const std::int64_t m = out_kx == gridfile::kNorthRowFirst ? nyn - 1 - stored : stored;
                        const std::vector<double> row_ys(static_cast<std::size_t>(nxn), oy + static_cast<double>(m) * dyn);
                        float* row = block.data() + l * nxn;
                        const int32_t mode = 1;
                        int32_t row_ierr = kDone;
                        GRDVALD(&mode, inname.c_str(), static_cast<int32_t>(inname.size()), ihdr, rhdr,
                                values ? values : row, &nxn, xs.data(), row_ys.data(), row, &row_ierr);
                        row_status[static_cast<std::size_t>(l)] = row_ierr;
                    }
                    status = row_status.back();
                    for (const float v : block)
                        if (counts(v)) stats.take(v);
                    out.write_at(gridfile::kGeosoftHeaderBytes + first * out_row, block.data(),
                                 static_cast<std::size_t>(count * out_row));
                    if (mapped) {
                        // Input rows more than three rows behind the next output row are done with.
                        const std::int64_t next = first + count;
                        if (next < nyn) {
                            const std::int64_t m = out_kx == gridfile::kNorthRowFirst ? nyn - 1 - next : next;
                            const double y = oy + static_cast<double>(m) * dyn;
                            const std::int64_t ground = static_cast<std::int64_t>(std::floor((y - in.y0) / in.dy));
                            // Moving south, the stored rows north of ground + 3 are behind.
                            const std::int64_t behind =
                                out_kx == gridfile::kNorthRowFirst ? in.ny - (ground + 4) : ground - 3;
                            if (behind > 0)
                                mapped->release(gridfile::kGeosoftHeaderBytes,
                                                gridfile::kGeosoftHeaderBytes + static_cast<std::size_t>(behind * in_row));
                        }
                    }
                }
            }
            if (stats.has_spread()) {
                const auto bytes = stats.bytes();
                out.write_at(kStatisticsOffset, bytes.data(), bytes.size());
            }
            out.commit();
        } catch (const base::FileError& e) {
            return e.path() == std::filesystem::path(inname) ? kInputUnreadable : kOutputUnwritable;
        }
        return status;
    } catch (const base::FileError&) {
        return kInputUnreadable;
    } catch (const base::ShortRead&) {
        return kInputUnreadable;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

} // namespace

} // namespace gridproc

extern "C" {

QUANTREL_API void GRDRESAMP(const char* inname, int32_t inname_length, const int32_t* ihdr, const double* rhdr,
                            const char* outname, int32_t outname_length, double* x1, double* x2, double* y1,
                            double* y2, const double* dxn, const double* dyn, int32_t* ierr) {
    *ierr = numlib::guarded([&] {
        return gridproc::grid_resample(numlib::fixed_text_in(inname, inname_length), ihdr, rhdr,
                                       numlib::fixed_text_in(outname, outname_length), *x1, *x2, *y1, *y2, *dxn, *dyn);
    });
}

QUANTREL_API void GRDRESAMPS(const char* inname, int32_t inname_length, const int32_t* ihdr, const float* rhdr,
                             const char* outname, int32_t outname_length, const float* x1, const float* x2,
                             const float* y1, const float* y2, const float* dxn, const float* dyn, int32_t* ierr) {
    const auto wide = gridproc::widen_header(rhdr);
    double wx1 = *x1, wx2 = *x2, wy1 = *y1, wy2 = *y2;
    *ierr = numlib::guarded([&] {
        return gridproc::grid_resample(numlib::fixed_text_in(inname, inname_length), ihdr, wide.data(),
                                       numlib::fixed_text_in(outname, outname_length), wx1, wx2, wy1, wy2,
                                       static_cast<double>(*dxn), static_cast<double>(*dyn));
    });
}

} // extern "C"
