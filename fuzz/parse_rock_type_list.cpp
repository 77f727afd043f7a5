// parse_rock_type_list, the rock-type list files (".lst"): a refused list
// leaves the entries as they were.
#include "app/blockmodel/Module_UBC_model_defs_rock_types.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Module_UBC_model_defs::RockType> entries(1);
    entries[0].name = "kept";
    std::string error;
    bool taken;
    {
        fuzz::MemoryBound bound(size);
        taken = Module_UBC_model_defs::parse_rock_type_list(text, entries, error);
    }
    fuzz::note("parse_rock_type_list", taken ? 0 : -1);
    if (!taken)
        fuzz::check(entries.size() == 1 && entries[0].name == "kept", "a refused rock-type list changed the entries");
    return 0;
}
