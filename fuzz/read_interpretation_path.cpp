// read_interpretation_path, the interpretation file reader (the program's
// CSV, polygon models, simple-fault CSV, Maxwell plates, VPem3D models and
// plate lists, recognised from the header line), reading into a fresh model
// as File > Read Interpretation does; every feature item made is then walked
// as a redraw walks it.
#include "app/interpretation/Module_interpretation_reader.h"
#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_scene();
    const std::string path = fuzz::write_file("features.csv", data, size);
    std::int32_t status = 99;
    {
        fuzz::MemoryBound bound(size);
        Module_interpretation::read_interpretation_path(fuzz::main_tree(), path, status);
    }
    fuzz::note("read_interpretation_path", status);
    fuzz::MemoryBound bound(size);
    fuzz::walk_items();
    return 0;
}
