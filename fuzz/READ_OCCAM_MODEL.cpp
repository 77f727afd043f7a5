// READ_OCCAM_MODEL, the Occam2D model file reader with the mesh, static-shift
// and prejudice files it names, after a valid startup file (five parameters)
// and data file, as the response run reads them. Input parts (fuzz/FuzzSupport.h): the model file, then optional
// mesh, statics and prejudice files (the valid set's own when absent).
#include "fuzz/OccamInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mt::MT2D_STATE& s = fuzz::occam_ground();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzz::occam_file("model.txt", input, 0, "");
    fuzz::occam_file("mesh.txt", input, 1, fuzz::occam_mesh());
    fuzz::occam_file("statics.txt", input, 2, fuzz::occam_statics());
    fuzz::occam_file("prej.txt", input, 3, fuzz::occam_prejudice());
    fuzz::write_file("startup.txt", fuzz::occam_startup());
    fuzz::write_file("data.txt", fuzz::occam_data());
    mt::StartupValues values;
    if (mt::READ_OCCAM_STARTUP("startup.txt", values, s) != 0) fuzz::fail("the valid startup file was refused");
    if (mt::READ_OCCAM_DATA("data.txt", s) != 0) fuzz::fail("the valid data file was refused");
    fuzz::MemoryBound bound(size);
    fuzz::note("READ_OCCAM_MODEL", mt::READ_OCCAM_MODEL("model.txt", s));
    return 0;
}
