// read_lookup_table, the block model's lookup tables (rock-type lookups of the
// model values), in its counted and header layouts.
#include "app/blockmodel/Module_UBC_model_defs_lookup.h"
#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::main_tree();
    std::string path = fuzz::write_file("table.lut", data, size);
    Module_UBC_model_defs::LookupTable table;
    std::int32_t status = 99;
    {
        fuzz::MemoryBound bound(size);
        Module_UBC_model_defs::read_lookup_table(path, table, status);
    }
    fuzz::note("read_lookup_table", status);
    fuzz::check(table.lookup_entry_count >= 0 &&
                    static_cast<size_t>(table.lookup_entry_count) < std::max<size_t>(table.lookup_entries.size(), 1),
                "the lookup table counts more entries than it holds");
    return 0;
}
