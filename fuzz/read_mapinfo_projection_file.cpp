// read_mapinfo_projection_file, the MapInfo projection definition file of the
// grid viewer's coordinate systems: both passes over one file, then the
// grouped list's invariants.
#include <set>

#include "fuzz/FuzzSupport.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"

// Reads the input in two passes over one shared coordinate-system state, then walks the groups the
// passes left there, following each member number into the entry list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The comma expression makes this a static initialiser, so the tables are built once per
    // process, before the first read.
    static const bool tables = (Module_projections::build_reference_tables(), true);
    (void)tables;
    const std::string path = fuzz::write_file("mapinfow.prj", data, size);
    Module_projections::CoordsysState& s = Module_projections::coordsys_state();
    int32_t status = 99;
    {
        fuzz::MemoryBound bound(size);
        load_coordinate_file::read_mapinfo_projection_file(path, 0, status);
        // Pass 1 runs only if pass 0 returned 0; status then holds the last pass run.
        if (status == 0) load_coordinate_file::read_mapinfo_projection_file(path, 1, status);
    }
    fuzz::note("read_mapinfo_projection_file", status);
    if (status != 0) return 0;
    fuzz::check(s.mapinfo_group_count > 0, "a usable list without a group");
    std::set<int32_t> seen;
    for (int32_t g = 1; g <= s.mapinfo_group_count; ++g) {
        const int32_t n = s.mapinfo_group_sizes.at(g);
        fuzz::check(n >= 1, "an empty group in a usable list");
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t entry = s.mapinfo_group_members.at(g).at(i);
            // Slot 0 is not a valid entry: with 5 slots, members may be 1 to 4. This precedes the
            // unchecked index below.
            fuzz::check(entry >= 1 && entry < static_cast<int32_t>(s.mapinfo_systems.size()),
                        "a group member outside the entries");
            // The set spans all groups, so a repeat within one group or across two fails.
            fuzz::check(seen.insert(entry).second, "an entry in two places");
            const MapInfoSystemEntry& e = s.mapinfo_systems[entry];
            fuzz::check(e.projection >= 0 && e.projection <= 34, "a projection outside 0..34");
        }
    }
    return 0;
}
