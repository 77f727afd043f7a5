// The blanking mask of the minimum-curvature engine (see MincMask.h): the two
// sliding-window passes over the mask stream, the blanking of the grid stream
// and the two inspection writers. The outline pass is in MincOutline.cpp.
//
// Sliding window: the ring holds the W = 2L + 1 rows around the centre row as
// they were read (before this pass changed anything), the column sums S(c)
// add those rows up column by column, and the window sum of centre node c is
// kept incrementally (S(c + L) added, S(c - L) dropped), so a pass costs a
// fixed amount of work per node whatever the radius.
#include "numlib/triangulation/MincMask.h"

#include <algorithm>
#include <new>
#include <span>

#include "base/FortranFormat.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/WorkingGridFile.h"

namespace triangulation {

namespace {

constexpr int32_t kFlagEmpty = 0;
constexpr int32_t kFlagReached = 2;
constexpr size_t kRemovalLineWidth = 40;

// Byte offset of mask row r (1-based).
int64_t mask_row_offset(const MincRunState& st, int64_t r) { return 4 * (r - 1) * st.mc; }

// Runs one window pass: test(flag, window_sum) may change the flag of a centre
// node and returns true when it did.
template <typename Test>
void slide_window(MincRunState& st, MincMaskWork& w, const Test& test) {
    const int32_t mc = st.mc, mr = st.mr, l = st.l, width = st.window;
    const size_t row_bytes = static_cast<size_t>(mc) * sizeof(int32_t);
    std::fill(w.sums.begin(), w.sums.end(), 0);
    for (int32_t k = 0; k < width; ++k) {
        int32_t* slot = w.ring.data() + static_cast<size_t>(k) * mc;
        st.mask.read_at(mask_row_offset(st, k + 1), slot, row_bytes);
        for (int32_t c = 0; c < mc; ++c) w.sums[static_cast<size_t>(c)] += slot[c];
    }
    int32_t oldest = 0;
    const int32_t* sums = w.sums.data(); // S(c) is sums[c - 1]
    for (int32_t r = l + 1; r <= mr - l; ++r) {
        int32_t* row = w.row.data();
        st.mask.read_at(mask_row_offset(st, r), row, row_bytes);
        int32_t total = 0;
        for (int32_t c = 1; c <= width - 1; ++c) total += sums[c - 1];
        bool changed = false;
        for (int32_t c = l + 1; c <= mc - l; ++c) {
            total += sums[c + l - 1];
            if (test(row[c - 1], total)) changed = true;
            total -= sums[c - l - 1];
        }
        if (changed) st.mask.write_at(mask_row_offset(st, r), row, row_bytes);
        if (r < mr - l) {
            int32_t* slot = w.ring.data() + static_cast<size_t>(oldest) * mc;
            for (int32_t c = 0; c < mc; ++c) w.sums[static_cast<size_t>(c)] -= slot[c];
            st.mask.read_at(mask_row_offset(st, r + l + 1), slot, row_bytes);
            for (int32_t c = 0; c < mc; ++c) w.sums[static_cast<size_t>(c)] += slot[c];
            oldest = (oldest + 1) % width;
        }
    }
}

// The header of an inspection grid of NE x NV 4-byte elements of kind SF on
// the working spacing, its first node IOFF, JOFF cells west and south of
// working node (1, 1), its range stored as 0 to 1.
gridfile::GeosoftHeader inspection_header(const MincRunState& st, int32_t sf, int32_t ioff, int32_t joff, int32_t ne,
                                          int32_t nv) {
    gridfile::GeosoftHeader h;
    h.es = 4;
    h.sf = sf;
    h.ne = ne;
    h.nv = nv;
    h.kx = gridfile::kSouthRowFirst;
    h.x0 = st.x0 - ioff * st.dx;
    h.y0 = st.y0 - joff * st.dy;
    h.de = st.dx;
    h.dv = st.dy;
    h.zmin = 0.0f;
    h.zmax = 1.0f;
    h.zmed = 0.0f;
    h.zmean = 0.0f;
    return h;
}

} // namespace

void MincMaskWork::size_for(const MincRunState& st) {
    sums.resize(static_cast<size_t>(st.mc));
    ring.resize(static_cast<size_t>(st.mc) * static_cast<size_t>(st.window));
    row.resize(static_cast<size_t>(st.mc));
}

int64_t minc_remove_isolated(MincRunState& st, MincMaskWork& work) {
    int64_t removed = 0;
    slide_window(st, work, [&](int32_t& flag, int32_t total) {
        if (flag == kFlagEmpty || total >= 2) return false;
        flag = kFlagEmpty;
        ++removed;
        return true;
    });
    if (removed > 0)
        st.log.line(minc_padded(" num isolated data  removed: " + base::format_I(removed, 9), kRemovalLineWidth));
    return removed;
}

int64_t minc_fill_mask(MincRunState& st, int32_t k, MincMaskWork& work) {
    const int32_t most = st.window * st.window;
    const int32_t threshold = std::clamp(k, 1, most);
    int64_t filled = 0;
    slide_window(st, work, [&](int32_t& flag, int32_t total) {
        if (flag != kFlagEmpty || total < threshold) return false;
        flag = kFlagReached;
        ++filled;
        return true;
    });
    return filled;
}

void minc_blank_grid(MincRunState& st) {
    std::vector<int32_t> flags(static_cast<size_t>(st.nxr));
    std::vector<float> values(static_cast<size_t>(st.nxr));
    const size_t count = static_cast<size_t>(st.nxr);
    for (int32_t j = 1; j <= st.nyr; ++j) {
        const int64_t flag_at = 4 * ((static_cast<int64_t>(st.l) + j - 1) * st.mc + st.l);
        st.mask.read_at(flag_at, flags.data(), count * sizeof(int32_t));
        const int64_t value_at = 4 * (static_cast<int64_t>(j) - 1) * st.nxr;
        st.grid.read_at(value_at, values.data(), count * sizeof(float));
        int64_t blanked = 0;
        for (size_t i = 0; i < count; ++i) {
            if (flags[i] != kFlagEmpty) continue;
            values[i] = st.dummy;
            ++blanked;
        }
        if (blanked > 0) st.grid.write_at(value_at, values.data(), count * sizeof(float));
    }
}

int32_t minc_mask_grid(MincRunState& st, int32_t k) {
    MincMaskWork work;
    try {
        work.size_for(st);
    } catch (const std::bad_alloc&) {
        return kMincNoMaskStorage;
    }
    minc_remove_isolated(st, work);
    minc_fill_mask(st, k, work);
    try {
        minc_trim_to_outline(st);
    } catch (const std::bad_alloc&) {
        return kMincNoMaskStorage;
    }
    minc_blank_grid(st);
    return kMincDone;
}

void minc_write_mask(MincRunState& st, const std::string& name) {
    const gridfile::GeosoftHeader h = inspection_header(st, gridfile::kGeosoftSigned, st.l, st.l, st.mc, st.mr);
    gridfile::GridFileWriter out(gridfile::output_grid_name(name));
    const auto header = gridfile::geosoft_header_bytes(h);
    out.write_at(0, header.data(), header.size());
    std::vector<int32_t> row(static_cast<size_t>(st.mc));
    const size_t row_bytes = row.size() * sizeof(int32_t);
    for (int32_t r = 1; r <= st.mr; ++r) {
        st.mask.read_at(mask_row_offset(st, r), row.data(), row_bytes);
        out.write_at(gridfile::kGeosoftHeaderBytes + (r - 1) * static_cast<int64_t>(row_bytes), row.data(), row_bytes);
    }
    out.commit();
}

void minc_write_array(const MincRunState& st, const std::string& name, int32_t ioff, int32_t joff, int32_t ne,
                      int32_t nv, const float* array) {
    const gridfile::GeosoftHeader h = inspection_header(st, gridfile::kGeosoftReal, ioff, joff, ne, nv);
    const size_t count = ne > 0 && nv > 0 ? static_cast<size_t>(ne) * static_cast<size_t>(nv) : 0;
    gridfile::write_working_grid(gridfile::output_grid_name(name), h, std::span<const float>(array, count));
}

} // namespace triangulation
