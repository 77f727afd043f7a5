#pragma once
// Module_UBC_model_defs: the current block model of geophysical inversion and its
// mesh files. The model's records (UBCMesh, UBCModel, state()) are scene state,
// declared in app/scene/Module_UBC_model_defs_state.h with the layout of their
// arrays.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scene/Module_UBC_model_defs_state.h"

namespace Module_UBC_model_defs {

// ---- UBC mesh files ---------------------------------------------------------------
// The plain text form (each line ends with CR LF): the cell counts nx ny nz; the
// origin x0 y0 z0 (z0 the top) in the number form of Str; then the x, the y and the
// z cell widths, each axis on lines of its own, equal widths in runs "n*w" (a width
// within 0.001 of the run's first width joins the run), items right-aligned in 11
// characters with a blank after, at most 11 items a line, the last item unpadded.

// Writes the mesh of the given node lists (origin: the first node of each axis)
// and cell widths (at least one per axis). Written through a temporary file; a
// failure shows "An error occurred while writing the mesh file: " and the reason.
void write_ubc_mesh(const std::string& path, const std::array<std::vector<double>, 3>& nodes,
                    const std::array<std::vector<double>, 3>& widths);

// Reads the plain form of the current mesh file (mesh_file) into UBCMesh: counts,
// widths and the nodes from the origin (z downward). status 0, or -1 after the
// message of a failure ("An error occurred while reading the mesh file : ").
void load_model_mesh(std::int32_t& status);

} // namespace Module_UBC_model_defs
