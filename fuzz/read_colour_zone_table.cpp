// The colour tables of the georeferenced images: zone tables (.zon), colour
// scales and palettes (.awc) and binary histograms (read_colour_zone_table),
// and the colour-table files of the colour ramps (read_colour_table_file),
// the input's first byte picking the reader and the extension.
#include <memory>

#include "common/georef/Module_colour_utils.h"
#include "common/georef/Module_image_utils.h"
#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr const char* kExtensions[] = {".zon", ".awc", ".his", ".tbl"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::main_tree();
    const int pick = data[0] % 4;
    const std::string path = fuzz::write_file(std::string("colours") + kExtensions[pick], data + 1, size - 1);
    std::int32_t status = 99;
    fuzz::MemoryBound bound(size);
    if (pick < 3) {
        auto equalisation = std::make_unique<Module_image_utils::LevelTable>();
        auto histogram = std::make_unique<Module_image_utils::LevelTable>();
        float low = 0, high = 0;
        Module_image_utils::read_colour_zone_table(path, *equalisation, *histogram, low, high, status);
        fuzz::note("read_colour_zone_table", status);
    } else {
        auto table = std::make_unique<Module_colour_utils::ColourRampTable>();
        std::int32_t count = -5;
        Module_colour_utils::read_colour_table_file(path, count, *table, status);
        fuzz::note("read_colour_table_file", status);
        fuzz::check(count >= 0 && count <= Module_colour_utils::kColourTableRows,
                    "a colour table counts rows beyond the table");
    }
    return 0;
}
