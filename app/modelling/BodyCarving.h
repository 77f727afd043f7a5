#pragma once
// Carving the interpretation bodies of the current modelling node into the cell
// model of a model or bounds file creation.
#include <cstdint>

namespace modelling {

// Writes the current node's bodies into Module_inversion_modelling's CellModel on
// modelling_mesh, with the overlap action and priority the window's lists give
// (their list indices). 0 to go on to the writer; otherwise the run's status (7 or
// -1), and the run ends without writing.
int carve_bodies_into_model(int overlap_action, int overlap_priority);

} // namespace modelling
