// read_epsg_definitions, the grid viewer's binary cache of the EPSG registry:
// a refused file leaves the registry as it was; a read one re-encodes to the
// bytes it was read from (less any tail).
#include "fuzz/FuzzSupport.h"
#include "gridview/coordsys/EPSGDefinitionsFile.h"
#include "gridview/coordsys/Module_projections_coordsys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::write_file("QOR_EPSG_definitions.dat", data, size);
    Module_projections::CoordsysState& s = Module_projections::coordsys_state();
    s.registry = EPSGRegistry{};
    s.registry.epsg_definitions.datum_count = 1;
    s.registry.epsg_definitions.datums.resize(2);
    s.registry.epsg_definitions.datums[1].datum_name = "before";
    int32_t status = 99;
    {
        fuzz::MemoryBound bound(size, size_t{16} << 20, 64);
        Module_projections::read_epsg_definitions(path, status);
    }
    fuzz::note("read_epsg_definitions", status);
    if (status != 0) {
        fuzz::check(s.registry.epsg_definitions.datum_count == 1 &&
                        s.registry.epsg_definitions.datums.at(1).datum_name == "before",
                    "a refused file changed the registry");
        return 0;
    }
    const std::vector<uint8_t> again = EPSGDefinitionsFile::encode(s.registry);
    fuzz::check(again.size() <= size && std::equal(again.begin(), again.end(), data),
                "a read file does not re-encode to its own bytes");
    return 0;
}
