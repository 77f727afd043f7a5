// READ_DXF_POLYLINE, the reader of a grid-stitch seam from an ASCII DXF file:
// counted first (MODE 0), then read into arrays of exactly the counted size, as
// the stitch does; both passes must agree on the count.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "numlib/gridproc/READ_DXF_POLYLINE.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = fuzz::write_file("seam.dxf", data, size);
    fuzz::MemoryBound bound(size);
    int32_t counted = 0;
    const int32_t first = gridproc::read_dxf_polyline(0, file, 1e-6, counted, nullptr, nullptr, 0);
    fuzz::note("READ_DXF_POLYLINE", first);
    if (first != gridproc::kDxfRead) return 0;
    fuzz::check(counted >= 2, "a polyline was accepted with fewer than two vertices");
    std::vector<double> x(static_cast<size_t>(counted)), y(static_cast<size_t>(counted));
    int32_t read = 0;
    const int32_t status = gridproc::read_dxf_polyline(1, file, 1e-6, read, x.data(), y.data(), counted);
    fuzz::check(status == gridproc::kDxfRead && read == counted, "counting and reading a polyline disagree");
    return 0;
}
