/*
 * Computes an isosurface of the model's cell values with a registered constructor component and
 * places it in model or display space. create_isosurface hands the current model to
 * compute_isosurface, which has setup_isosurface_constructor load and clip the data, then fetches
 * the surface in cell-index units and moves it through the mesh, draping and trapezoidal steps.
 * Display scaling comes last, in create_isosurface. The shared State carries constructor_busy,
 * which keeps a second computation out while one runs, and constructor_ready, which
 * clear_isosurface_constructor checks. Exceptions in the trapped steps end in a message box.
 */
#include "app/graphics/Module_isosurface.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "app/graphics/IsosurfaceConstructor.h"
#include "app/graphics/VRML_util.h"
#include "app/scene/Module_UBC_model_defs_state.h"
#include "app/scene/ViewIsosurface.h"
#include "app/scene/WorldDisplay.h"
#include "platform/ComponentRegistry.h"
#include "platform/UiServices.h"
#include "quantrel.h"

namespace Module_isosurface {

namespace {

constexpr const char* kNotInitialised = "The isosurface constructor could not be initialised";
constexpr const char* kModelNotLoaded = "The model could not be loaded into the isosurface constructor";
constexpr const char* kClipRefused = "The isosurface could not be calculated using the specified model clip values";
constexpr const char* kNotCalculated = "The isosurface could not be calculated";
constexpr const char* kSetupError = "An error while setting up the isosurface constructor: ";
constexpr const char* kGenerateError = "An error occurred while generating the iso-surface: ";
constexpr const char* kMappingError = "An error occurred while mapping the isosurface to the trapezoidal mesh: ";
// The fetch members' constant.
constexpr std::int32_t kFetchAll = 1;

void show(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

template <class T>
void erase(std::vector<T>& array) {
    // Clearing alone would keep the capacity; the second call asks for the memory back.
    array.clear();
    array.shrink_to_fit();
}

// The constructor as the registry holds it; registered first when nothing has.
graphics::IsosurfaceConstructor* constructor() {
    if (!graphics::isosurface_constructor_registered()) graphics::register_isosurface_constructor();
    return platform::ComponentRegistry::instance().get_as<graphics::IsosurfaceConstructor>(
        graphics::kIsosurfaceConstructorName);
}

// One coordinate from cell-index units into the model along an axis of `count`
// cells. `down` for z, whose nodes fall from the mesh top.
double model_coordinate(double index, std::int32_t count, const BasicArray<double>& nodes,
                        const BasicArray<double>& centres, const BasicArray<double>& widths, bool down) {
    // Index 0 is the centre of the first cell, and the fraction runs between neighbouring centres,
    // whose distance is half the sum of the two widths. With nodes 0, 10, 30 and centres 5, 20,
    // index 0.5 gives 5 + 0.5 * 30 / 2 = 12.5. Index 1.9 lies past the last centre and would give
    // 33.5, so it is held at the far node, 30.
    const float c = static_cast<float>(index);
    const std::int32_t j = static_cast<std::int32_t>(std::trunc(c));
    const float f = c - static_cast<float>(j);
    const double sign = down ? -1.0 : 1.0;
    if (j + 1 > count) return nodes(count + 1);
    if (j + 1 < 1) return nodes(1);
    if (j + 1 >= count) {
        // From the last centre the last interval carries on, up to the far node.
        const double value = centres(count) + sign * f * (widths(count - 1) + widths(count)) / 2.0;
        const double far = nodes(count + 1);
        return down ? std::max(value, far) : std::min(value, far);
    }
    return centres(j + 1) + sign * f * (widths(j + 1) + widths(j + 2)) / 2.0;
}

// Runs `work` and reports a fault in it with `message` and its description.
template <class Work>
bool trapped(const char* message, Work&& work) {
    // The result says only that no exception escaped. A return from inside the work counts as
    // done, so callers must also look at their status variable.
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        show(std::string(message) + e.what());
    } catch (...) {
        show(std::string(message) + "unknown error");
    }
    return false;
}

} // namespace

State& state() {
    static State s;
    return s;
}

void setup_isosurface_constructor(bool reload, std::int32_t nx, std::int32_t ny, std::int32_t nz,
                                  std::span<const float> cell_values, std::int32_t west, std::int32_t east,
                                  std::int32_t south, std::int32_t north, std::int32_t top, std::int32_t bottom,
                                  std::int32_t& status) {
    State& s = state();
    graphics::IsosurfaceConstructor* component = nullptr;
    const bool done = trapped(kSetupError, [&] {
        component = constructor();
        // Status is left as the caller set it here, so compute_isosurface has to test
        // constructor_busy itself after this call.
        if (component != nullptr && s.constructor_busy) {
            component = nullptr;
            return;  // a computation runs: nothing changes
        }
        if (component == nullptr) {
            show(kNotInitialised);
            s.constructor_ready = false;
            status = -1;
            return;
        }
        s.constructor_ready = true;
        std::int32_t cx = 0, cy = 0, cz = 0;
        status = component->GetDimensions(cx, cy, cz);
        // New dimensions force the values to be loaded. With equal dimensions the component keeps
        // what it holds unless reload is true, so a caller that changed cell values without
        // changing the size must ask for the reload.
        if (status < 0 || cx != nx || cy != ny || cz != nz) {
            status = component->SetDimensions(nx, ny, nz);
            if (status < 0) {
                show(kModelNotLoaded);
                return;
            }
            component->LoadValues(cell_values);
        } else if (reload) {
            component->LoadValues(cell_values);
        }
        // A positive result is folded to 0 below, while a negative one is passed on to the caller
        // after the message.
        status = component->SetClipCells(west, east, south, north, top, bottom);
        if (status >= 0) {
            status = 0;
            return;
        }
        show(kClipRefused);
    });
    if (!done) {
        s.constructor_ready = false;
        status = -1;
    }
}

void compute_isosurface(bool reload, float iso_value, std::int32_t option, bool switch_on, std::int32_t nx,
                        std::int32_t ny, std::int32_t nz, std::span<const float> cell_values, std::int32_t west,
                        std::int32_t east, std::int32_t south, std::int32_t north, std::int32_t top,
                        std::int32_t bottom, std::int32_t& vertex_count, std::vector<double>& vertices,
                        std::vector<float>& normals, std::int32_t& triangle_count,
                        std::vector<std::int32_t>& triangles, std::int32_t& extra, std::int32_t& status) {
    State& s = state();
    status = 0;
    setup_isosurface_constructor(reload, nx, ny, nz, cell_values, west, east, south, north, top, bottom, status);
    // A refused size or clip window leaves the constructor with other data than
    // the model's: no surface is computed from it.
    if (status < 0) return;
    if (s.constructor_busy) {
        status = -1;
        return;
    }
    // Set only after the setup, which does nothing while the flag is up. The return above leaves
    // the flag alone because it belongs to the computation already running.
    s.constructor_busy = true;
    const bool done = trapped(kGenerateError, [&] {
        // The caller's results are emptied only from here on; a return during setup leaves the
        // earlier counts and arrays in place.
        vertex_count = 0;
        triangle_count = 0;
        erase(vertices);
        erase(normals);
        erase(triangles);
        graphics::IsosurfaceConstructor* component = constructor();
        if (component == nullptr) throw std::runtime_error(kNotInitialised);
        component->SetClipCells(west, east, south, north, top, bottom);
        status = component->Compute(option, switch_on, iso_value, extra);
        if (status < 0) {
            show(kNotCalculated);
            return;
        }
        std::int32_t n = component->VertexCount();
        std::int32_t m = component->TriangleCount();
        // An iso value that yields no surface ends as status -1 without a message, and the arrays
        // stay empty.
        if (n <= 0 || m <= 0) {
            status = -1;
            return;
        }
        vertices.assign(3 * static_cast<std::size_t>(n), 0.0);
        normals.assign(3 * static_cast<std::size_t>(n), 0.0f);
        triangles.assign(3 * static_cast<std::size_t>(m), 0);
        n = component->GetVertices(kFetchAll, vertices);
        n = component->GetNormals(kFetchAll, normals);
        vertex_count = n;
        const auto& mesh = Module_UBC_model_defs::state().UBCMesh;
        for (std::size_t v = 0; v < static_cast<std::size_t>(n); ++v) {
            double* p = &vertices[3 * v];
            p[0] = model_coordinate(p[0], mesh.nx, mesh.nodes_x, mesh.centres_x, mesh.widths_x, false);
            p[1] = model_coordinate(p[1], mesh.ny, mesh.nodes_y, mesh.centres_y, mesh.widths_y, false);
            p[2] = model_coordinate(p[2], mesh.nz, mesh.nodes_z, mesh.centres_z, mesh.widths_z, true);
            // The z index runs downwards while model z runs upwards, so an index normal (a, b, c)
            // is (a, b, -c) in model axes. Flipping x and y and keeping z therefore gives the
            // opposite normal, (-a, -b, c).
            normals[3 * v] = -normals[3 * v];
            normals[3 * v + 1] = -normals[3 * v + 1];
        }
        m = component->GetTriangles(kFetchAll, triangles);
        triangle_count = m;
        if (mesh.topo_drape == 1) {
            VRML_util::drape_surface_below_topography(n, {}, vertices, -1, mesh.drape_reference, status);
        }
        // This has to follow model_coordinate, since it finds each vertex's cell from x and y on
        // the rectangular nodes. It must run once only, as its output is no longer in those
        // coordinates.
        if (mesh.trapezoidal == 1) map_to_trapezoidal_mesh(n, {}, vertices, true);
    });
    if (!done) status = -1;
    // Reached after an exception too, because trapped has caught it; otherwise later computations
    // would be refused.
    s.constructor_busy = false;
}

void create_isosurface(std::int32_t mode, float iso_value, std::int32_t& vertex_count,
                       std::vector<float>& display_vertices, std::vector<float>& normals,
                       std::int32_t& triangle_count, std::vector<std::int32_t>& triangles, std::int32_t& extra,
                       std::int32_t& status) {
    const State& s = state();
    const auto& blocks = Module_UBC_model_defs::state();
    const auto& mesh = blocks.UBCMesh;
    std::vector<double> model_vertices;
    const std::span<const float> values(blocks.UBCModel.cell_values.data(), blocks.UBCModel.cell_values.size());
    // With reload false, the values in the span are loaded only when the component's dimensions
    // differ from the mesh's. The six clip cells must stay in the order west, east, south, north,
    // top, bottom.
    compute_isosurface(false, iso_value, s.isosurface_option, s.isosurface_switch, mesh.nx, mesh.ny, mesh.nz, values,
                       mesh.clip_cells[0], mesh.clip_cells[1], mesh.clip_cells[2], mesh.clip_cells[3],
                       mesh.clip_cells[4], mesh.clip_cells[5], vertex_count, model_vertices, normals,
                       triangle_count, triangles, extra, status);
    if (status >= 0 && mode < 0) {
        const bool done = trapped(kGenerateError, [&] {
            const view3d::WorldDisplay& world = view3d::world_display();
            display_vertices.assign(3 * static_cast<std::size_t>(std::max(vertex_count, 0)), 0.0f);
            for (std::size_t i = 0; i < display_vertices.size(); ++i) {
                const int axis = static_cast<int>(i % 3);
                // The origin is subtracted in double before narrowing, because a float near
                // 5,000,000 resolves only steps of 0.5. The exaggeration multiplies z after the
                // offset: z 350 with origin 300, scale 0.01, offset 0.1 and exaggeration 2 gives
                // (0.5 - 0.1) * 2 = 0.8.
                const double d = (model_vertices.at(i) - world.WorldOrigin[axis]) * world.WorldScale -
                                 world.DisplayOffset[axis];
                display_vertices[i] = static_cast<float>(axis == 2 ? d * world.VerticalExaggeration : d);
            }
        });
        if (!done) status = -1;
    }
    // The surface has been computed by now, so messages and status are the same whether it is
    // shown or hidden.
    if (view3d::view_isosurface().isosurface_shown == 0) {
        vertex_count = 0;
        erase(display_vertices);
        erase(normals);
        erase(triangles);
    }
}

void map_to_trapezoidal_mesh(std::int32_t vertex_count, std::span<float> single_vertices,
                             std::span<double> double_vertices, bool use_double) {
    trapped(kMappingError, [&] {
        const auto& mesh = Module_UBC_model_defs::state().UBCMesh;
        const std::int32_t x_nodes = mesh.nx + 1, y_nodes = mesh.ny + 1;
        // INTERV's interval number counts from 1 and is used directly as a subscript, so the node
        // arrays must start at 1. These checks come before the loop, so a mismatch leaves the
        // vertices unmoved.
        if (mesh.nx < 1 || mesh.ny < 1 || mesh.nodes_x.lbound() != 1 || mesh.nodes_x.ubound() < x_nodes ||
            mesh.nodes_y.lbound() != 1 || mesh.nodes_y.ubound() < y_nodes)
            throw std::out_of_range("Subscript out of range");
        const std::size_t needed = 3 * static_cast<std::size_t>(std::max(vertex_count, 0));
        if ((use_double ? double_vertices.size() : single_vertices.size()) < needed)
            throw std::out_of_range("Subscript out of range");
        for (std::size_t v = 0; v < static_cast<std::size_t>(std::max(vertex_count, 0)); ++v) {
            double x = use_double ? double_vertices[3 * v] : single_vertices[3 * v];
            double y = use_double ? double_vertices[3 * v + 1] : single_vertices[3 * v + 1];
            std::int32_t left = 1, mflag = 0;
            INTERV(mesh.nodes_x.data(), &x_nodes, &x, &left, &mflag);
            // INTERV sets mflag to 1 for a point at or beyond the last node; using the last cell
            // keeps ix + 1 within the nodes. With nodes 0, 10, 30, x = 30 gives cell 2 and u = 1,
            // and x = 15 gives cell 2 and u = 0.25.
            const std::int32_t ix = mflag == 1 ? mesh.nx : left;
            INTERV(mesh.nodes_y.data(), &y_nodes, &y, &left, &mflag);
            const std::int32_t jy = mflag == 1 ? mesh.ny : left;
            const double u = (x - mesh.nodes_x(ix)) / mesh.widths_x(ix);
            const double w = (y - mesh.nodes_y(jy)) / mesh.widths_y(jy);
            const auto node = [&](std::int32_t i, std::int32_t j, std::int32_t c) { return mesh.trapezoidal_nodes(i, j, c); };
            double mapped[2];
            // Bilinear blend of the cell's four corners, for x (1) and y (2); z is not touched.
            // With u = 0.25 and w = 0.5 the weights are 0.375, 0.125, 0.375 and 0.125, which add
            // up to 1.
            for (std::int32_t c = 1; c <= 2; ++c)
                mapped[c - 1] = (1 - w) * ((1 - u) * node(ix, jy, c) + u * node(ix + 1, jy, c)) +
                                w * ((1 - u) * node(ix, jy + 1, c) + u * node(ix + 1, jy + 1, c));
            if (use_double) {
                double_vertices[3 * v] = mapped[0];
                double_vertices[3 * v + 1] = mapped[1];
            } else {
                single_vertices[3 * v] = static_cast<float>(mapped[0]);
                single_vertices[3 * v + 1] = static_cast<float>(mapped[1]);
            }
        }
    });
}

void clear_isosurface_constructor() {
    // Without this test, constructor() could register the component merely to clear it.
    if (!state().constructor_ready) return;
    if (graphics::IsosurfaceConstructor* component = constructor()) component->Clear();
    view3d::view_isosurface().isosurface_value = view3d::kNoIsosurfaceValue;
}

} // namespace Module_isosurface
