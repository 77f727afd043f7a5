// GEOLOAD, the in-memory grid loader, after GRDRDH as its callers do: a grid
// whose header was accepted is loaded into an array of the size the header
// declares (a grid of more than 2^20 nodes is not loaded: the caller's array
// is the caller's memory, not the reader's). The input's first byte picks the
// grid's extension (fuzz/GridInput.h).
#include <vector>

#include "fuzz/GridInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::GridInput grid = fuzz::place_grid(data, size);
    gridfile::GridHeaderRecords rec;
    if (fuzz::read_header(grid.path, rec) != 0) return 0;
    const gridfile::GridHeaders h = rec.view();
    const long long nodes = static_cast<long long>(h[gridfile::column_count]) * h[gridfile::row_count];
    if (nodes < 1 || nodes > (1 << 20)) return 0;
    std::vector<float> values(static_cast<size_t>(nodes));
    int32_t ierr = 1;
    fuzz::MemoryBound bound(size);
    GEOLOAD(grid.path.data(), static_cast<int32_t>(grid.path.size()), rec.iheader, rec.rheader, values.data(), &ierr);
    fuzz::note("GEOLOAD", ierr);
    return 0;
}
