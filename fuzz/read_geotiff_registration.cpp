// read_geotiff_registration, the TIFF and GeoTIFF reader of the georeferenced
// images, in mode 1: the tags read and the raster converted (a working grid for
// float samples, else a BMP). The output holds a sentinel first: a refused
// TIFF must leave it as it was.
#include "common/georef/Module_image_utils.h"
#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr std::string_view kSentinel = "an older conversion that a refused TIFF keeps";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::main_tree();
    const std::string path = fuzz::write_file("image.tif", data, size);
    const std::string out = fuzz::write_file("converted.grd", kSentinel);
    Module_image_defs_Kestrin::GeoTiffFindings findings;
    Module_image_defs_Kestrin::RasterRegistration registration;
    Module_image_utils::reset_geotiff_scan_memo();
    std::int32_t status = 99;
    {
        fuzz::MemoryBound bound(size);
        Module_image_utils::read_geotiff_registration(1, path, findings, registration, out, status);
    }
    fuzz::note("read_geotiff_registration", status);
    if (status != 0) {
        bool exists = false;
        fuzz::check(fuzz::read_file(out, &exists) == kSentinel && exists, "a refused TIFF changed the output file");
    }
    return 0;
}
