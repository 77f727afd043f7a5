// READ_OCCAM_DATA, the Occam2D data file reader (sites, offsets, frequencies
// and data blocks): the input is the data file.
#include "fuzz/OccamInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mt::MT2D_STATE& s = fuzz::occam_ground();
    fuzz::write_file("data.txt", data, size);
    fuzz::MemoryBound bound(size);
    fuzz::note("READ_OCCAM_DATA", mt::READ_OCCAM_DATA("data.txt", s));
    return 0;
}
