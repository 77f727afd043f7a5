// The current block model: the mesh record's arrays, node computation with the
// padding rule, and the reset before a new mesh is read.
#include "app/blockmodel/Module_UBC_model_defs.h"

#include <string>

#include "app/blockmodel/Module_UBC_model_defs_limits.h"
#include "base/BasicNumbers.h"
#include "platform/UiServices.h"

namespace Module_UBC_model_defs {

namespace {

// An outer cell is padding when it is more than this many times as wide as its
// inner neighbour.
constexpr double kPaddingRatio = 1.2;
// At most this many padding cells are counted at either end.
constexpr std::int32_t kMostPaddingCells = 4;
// Axes of this many cells or fewer have no padding.
constexpr std::int32_t kLeastCellsForPadding = 6;

void redim_axis(BasicArray<double>& widths, BasicArray<double>& nodes, BasicArray<double>& centres,
                std::int32_t n) {
    if (n < 1) {
        widths.erase();
        centres.erase();
        nodes.redim({{1, 1}});
        return;
    }
    widths.redim({{1, n}});
    nodes.redim({{1, n + 1}});
    centres.redim({{1, n}});
}

// Nodes of one axis from its origin; false (after the message) at a width that is
// not positive, the axis count then 0.
bool axis_nodes(char letter, double origin, double direction, const BasicArray<double>& widths,
                BasicArray<double>& nodes, std::int32_t& n) {
    if (n < 1) return true;
    nodes(1) = origin;
    for (std::int32_t i = 2; i <= n + 1; ++i) {
        const double w = widths(i - 1);
        nodes(i) = nodes(i - 1) + direction * w;
        if (!(w > 0.0)) {
            platform::ui().message_box(std::string("Bad ") + letter + " cell " + base::Format(i - 1, "0") + " " +
                                           base::Format(w, "0.00"),
                                       platform::vbOKOnly, "");
            n = 0;
            return false;
        }
    }
    return true;
}

void axis_centres(const BasicArray<double>& nodes, BasicArray<double>& centres, std::int32_t n) {
    for (std::int32_t i = 1; i <= n; ++i) centres(i) = (nodes(i + 1) + nodes(i)) / 2.0;
}

// The padding counts at both ends of a plan axis.
void plan_padding(const BasicArray<double>& w, std::int32_t n, std::int32_t& low, std::int32_t& high) {
    low = 0;
    high = 0;
    if (n <= kLeastCellsForPadding) return;
    while (low < kMostPaddingCells && w(low + 1) / kPaddingRatio > w(low + 2)) ++low;
    while (high < kMostPaddingCells && w(n - high) / kPaddingRatio > w(n - high - 1)) ++high;
    if (low + high >= n - 2) {
        low = 0;
        high = 0;
    } else if (low == 3) {
        low = 4;
        ++high;
    }
    if (low == 1) low = 0;
    if (high == 1) high = 0;
}

double least_core_width(const BasicArray<double>& w, std::int32_t first, std::int32_t last) {
    if (first < 1 || first > last) return 0.0;
    double least = w(first);
    for (std::int32_t i = first; i <= last; ++i)
        if (w(i) < least && w(i) > 0.0) least = w(i);
    return least;
}

} // namespace

void allocate_mesh_arrays(UBCMeshDefinition& mesh) {
    redim_axis(mesh.widths_x, mesh.nodes_x, mesh.centres_x, mesh.nx);
    redim_axis(mesh.widths_y, mesh.nodes_y, mesh.centres_y, mesh.ny);
    redim_axis(mesh.widths_z, mesh.nodes_z, mesh.centres_z, mesh.nz);
}

void compute_mesh_nodes(UBCMeshDefinition& mesh) {
    if (!axis_nodes('x', mesh.x0, 1.0, mesh.widths_x, mesh.nodes_x, mesh.nx)) return;
    if (!axis_nodes('y', mesh.y0, 1.0, mesh.widths_y, mesh.nodes_y, mesh.ny)) return;
    if (!axis_nodes('z', mesh.z0, -1.0, mesh.widths_z, mesh.nodes_z, mesh.nz)) return;
    axis_centres(mesh.nodes_x, mesh.centres_x, mesh.nx);
    axis_centres(mesh.nodes_y, mesh.centres_y, mesh.ny);
    axis_centres(mesh.nodes_z, mesh.centres_z, mesh.nz);

    auto& pad = mesh.clip_cells;
    plan_padding(mesh.widths_x, mesh.nx, pad[kPadXLow], pad[kPadXHigh]);
    plan_padding(mesh.widths_y, mesh.ny, pad[kPadYLow], pad[kPadYHigh]);

    const bool padded_format = mesh.format_code == kPlainMesh || mesh.format_code == kDrapedMesh;
    std::int32_t& top = pad[kPadZTop];
    std::int32_t& bottom = pad[kPadZBottom];
    top = padded_format ? 0 : mesh.air_cells;
    bottom = 0;
    const std::int32_t nz = mesh.nz;
    if (padded_format && nz > kLeastCellsForPadding) {
        const BasicArray<double>& dz = mesh.widths_z;
        while (bottom < kMostPaddingCells && dz(nz - bottom) / kPaddingRatio > dz(nz - bottom - 1)) ++bottom;
        if (top + bottom >= nz - 2) {
            top = 0;
            bottom = 0;
        } else if (bottom == 3) {
            top = 0;
            bottom = 4;
        }
        if (bottom == 1) bottom = 0;
    }

    mesh.min_core_dx = least_core_width(mesh.widths_x, pad[kPadXLow] + 1, mesh.nx - pad[kPadXHigh]);
    mesh.min_core_dy = least_core_width(mesh.widths_y, pad[kPadYLow] + 1, mesh.ny - pad[kPadYHigh]);
    mesh.min_core_dz = least_core_width(mesh.widths_z, top + 1, nz - bottom);
}

void reset_block_model() {
    State& s = state();
    UBCMeshDefinition& mesh = s.UBCMesh;
    s.mesh_loaded = 0;
    mesh.has_topography = false;
    mesh.trapezoidal = 0;
    mesh.trapezoidal_nodes.erase();
    mesh.format_code = kPlainMesh;
    mesh.air_cells = 0;
    mesh.sea_cells = 0;
    mesh.earth_cells = 0;
    mesh.topography_min = 0.0f;
    mesh.topography_max = 0.0f;
    mesh.drape_top = 0.0f;
    mesh.drape_base = 0.0f;
    reset_model_value_limits();
}

} // namespace Module_UBC_model_defs
