// The drill-hole snapping file (".3dd", parse_snap_drillholes): every count
// and size is to be held against the file's bytes before anything is
// allocated; a short, lying or inconsistent file is a std::runtime_error.
// An accepted set's samples are read back through its own accessor.
#include <stdexcept>

#include "app/view3d/OpenGL_snap_drillholes.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::write_file("holes.3dd", data, size);
    fuzz::MemoryBound bound(size);
    try {
        const OpenGL::DrillholeSnapSet set = OpenGL::parse_snap_drillholes(path);
        for (std::int32_t row = 1; row <= set.PointCount; ++row)
            for (std::int32_t column = 0; column < set.columns(); ++column) (void)set.point(row, column);
        fuzz::note("parse_snap_drillholes", 0);
    } catch (const std::runtime_error&) {
        fuzz::note("parse_snap_drillholes", -1);
    }
    return 0;
}
