// READ_OCCAM_STARTUP, the Occam2D startup file reader (keyword lines, then the
// parameter list): the input is the startup file.
#include "fuzz/OccamInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mt::MT2D_STATE& s = fuzz::occam_ground();
    fuzz::write_file("startup.txt", data, size);
    mt::StartupValues values;
    fuzz::MemoryBound bound(size);
    fuzz::note("READ_OCCAM_STARTUP", mt::READ_OCCAM_STARTUP("startup.txt", values, s));
    return 0;
}
