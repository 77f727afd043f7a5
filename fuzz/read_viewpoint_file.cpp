// read_viewpoint_file, the viewpoint file (".vpt") of File > Read Viewpoint:
// a refused file leaves the view as it was (the view's own viewpoint text, the
// file the program would save, is the same before and after). Throws
// base::FileError only for a file that cannot be read.
#include "app/modelfiles/ViewpointFile.h"
#include "base/FileBytes.h"
#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_scene();
    const std::string path = fuzz::write_file("view.vpt", data, size);
    const std::string before = modelfiles::viewpoint_text();
    std::int32_t status = 99;
    {
        fuzz::MemoryBound bound(size);
        modelfiles::read_viewpoint_file(path, status);
    }
    fuzz::note("read_viewpoint_file", status);
    if (status != 0) fuzz::check(modelfiles::viewpoint_text() == before, "a refused viewpoint file changed the view");
    else modelfiles::settle_viewpoint();
    return 0;
}
