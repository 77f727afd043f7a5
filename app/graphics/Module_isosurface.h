#pragma once
// Module_isosurface: the iso-surface of the current block model. It drives the
// iso-surface constructor (created once through the component registry): hands
// it the mesh size, the cell values and the clip window, asks for the surface at
// the iso value, fetches vertices, normals and triangles, turns the vertices from
// the constructor's cell-index space into model coordinates (draped below the
// topography and mapped onto a trapezoidal mesh where the mesh says so), and for
// the 3D view into display coordinates.
//
// Cell-index space to model coordinates, per axis (c the constructor's coordinate,
// j = c truncated, f = c - j): whole indices land on cell centres and fractions
// move linearly to the next centre; an index of -1 or less lands on the first
// node; from the last centre (index count - 1) the last interval carries on
// outward, up to the far node. z counts from the mesh top downward.
//
// Normals: the constructor's point toward higher values in its index space; with
// their first two components negated they point away from the higher values in
// model space (z runs the other way there).
#include <cstdint>
#include <span>
#include <vector>

namespace Module_isosurface {

struct State {
    bool constructor_ready = false;   // the constructor exists and was set up
    bool constructor_busy = false;    // a computation runs
    std::int32_t isosurface_option = 0;
    bool isosurface_switch = false;
};

State& state();

// The 3D view's request: computes the surface of the current block model at
// `iso_value` and, for a negative mode, converts the vertices into display
// coordinates. Unless the view shows the iso-surface, the vertex count is set to 0
// and the arrays are emptied afterwards (the triangle count keeps its value).
// `status` is -1 after a failure (each shown in its message).
void create_isosurface(std::int32_t mode, float iso_value, std::int32_t& vertex_count,
                       std::vector<float>& display_vertices, std::vector<float>& normals,
                       std::int32_t& triangle_count, std::vector<std::int32_t>& triangles, std::int32_t& extra,
                       std::int32_t& status);

// The surface in model coordinates. `cell_values` as the constructor takes them
// (x fastest, then y, then z from the top). A set-up that fails stops the
// computation and leaves the arrays as they were.
void compute_isosurface(bool reload, float iso_value, std::int32_t option, bool switch_on, std::int32_t nx,
                        std::int32_t ny, std::int32_t nz, std::span<const float> cell_values, std::int32_t west,
                        std::int32_t east, std::int32_t south, std::int32_t north, std::int32_t top,
                        std::int32_t bottom, std::int32_t& vertex_count, std::vector<double>& vertices,
                        std::vector<float>& normals, std::int32_t& triangle_count,
                        std::vector<std::int32_t>& triangles, std::int32_t& extra, std::int32_t& status);

// Creates the constructor on first use and hands it the size (values only when
// the size changed, or when `reload`) and the clip window. status 0, or negative
// after its message.
void setup_isosurface_constructor(bool reload, std::int32_t nx, std::int32_t ny, std::int32_t nz,
                                  std::span<const float> cell_values, std::int32_t west, std::int32_t east,
                                  std::int32_t south, std::int32_t north, std::int32_t top, std::int32_t bottom,
                                  std::int32_t& status);

// Maps x and y of every vertex from the rectilinear plan of the current mesh onto
// its trapezoidal nodes (bilinear in the plan cell); z is unchanged.
void map_to_trapezoidal_mesh(std::int32_t vertex_count, std::span<float> single_vertices,
                             std::span<double> double_vertices, bool use_double);

// The block-model reset's part: when the constructor is ready, it forgets its
// model, and the view's iso value is set to "none".
void clear_isosurface_constructor();

} // namespace Module_isosurface
