// GRDMSK2, GRDMSK2S, GRDMSKOP and GRDMSKOPS: the nodes of a working grid
// blanked in place where a second grid, the mask, has no value (or, with an
// operation code, has one, or one beyond a limit). The mask is held whole in
// memory and sampled with GRDVALD; GRDMSK2 holds the grid whole as well and
// writes it back once, GRDMSKOP passes it row by row and writes back only the
// rows it changed. Both grids are checked against their header arrays before
// anything is read or written, and a mask the sampler refuses changes nothing.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/gridproc/SubsetMaskSupport.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridproc {

namespace {

// The value written into the mask outside each row's valid span (mode 2), and
// the bound below which a valid mask value is taken for such a mark.
constexpr float kSpanMark = -1000.0f;
constexpr float kMarkBound = -999.0f;
constexpr float kNoValue = -1e32f;

// The comparison is strict, and a NaN also fails it, so a NaN is handled as having no value.
bool valid(float v) { return v > kDummyBound; }

// The header pointers are borrowed from the caller and must stay valid for the whole call. The
// image stays empty until read_mask fills it, so sampler_status must not depend on it.
struct MaskGrid {
    std::string name;
    const int32_t* ihdr;
    const double* rhdr;
    std::vector<float> image;
};

// Reads the whole mask grid (nxm x nym values from byte 513).
int32_t read_mask(MaskGrid& mask) {
    const int32_t nxm = std::max(mask.ihdr[kICols], 0);
    const int32_t nym = std::max(mask.ihdr[kIRows], 0);
    // The size check asks for at least one column and one row, while the image below is sized from
    // the counts clamped at 0.
    if (!holds_working_grid_values(mask.name, std::max(nxm, 1), std::max(nym, 1))) return kInputUnreadable;
    try {
        // Both counts are widened before the product, so a large mask does not overflow 32 bits.
        mask.image.resize(static_cast<std::size_t>(nxm) * static_cast<std::size_t>(nym));
        const gridfile::GridFileReader file(mask.name);
        file.read_at(gridfile::kGeosoftHeaderBytes, mask.image.data(), mask.image.size() * sizeof(float));
        return kDone;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const base::FileError&) {
        return kInputUnreadable;
    } catch (const base::ShortRead&) {
        return kInputUnreadable;
    }
}

// Whether the point sampler takes the mask at all, asked at a point far west of
// it so that no node is read: its status.
int32_t sampler_status(const MaskGrid& mask) {
    const int32_t mode = 1, one = 1;
    // The added 1.0 keeps the point well outside even when the mask has no width. With x from 100
    // to 200 the point is 100 - 1e6 * 101 = -100999900.
    const double x = mask.rhdr[kRXMin] - 1e6 * (std::fabs(mask.rhdr[kRXMax] - mask.rhdr[kRXMin]) + 1.0);
    const double y = mask.rhdr[kRYMin];
    // One float stands in for the node array, which has not been loaded when this check runs.
    float data = 0.0f, value = 0.0f;
    int32_t status = 0;
    GRDVALD(&mode, mask.name.c_str(), static_cast<int32_t>(mask.name.size()), mask.ihdr, mask.rhdr, &data, &one, &x,
            &y, &value, &status);
    return status;
}

// Takes n points in one call and uses the same sampler mode as sampler_status, so the earlier
// check speaks for these calls too. It needs the image loaded by read_mask.
int32_t sample(const MaskGrid& mask, int32_t n, const double* x, const double* y, float* v) {
    const int32_t mode = 1;
    int32_t status = 0;
    GRDVALD(&mode, mask.name.c_str(), static_cast<int32_t>(mask.name.size()), mask.ihdr, mask.rhdr,
            mask.image.data(), &n, x, y, v, &status);
    return status;
}

// Mode 2: marks the mask nodes outside each stored row's valid span.
void mark_row_spans(std::vector<float>& image, int32_t nxm, int32_t nym) {
    for (int32_t r = 0; r < nym; ++r) {
        float* row = image.data() + static_cast<std::size_t>(r) * nxm;
        int32_t first = -1, last = -1;
        for (int32_t c = 0; c < nxm; ++c) {
            if (valid(row[c])) {
                if (first < 0) first = c;
                last = c;
            }
        }
        // A row with no valid node, or with just one, has no span and gets no marks.
        if (first < 0 || first >= last) continue;
        // A mark passes valid(), and that is how fill_columns tells it from an ordinary dummy and
        // stops carrying there.
        for (int32_t c = 0; c < first; ++c) row[c] = kSpanMark;
        for (int32_t c = last + 1; c < nxm; ++c) row[c] = kSpanMark;
    }
}

// The column pass: every mask column valid from its southernmost valid node
// northward (other modes), or each dummy filled from the south without passing
// a mark, the marks (in every row, the southern one too) made dummies (mode 2).
void fill_columns(std::vector<float>& image, int32_t nxm, int32_t nym, bool south_first, bool mode2) {
    // Step 0 is the southernmost row in either storage order: with 5 rows stored north first it
    // maps to stored row 4, and step 4 to row 0.
    const auto at = [&](int32_t north_step, int32_t c) -> float& {
        const int32_t stored = south_first ? north_step : nym - 1 - north_step;
        return image[static_cast<std::size_t>(stored) * nxm + c];
    };
    for (int32_t c = 0; c < nxm; ++c) {
        // Without rows there is no step 0, which the branch for the other modes reads
        // unconditionally.
        if (nym < 1) return;
        if (mode2) {
            float carried = kNoValue;
            for (int32_t s = 0; s < nym; ++s) {
                const float v = at(s, c);
                // A dummy keeps the carried value, a real value replaces it and a mark clears it.
                // From the south, dummy, 4, dummy, -1000, dummy, 6 becomes dummy, 4, 4, dummy,
                // dummy, 6. Any valid mask value below -999 acts as a mark here.
                if (valid(v)) carried = v >= kMarkBound ? v : kNoValue;
                at(s, c) = carried;
            }
        } else {
            float carried = at(0, c);
            for (int32_t s = 1; s < nym; ++s) {
                const float v = at(s, c);
                // The first valid value is taken once and then kept, so it also overwrites later
                // values: dummy, 4, dummy, 7 becomes dummy, 4, 4, 4. The mask only has to say
                // where it has a value, not which one.
                if (carried < kDummyBound && valid(v)) carried = v;
                at(s, c) = carried;
            }
        }
    }
}

bool blank(const std::string& s) { return s.empty(); }

// Order matters here: the overlap tests and the sampler's check come before the grid is opened,
// and the mask is read and reshaped before any grid node is looked at. The grid is changed in
// memory column by column and reaches the file in one write at the end.
int32_t mask_by_grid(int32_t mode, const std::string& name, const int32_t* ihdr, const double* rhdr,
                     MaskGrid& mask) {
    if (blank(name) || blank(mask.name)) return kRefused;
    const double* mr = mask.rhdr;
    // The comparisons are strict, so extents that only touch are refused: a grid over 0 to 10 and
    // a mask over 10 to 20 fail on 10 < 10.
    if (!(rhdr[kRXMin] < mr[kRXMax] && mr[kRXMin] < rhdr[kRXMax])) return kRefused;
    // Only mode 0 compares y directly. The other modes measure y from the top of each grid column,
    // so the two y ranges need not overlap.
    if (mode == 0 && !(rhdr[kRYMin] < mr[kRYMax] && mr[kRYMin] < rhdr[kRYMax])) return kRefused;
    const int32_t nx = ihdr[kICols], ny = ihdr[kIRows];
    const int32_t nxm = mask.ihdr[kICols], nym = mask.ihdr[kIRows];
    const double dummy = rhdr[kRDummy];
    // Nodes are compared with the dummy within this tolerance, as the header's dummy is a double
    // and the nodes are 4-byte reals.
    const double eps = static_cast<double>(dummy_tolerance(dummy));
    if (const int32_t refused = sampler_status(mask); refused != kDone) return refused;
    auto file = open_grid_for_update(name, nx, ny);
    if (!file) return kInputUnreadable;
    if (const int32_t read = read_mask(mask); read != kDone) return read;
    try {
        // The marks must be in place before the column pass, which uses them as barriers and then
        // turns them back into dummies. Sampling before that pass would read -1000 as a mask
        // value.
        if (mode == 2) mark_row_spans(mask.image, nxm, nym);
        fill_columns(mask.image, std::max(nxm, 0), std::max(nym, 0), mask.ihdr[kIKx] == gridfile::kSouthRowFirst,
                     mode == 2);

        std::vector<float> grid(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
        file->read_at(gridfile::kGeosoftHeaderBytes, grid.data(), grid.size() * sizeof(float));
        const bool south_first = ihdr[kIKx] == gridfile::kSouthRowFirst;
        // Stored row of the i-th row from the north.
        const auto stored_from_north = [&](int32_t i) { return south_first ? ny - 1 - i : i; };
        // Gives y for a stored row in either order, counting up from the southern edge or down
        // from the northern one.
        const auto node_y = [&](int32_t stored) {
            return south_first ? rhdr[kRYMin] + static_cast<double>(stored) * rhdr[kRDy]
                               : rhdr[kRYMax] - static_cast<double>(stored) * rhdr[kRDy];
        };
        std::vector<double> xs(static_cast<std::size_t>(ny)), ys(static_cast<std::size_t>(ny));
        std::vector<float> vs(static_cast<std::size_t>(ny));
        const float dummy_value = static_cast<float>(dummy);
        bool changed = false;
        int32_t status = kDone;
        for (int32_t j = 0; j < nx; ++j) {
            // Holds the y of the northernmost valid node of this column. The dummy start value
            // shows that none was found.
            double top = kNoValue;
            for (int32_t i = 0; i < ny; ++i) {
                const int32_t stored = stored_from_north(i);
                if (valid(grid[static_cast<std::size_t>(stored) * nx + j])) {
                    top = node_y(stored);
                    break;
                }
            }
            // A column without a valid node has nothing to blank and no top to measure from.
            if (!(top > kDummyBound)) continue;
            const double x = rhdr[kRXMin] + static_cast<double>(j) * rhdr[kRDx];
            for (int32_t i = 0; i < ny; ++i) {
                double y = node_y(i);
                // Outside mode 0 the mask's y axis is an offset from the column's top: with the
                // top at 120, a node at y 100 is looked up at -20.
                if (mode != 0) y -= top;
                xs[static_cast<std::size_t>(i)] = x;
                // Nodes north of the mask take its northern edge: with a mask ending at y 0, an
                // offset of 30 is looked up at 0. There is no such clamp on the south side.
                ys[static_cast<std::size_t>(i)] = std::min(y, mr[kRYMax]);
            }
            status = sample(mask, ny, xs.data(), ys.data(), vs.data());
            // A column that could not be sampled keeps its nodes, and the loop goes on with the
            // next one.
            if (status != kDone) continue;
            for (int32_t i = 0; i < ny; ++i) {
                float& z = grid[static_cast<std::size_t>(i) * nx + j];
                // The second test skips nodes that are dummies already, so the changed flag is set
                // only when a real value is lost and an unaffected grid is not rewritten.
                if (std::fabs(static_cast<double>(vs[static_cast<std::size_t>(i)]) - dummy) < eps &&
                    std::fabs(static_cast<double>(z) - dummy) > eps) {
                    z = dummy_value;
                    changed = true;
                }
            }
        }
        if (changed) {
            // The inner handler keeps a failed write apart from a failed read, as both throw the
            // same type and the outer handler reports an unreadable input.
            try {
                file->write_at(gridfile::kGeosoftHeaderBytes, grid.data(), grid.size() * sizeof(float));
            } catch (const base::FileError&) {
                return kOutputUnwritable;
            }
        }
        return status;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const base::FileError&) {
        return kInputUnreadable;
    }
}

// Follows the same order of checks as mask_by_grid but samples the mask as read, with no marks or
// column pass, and holds one block of grid rows at a time.
int32_t mask_by_operation(int32_t op, const std::string& name, const int32_t* ihdr, const double* rhdr,
                          MaskGrid& mask) {
    if (blank(name) || blank(mask.name)) return kRefused;
    const double* mr = mask.rhdr;
    // Both axes must overlap here in every operation, since grid and mask share one y axis and
    // nothing is shifted.
    if (!(rhdr[kRXMin] < mr[kRXMax] && mr[kRXMin] < rhdr[kRXMax] && rhdr[kRYMin] < mr[kRYMax] &&
          mr[kRYMin] < rhdr[kRYMax]))
        return kRefused;
    const int32_t nx = ihdr[kICols], ny = ihdr[kIRows];
    const double dummy = rhdr[kRDummy];
    const double eps = static_cast<double>(dummy_tolerance(dummy));
    if (const int32_t refused = sampler_status(mask); refused != kDone) return refused;
    auto file = open_grid_for_update(name, nx, ny);
    if (!file) return kInputUnreadable;
    if (const int32_t read = read_mask(mask); read != kDone) return read;
    try {
        // The limits come from the mask's own header, not from its values or the grid's header.
        const double low = mr[kRDisplayMin], high = mr[kRDisplayMax];
        // Tells whether a sampled value blanks its node. With a low limit of 10, operation 2
        // blanks at 5 and where the mask has no value, and keeps the node at exactly 10. Operation
        // 3 mirrors this at the high limit, and any code other than 1, 2 or 3 blanks where the
        // mask has no value.
        const auto chosen = [&](float m) {
            const double off = std::fabs(static_cast<double>(m) - dummy);
            switch (op) {
            case 1: return off > eps;
            case 2: return off < eps || static_cast<double>(m) < low;
            case 3: return off < eps || static_cast<double>(m) > high;
            default: return off < eps;
            }
        };
        const bool south_first = ihdr[kIKx] == gridfile::kSouthRowFirst;
        std::vector<double> xs(static_cast<std::size_t>(nx)), ys(static_cast<std::size_t>(nx));
        std::vector<float> vs(static_cast<std::size_t>(nx));
        // The x positions are the same in each row, so they are computed once; only y is refilled
        // per row.
        for (int32_t j = 0; j < nx; ++j) xs[static_cast<std::size_t>(j)] = rhdr[kRXMin] + static_cast<double>(j) * rhdr[kRDx];
        const float dummy_value = static_cast<float>(dummy);
        const std::int64_t row_bytes = std::int64_t{4} * nx;
        // At least one row per block, or the loop below would not advance.
        const std::int64_t per_block = std::max<std::int64_t>(1, gridfile::lines_per_block(row_bytes));
        std::vector<float> block;
        int32_t status = kDone;
        for (std::int64_t first = 0; first < ny; first += per_block) {
            // The last block takes the remaining rows: 250 rows at 100 per block are read as 100,
            // 100 and 50.
            const std::int64_t count = std::min<std::int64_t>(per_block, ny - first);
            block.resize(static_cast<std::size_t>(count * nx));
            file->read_at(gridfile::kGeosoftHeaderBytes + first * row_bytes, block.data(),
                          static_cast<std::size_t>(count * row_bytes));
            for (std::int64_t l = 0; l < count; ++l) {
                const std::int64_t i = first + l; // 0-based stored row
                // Both orders count up from the southern edge: with 5 rows, a spacing of 10 and a
                // minimum of 0, stored row 0 lies at y 0 when south comes first and at 40 when
                // north does.
                const double y = south_first ? rhdr[kRYMin] + static_cast<double>(i) * rhdr[kRDy]
                                             : rhdr[kRYMin] + static_cast<double>(ny - 1 - i) * rhdr[kRDy];
                float* row = block.data() + l * nx;
                bool changed = false;
                // A row south or north of the mask has no mask value anywhere, so it is settled
                // without sampling: operation 1 leaves it alone and the others blank it whole.
                if (y < mr[kRYMin] || y > mr[kRYMax]) {
                    if (op == 1) continue;
                    std::fill(row, row + nx, dummy_value);
                    changed = true;
                } else {
                    std::fill(ys.begin(), ys.end(), y);
                    status = sample(mask, nx, xs.data(), ys.data(), vs.data());
                    // A row that could not be sampled is neither changed nor written, and the pass
                    // goes on.
                    if (status != kDone) continue;
                    for (int32_t j = 0; j < nx; ++j) {
                        if (chosen(vs[static_cast<std::size_t>(j)])) {
                            // The flag is set even if the node was a dummy before, so a row may be
                            // written back with the same content.
                            row[j] = dummy_value;
                            changed = true;
                        }
                    }
                }
                if (changed) {
                    try {
                        // The row goes back to its own place, found from its index in the whole
                        // grid and not in the block. Rows written earlier stay changed if a later
                        // one fails.
                        file->write_at(gridfile::kGeosoftHeaderBytes + i * row_bytes, row,
                                       static_cast<std::size_t>(row_bytes));
                    } catch (const base::FileError&) {
                        return kOutputUnwritable;
                    }
                }
            }
        }
        return status;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const base::FileError&) {
        return kInputUnreadable;
    }
}

} // namespace

} // namespace gridproc

