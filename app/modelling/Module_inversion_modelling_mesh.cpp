/*
 * Turns axis texts into a mesh definition and the definition into cell widths, nodes and centres.
 * prefill_mesh_definition and copy_grid_limits can seed the definition from an existing mesh or a
 * grid, read_mesh_axis replaces one axis from its texts, and determine_modelling_mesh checks the
 * record again before it sizes the arrays. Entries 0 to 2 of the record are x, y and z; entry 3
 * holds the non-uniform cells under the core: their count, their multiplier and the depth they
 * reach. Faults come back as a message and false, and nothing is displayed here.
 */
#include "app/modelling/Module_inversion_modelling_mesh.h"

#include <cmath>
#include <limits>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "base/BasicNumbers.h"

namespace Module_inversion_modelling {

namespace {

constexpr const char* kAxisNames[3] = {"X", "Y", "Z"};
constexpr double kLargestCount = 2147483647.0;
constexpr int kPaddingCells = 4;
// Listed from the outside in; kPaddingShift must stay the sum of these widths, or the core no
// longer starts at the definition's minimum.
constexpr double kPaddingWidths[kPaddingCells] = {8.0, 4.0, 2.0, 1.0};
constexpr double kPaddingShift = 15.0;  // 8 + 4 + 2 + 1 cell widths

bool numeric(const std::string& text) { return base::IsNumeric(text); }

// A cell count from a span: rounded, halves to even; false beyond 32 bits.
bool count_of(double span, double cell, std::int32_t& count) {
    const double cells = std::nearbyint(span / cell);
    // Tested before the cast, since converting an infinite or too large real to a 32-bit integer
    // is undefined. A tiny cell size can give either.
    if (!std::isfinite(cells) || std::fabs(cells) > kLargestCount) return false;
    count = static_cast<std::int32_t>(cells);
    return true;
}

} // namespace

// The first non-uniform cell is dz high and each next one m times higher, so k cells reach dz (m^k
// - 1) / (m - 1). With dz 10, m 2 and k 3 that is 10 + 20 + 40 = 70 below the core.
double nonuniform_bottom(const MeshDefinitionRecord& d) {
    const std::int32_t k = d.num_cells[3];
    const double m = d.cell_size[3];
    const double dz = d.cell_size[2];
    if (k < 1) return d.min_val[2];
    // The closed form would divide zero by zero at m = 1.
    if (m == 1.0) return d.min_val[2] - k * dz;
    return d.min_val[2] - dz * (std::pow(m, k) - 1.0) / (m - 1.0);
}

// Multiplied as reals because the product of three counts can pass 32 bits; the two z counts are
// added in double for the same reason.
float mesh_cell_total(const MeshDefinitionRecord& d) {
    return static_cast<float>(d.num_cells[0]) * static_cast<float>(d.num_cells[1]) *
           static_cast<float>(static_cast<double>(d.num_cells[2]) + d.num_cells[3]);
}

bool read_mesh_axis(MeshDefinitionRecord& d, int axis, const MeshAxisTexts& t, bool silent, std::string& message) {
    const std::string name = kAxisNames[axis];
    const auto a = static_cast<std::size_t>(axis);
    message.clear();
    if (!numeric(t.min_val)) {
        message = "The minimum " + name + " value is not valid";
        return false;
    }
    if (!numeric(t.max_val)) {
        message = "The maximum " + name + " value is not valid";
        return false;
    }
    const double minimum = base::Val(t.min_val);
    const double maximum = base::Val(t.max_val);
    // Written as a negated comparison so that a NaN is refused too.
    if (!(minimum < maximum)) {
        message = "The minimum " + name + " value must be less than the maximum value";
        return false;
    }
    if (!numeric(t.cell_size)) {
        message = "The " + name + " cell size is not valid";
        return false;
    }
    const double cell = base::Val(t.cell_size);
    if (!(cell > 0.0)) {
        message = "The " + name + " cell size must be positive";
        return false;
    }
    std::int32_t count = 0;
    if (!count_of(maximum - minimum, cell, count)) {
        // More cells than a count can hold: the cell size is refused.
        message = "The " + name + " cell size is not valid";
        return false;
    }
    // Nothing is stored until the limits and cell size have passed, so a fault above leaves the
    // axis as it was. For z these values must be in place before nonuniform_bottom reads them
    // below.
    d.min_val[a] = minimum;
    d.max_val[a] = maximum;
    d.cell_size[a] = cell;
    // The count can be 0 here, as for a span of 10 with a cell of 30; determine_modelling_mesh
    // refuses it later.
    d.num_cells[a] = count;
    if (axis != 2) return true;

    if (!base::Trim(t.nonuniform_count).empty()) {
        if (!numeric(t.nonuniform_count)) {
            message = "The number of non-uniform z cells is not valid";
            return false;
        }
        const double k = base::Val(t.nonuniform_count);
        if (k < 0.0) {
            message = "The number of non-uniform z cells cannot be negative";
            return false;
        }
        if (std::nearbyint(k) > kLargestCount) {
            message = "The number of non-uniform z cells is not valid";
            return false;
        }
        double m = 0.0;
        if (!silent) {
            if (!numeric(t.multiplier)) {
                message = "The non-uniform z cell multiplier is not valid";
                return false;
            }
            m = base::Val(t.multiplier);
            if (m < 1.0) {
                message = "The non-uniform z cell multiplier cannot be less than 1";
                return false;
            }
        } else {
            m = base::Val(t.multiplier);
        }
        // nonuniform_bottom reads the record itself, so the new pair is stored for the trial and
        // the old one put back if it fails. A multiplier of 10 with 400 cells overflows a double,
        // for example.
        const std::int32_t previous_count = d.num_cells[3];
        const double previous_multiplier = d.cell_size[3];
        d.num_cells[3] = static_cast<std::int32_t>(std::nearbyint(k));
        d.cell_size[3] = m;
        if (!std::isfinite(nonuniform_bottom(d))) {
            // m^k beyond the range of a real: the pair is refused.
            d.num_cells[3] = previous_count;
            d.cell_size[3] = previous_multiplier;
            message = "The non-uniform z cell multiplier is not valid";
            return false;
        }
    } else {
        d.num_cells[3] = 0;
        if (d.cell_size[3] < 1.0) d.cell_size[3] = 1.0;
    }
    // Without non-uniform cells this equals the core's own minimum.
    d.min_val[3] = nonuniform_bottom(d);
    return true;
}

bool determine_modelling_mesh(const MeshDefinitionRecord& d, Module_UBC_model_defs::UBCMeshDefinition& mesh,
                              std::string& message) {
    if (!(d.num_cells[0] > 0 && d.num_cells[1] > 0 && d.num_cells[2] > 0)) {
        message = "The mesh cell counts are not valid";
        return false;
    }
    // Also bounds the sum of the z counts taken below: x and y hold at least one cell each, so
    // that sum cannot overflow.
    if (mesh_cell_total(d) > static_cast<float>(kMaxMeshCells) || d.num_cells[3] < 0) {
        message = "The model file is too large";
        return false;
    }
    if (!(d.cell_size[0] > 0 && d.cell_size[1] > 0 && d.cell_size[2] > 0)) {
        message = "The mesh cell sizes are not valid";
        return false;
    }
    const char* limits[3] = {"The x mesh limits are not valid", "The y mesh limits are not valid",
                             "The z mesh limits are not valid"};
    for (std::size_t a = 0; a < 3; ++a) {
        // The span must exceed one cell: limits 0 and 100 with a cell of 100 are refused.
        if (!(d.max_val[a] - d.cell_size[a] > d.min_val[a])) {
            message = limits[a];
            return false;
        }
    }
    const bool padded = d.add_padding_cells == 1;
    const double dx = d.cell_size[0], dy = d.cell_size[1], dz = d.cell_size[2];
    // The 32-bit cast can move a large coordinate: 6123456.7 becomes 6123456.5.
    float x0 = static_cast<float>(d.min_val[0]);
    float y0 = static_cast<float>(d.min_val[1]);
    const float z0 = static_cast<float>(d.max_val[2]);
    std::int32_t nx = d.num_cells[0], ny = d.num_cells[1], nz = d.num_cells[2] + d.num_cells[3];
    const bool z_padding = padded && d.num_cells[3] == 0;
    if (padded) {
        // With a minimum of 1000 and a cell of 50 the origin moves to 250.
        x0 = static_cast<float>(x0 - kPaddingShift * dx);
        y0 = static_cast<float>(y0 - kPaddingShift * dy);
        nx += 2 * kPaddingCells;
        ny += 2 * kPaddingCells;
        if (z_padding) nz += kPaddingCells;
    }

    // All checks lie above this point, which is what keeps the mesh unchanged on a refusal.
    mesh.nx = nx;
    mesh.ny = ny;
    mesh.nz = nz;
    mesh.widths_x.redim({{1, nx}});
    mesh.widths_y.redim({{1, ny}});
    mesh.widths_z.redim({{1, nz}});
    mesh.nodes_x.redim({{1, nx + 1}});
    mesh.nodes_y.redim({{1, ny + 1}});
    mesh.nodes_z.redim({{1, nz + 1}});
    mesh.centres_x.redim({{1, nx}});
    mesh.centres_y.redim({{1, ny}});
    mesh.centres_z.redim({{1, nz}});
    // Every cell first gets the core width; the steps below overwrite the non-uniform and padding
    // cells.
    for (std::int32_t i = 1; i <= nx; ++i) mesh.widths_x(i) = dx;
    for (std::int32_t j = 1; j <= ny; ++j) mesh.widths_y(j) = dy;
    for (std::int32_t k = 1; k <= nz; ++k) mesh.widths_z(k) = dz;
    const double m = d.cell_size[3];
    // Starts at the second non-uniform cell, since the first keeps dz; this matches
    // nonuniform_bottom.
    if (m > 1.0 && d.num_cells[3] > 0)
        for (std::int32_t k = d.num_cells[2] + 2; k <= nz; ++k) mesh.widths_z(k) = mesh.widths_z(k - 1) * m;
    if (padded) {
        for (int p = 1; p <= kPaddingCells; ++p) {
            const double w = kPaddingWidths[p - 1];
            mesh.widths_x(p) = w * dx;
            // Mirrors the low end, so the widest cell is outermost on both sides.
            mesh.widths_x(nx + 1 - p) = w * dx;
            mesh.widths_y(p) = w * dy;
            mesh.widths_y(ny + 1 - p) = w * dy;
            if (z_padding) mesh.widths_z(nz + 1 - p) = w * dz;
        }
    }
    mesh.nodes_x(1) = x0;
    mesh.nodes_y(1) = y0;
    mesh.nodes_z(1) = z0;
    // Nodes add up from the origin, so the far edge follows from count and width, not from the
    // stated maximum: 0 to 94 with a cell of 10 gives 9 cells ending at 90.
    for (std::int32_t i = 1; i <= nx; ++i) {
        mesh.nodes_x(i + 1) = mesh.nodes_x(i) + mesh.widths_x(i);
        mesh.centres_x(i) = (mesh.nodes_x(i) + mesh.nodes_x(i + 1)) / 2.0;
    }
    for (std::int32_t j = 1; j <= ny; ++j) {
        mesh.nodes_y(j + 1) = mesh.nodes_y(j) + mesh.widths_y(j);
        mesh.centres_y(j) = (mesh.nodes_y(j) + mesh.nodes_y(j + 1)) / 2.0;
    }
    for (std::int32_t k = 1; k <= nz; ++k) {
        // Subtracts because k runs downwards from the top.
        mesh.nodes_z(k + 1) = mesh.nodes_z(k) - mesh.widths_z(k);
        mesh.centres_z(k) = (mesh.nodes_z(k) + mesh.nodes_z(k + 1)) / 2.0;
    }
    mesh.x0 = mesh.nodes_x(1);
    mesh.y0 = mesh.nodes_y(1);
    mesh.z0 = mesh.nodes_z(1);
    message.clear();
    return true;
}

void prefill_mesh_definition(const Module_UBC_model_defs::UBCMeshDefinition& mesh, MeshDefinitionRecord& d) {
    using Module_UBC_model_defs::kPadXHigh;
    using Module_UBC_model_defs::kPadXLow;
    using Module_UBC_model_defs::kPadYHigh;
    using Module_UBC_model_defs::kPadYLow;
    using Module_UBC_model_defs::kPadZBottom;
    using Module_UBC_model_defs::kPadZTop;
    const auto& pad = mesh.clip_cells;
    if (mesh.nx > 0 && mesh.nodes_x.dimensioned()) {
        // Skips the padding cells at each end: with 28 cells and 4 padding cells on both sides,
        // the limits are nodes 5 and 25. The first core cell's width stands for the whole axis,
        // and the cell counts of the definition are not updated.
        d.min_val[0] = mesh.nodes_x(pad[kPadXLow] + 1);
        d.max_val[0] = mesh.nodes_x(mesh.nx + 1 - pad[kPadXHigh]);
        d.cell_size[0] = mesh.widths_x(pad[kPadXLow] + 1);
    }
    if (mesh.ny > 0 && mesh.nodes_y.dimensioned()) {
        d.min_val[1] = mesh.nodes_y(pad[kPadYLow] + 1);
        d.max_val[1] = mesh.nodes_y(mesh.ny + 1 - pad[kPadYHigh]);
        d.cell_size[1] = mesh.widths_y(pad[kPadYLow] + 1);
    }
    if (mesh.nz > 0 && mesh.nodes_z.dimensioned()) {
        // The first z node is the top, so the top padding sets the maximum and the bottom padding
        // the minimum.
        d.max_val[2] = mesh.nodes_z(pad[kPadZTop] + 1);
        d.min_val[2] = mesh.nodes_z(mesh.nz + 1 - pad[kPadZBottom]);
        d.cell_size[2] = mesh.widths_z(pad[kPadZTop] + 1);
    }
}

bool grid_limits_usable(const ModellingNode& node, int g) {
    const auto i = static_cast<std::size_t>(g);
    return !node.grid_file[i].empty() && node.grid_xmin[i] < node.grid_xmax[i] && node.grid_dx[i] > 0 &&
           node.grid_ymin[i] < node.grid_ymax[i] && node.grid_dy[i] > 0;
}

void copy_grid_limits(const ModellingNode& node, int g, MeshDefinitionRecord& d) {
    const auto i = static_cast<std::size_t>(g);
    // The same limits test as grid_limits_usable, but without asking for a file name.
    if (!(node.grid_xmin[i] < node.grid_xmax[i] && node.grid_dx[i] > 0 && node.grid_ymin[i] < node.grid_ymax[i] &&
          node.grid_dy[i] > 0))
        return;
    d.min_val[0] = node.grid_xmin[i];
    d.max_val[0] = node.grid_xmax[i];
    d.cell_size[0] = node.grid_dx[i];
    d.min_val[1] = node.grid_ymin[i];
    d.max_val[1] = node.grid_ymax[i];
    d.cell_size[1] = node.grid_dy[i];
    d.cell_size[2] = node.grid_dx[i];
    for (std::size_t a = 0; a < 2; ++a) {
        std::int32_t count = 0;
        // A count that does not fit 32 bits leaves the previous one in place. The z limits and z
        // count are not touched.
        if (d.cell_size[a] > 0 && d.max_val[a] > d.min_val[a] && count_of(d.max_val[a] - d.min_val[a], d.cell_size[a], count))
            d.num_cells[a] = count;
    }
}

} // namespace Module_inversion_modelling
