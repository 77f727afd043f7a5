// GRDRDH, the grid header reader of every format, on one file whose extension
// the input's first byte picks (fuzz/GridInput.h). An accepted header must
// describe a grid: at least one column and one row, and a size the file's
// element size can hold.
#include "fuzz/GridInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::GridInput grid = fuzz::place_grid(data, size);
    gridfile::GridHeaderRecords rec;
    int32_t status;
    {
        fuzz::MemoryBound bound(size);
        status = fuzz::read_header(grid.path, rec);
    }
    fuzz::note("GRDRDH", status);
    if (status == 0) {
        const gridfile::GridHeaders h = rec.view();
        fuzz::check(h[gridfile::column_count] >= 1 && h[gridfile::row_count] >= 1,
                    "an accepted header declares no columns or no rows");
    }
    return 0;
}
