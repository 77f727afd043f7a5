#pragma once
// Fault-swallowing entry to the Geosoft projection query, and the empty hook the
// image-format check calls for a first raster image.
#include <string>

namespace Module_Kestrin_Stubs {

// The grid's projection name, or "" when anything fails inside.
std::string grid_projection_name_safe(const std::string& grid_path);

// Does nothing.
void stub_procedure();

} // namespace Module_Kestrin_Stubs
