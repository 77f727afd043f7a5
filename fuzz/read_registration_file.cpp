// read_registration_file, the registration files of georeferenced images:
// world files, ENVI headers, MapInfo tables (.tab), section .grf files,
// georeference files (.egb) and GeoTIFF tags; the input's first byte picks the
// extension the reader dispatches on.
#include "common/georef/Module_image_defs_Kestrin.h"
#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr const char* kExtensions[] = {".tfw", ".hdr", ".tab", ".grf", ".egb", ".tif"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::main_tree();
    const std::string path = fuzz::write_file(std::string("image") + kExtensions[data[0] % 6], data + 1, size - 1);
    Module_image_defs_Kestrin::RasterRegistration registration;
    Module_image_defs_Kestrin::GeoTiffFindings tiff;
    Module_image_defs_Kestrin::Baseline baseline;
    baseline.resize(Module_image_defs_Kestrin::kBaselineVertices);
    std::int32_t status = 99;
    {
        fuzz::MemoryBound bound(size);
        Module_image_defs_Kestrin::read_registration_file(path, registration, tiff, baseline, status);
    }
    fuzz::note("read_registration_file", status);
    fuzz::check(baseline.baseline_count >= 0 && baseline.baseline_count <= baseline.capacity(),
                "a registration file left more baseline vertices than the baseline holds");
    if (status == 0) Module_image_defs_Kestrin::pixel_to_world_scales(registration, 64, 48);
    return 0;
}
