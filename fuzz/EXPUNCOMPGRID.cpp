// EXPUNCOMPGRID, the expansion of a compressed Geosoft grid (zlib, LZRW1 or
// stored blocks) into an uncompressed one. The output holds a sentinel before
// the call: a refused grid must leave it as it was. The expanded grid goes to
// disk, bounded by the file-size limit of FuzzSupport.
#include "fuzz/FuzzSupport.h"
#include "quantrel.h"

namespace {

constexpr std::string_view kSentinel = "an older grid that a refused expansion keeps";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in = fuzz::write_file("compressed.grd", data, size);
    const std::string out = fuzz::write_file("expanded.grd", kSentinel);
    int32_t ierr = 1;
    {
        fuzz::MemoryBound bound(size);
        EXPUNCOMPGRID(in.data(), static_cast<int32_t>(in.size()), out.data(), static_cast<int32_t>(out.size()), &ierr);
    }
    fuzz::note("EXPUNCOMPGRID", ierr);
    if (ierr != 0) {
        bool exists = false;
        fuzz::check(fuzz::read_file(out, &exists) == kSentinel && exists,
                    "a refused expansion (status " + std::to_string(ierr) + ") changed the output file");
    }
    return 0;
}
