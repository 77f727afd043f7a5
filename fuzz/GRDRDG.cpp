// GRDRDG (and its twin GRDRDGD) after GRDRDH: every accepted grid header is
// converted, whole, into a scratch working grid, as the viewers do when a grid
// is opened. The output file holds a sentinel before the call: a refused
// conversion must leave it as it was. The input's first byte picks the grid's
// extension (fuzz/GridInput.h), its high bit GRDRDGD.
#include "fuzz/GridInput.h"

namespace {

constexpr std::string_view kSentinel = "an older working grid that a refused conversion keeps";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool twin = size > 0 && (data[0] & 0x80) != 0;
    const fuzz::GridInput grid = fuzz::place_grid(data, size);
    const std::string out = fuzz::write_file("work.grd", kSentinel);
    gridfile::GridHeaderRecords rec;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    int32_t xinc = 0, yinc = 0, status = 1;
    {
        fuzz::MemoryBound bound(size);
        if (fuzz::read_header(grid.path, rec) != 0) return 0;
        if (twin)
            GRDRDGD(grid.path.data(), static_cast<int32_t>(grid.path.size()), out.data(),
                    static_cast<int32_t>(out.size()), rec.iheader, rec.rheader, &x1, &x2, &xinc, &y1, &y2, &yinc,
                    &status);
        else
            GRDRDG(grid.path.data(), static_cast<int32_t>(grid.path.size()), out.data(),
                   static_cast<int32_t>(out.size()), rec.iheader, rec.rheader, &x1, &x2, &xinc, &y1, &y2, &yinc,
                   &status);
    }
    fuzz::note("GRDRDG", status);
    if (status != 0) {
        bool exists = false;
        fuzz::check(fuzz::read_file(out, &exists) == kSentinel && exists,
                    "a refused conversion (status " + std::to_string(status) + ") changed the output file");
    } else {
        const gridfile::GridHeaders h = rec.view();
        const long long nodes = static_cast<long long>(h[gridfile::work_column_count]) * h[gridfile::work_row_count];
        bool exists = false;
        const size_t written = fuzz::read_file(out, &exists).size();
        fuzz::check(exists && nodes >= 1 && written >= static_cast<size_t>(nodes) * 4,
                    "a converted grid is shorter than its nodes");
    }
    return 0;
}
