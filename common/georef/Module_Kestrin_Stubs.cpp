// Fault-swallowing entry to the Geosoft projection query.
#include "common/georef/Module_Kestrin_Stubs.h"

#include "common/georef/OPPI_routines.h"

namespace Module_Kestrin_Stubs {

std::string grid_projection_name_safe(const std::string& grid_path) {
    try {
        std::string copy = grid_path;
        return OPPI_routines::grid_projection_name(copy);
    } catch (...) {
        return "";
    }
}

void stub_procedure() {}

} // namespace Module_Kestrin_Stubs