extern "C" {

// The mask starts with an empty image and borrows the caller's header arrays, which must hold for
// the length of the call. The status from mask_by_grid goes out through ierr.
QUANTREL_API void GRDMSK2(const int32_t* mode, const char* name, int32_t name_length, const int32_t* ihdr,
                          const double* rhdr, const char* maskname, int32_t maskname_length, const int32_t* maskihdr,
                          const double* maskrhdr, int32_t* ierr) {
    *ierr = numlib::guarded([&] {
        gridproc::MaskGrid mask{numlib::fixed_text_in(maskname, maskname_length), maskihdr, maskrhdr, {}};
        return gridproc::mask_by_grid(*mode, numlib::fixed_text_in(name, name_length), ihdr, rhdr, mask);
    });
}

QUANTREL_API void GRDMSK2S(const int32_t* mode, const char* name, int32_t name_length, const int32_t* ihdr,
                           const float* rhdr, const char* maskname, int32_t maskname_length,
                           const int32_t* maskihdr, const float* maskrhdr, int32_t* ierr) {
    // The wide copies are named locals, so they outlive the call that receives pointers into them.
    const auto wide = gridproc::widen_header(rhdr);
    const auto mask_wide = gridproc::widen_header(maskrhdr);
    GRDMSK2(mode, name, name_length, ihdr, wide.data(), maskname, maskname_length, maskihdr, mask_wide.data(), ierr);
}

// Differs from GRDMSK2 in its first argument, which here picks the blanking test and not how the
// mask's y axis is read.
QUANTREL_API void GRDMSKOP(const int32_t* op, const char* name, int32_t name_length, const int32_t* ihdr,
                           const double* rhdr, const char* maskname, int32_t maskname_length,
                           const int32_t* maskihdr, const double* maskrhdr, int32_t* ierr) {
    *ierr = numlib::guarded([&] {
        gridproc::MaskGrid mask{numlib::fixed_text_in(maskname, maskname_length), maskihdr, maskrhdr, {}};
        return gridproc::mask_by_operation(*op, numlib::fixed_text_in(name, name_length), ihdr, rhdr, mask);
    });
}

QUANTREL_API void GRDMSKOPS(const int32_t* op, const char* name, int32_t name_length, const int32_t* ihdr,
                            const float* rhdr, const char* maskname, int32_t maskname_length,
                            const int32_t* maskihdr, const float* maskrhdr, int32_t* ierr) {
    // Only the real headers need widening; the integer headers and names are handed on as they
    // came, and GRDMSKOP sets ierr.
    const auto wide = gridproc::widen_header(rhdr);
    const auto mask_wide = gridproc::widen_header(maskrhdr);
    GRDMSKOP(op, name, name_length, ihdr, wide.data(), maskname, maskname_length, maskihdr, mask_wide.data(), ierr);
}

} // extern "C"
