/*
 * Builds a closed quadrilateral shell over a block of the current mesh's nodes, reads layer values
 * and bodies from free-format text, and turns values into colour positions and layer runs. A shell
 * takes two steps: build_layer_shell picks the nodes and writes x, y and the faces, then
 * set_shell_heights fills in z and can be repeated with other elevations. Both steps use the mesh
 * in state() and the scaling of world_display(), so a change of either calls for a new shell. The
 * colour and run functions depend on their arguments alone.
 */
#include "app/blockmodel/UBC_body_definitions.h"

#include <cmath>
#include <stdexcept>

#include "app/blockmodel/BlockModelText.h"
#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "quantrel.h"

namespace Module_UBC_model_defs {

namespace {

constexpr std::int32_t kLastColourPosition = 4095;
constexpr double kColourPositions = 4096.0;
constexpr float kNoTopography = -1e30f;

// The node index of a position: the last node at or below it (1 below the
// first, n + 1 at or beyond the last), held to first..last.
std::int32_t node_index(const BasicArray<double>& nodes, std::int32_t n, double position, std::int32_t first,
                        std::int32_t last) {
    const std::int32_t count = n + 1;
    std::int32_t left = 1, mflag = 0;
    INTERV(nodes.data(), &count, &position, &left, &mflag);
    // When the padding leaves no core, first is greater than last and the outer min wins: both
    // ends of a range then fall on last, the count comes to 1 and no shell is made.
    return std::min(std::max(left, first), last);
}

// A whole-number item: a number within the 32-bit range, rounded half to even.
std::int32_t whole_item(InputItems& items) {
    const double v = items.number();
    // The negated test also refuses a NaN, and it stands before CLng so that the rounded number
    // fits 32 bits.
    if (!(std::fabs(v) < 2147483647.5)) throw std::overflow_error("Overflow");
    return base::CLng(v);
}

} // namespace

void build_layer_shell(double x_start, double x_end, double y_start, double y_end, LayerShell& shell) {
    shell = LayerShell{};
    if (!(x_start < x_end) || !(y_start < y_end)) return;
    const UBCMeshDefinition& mesh = state().UBCMesh;
    if (mesh.nx < 1 || mesh.ny < 1) return;
    const auto& pad = mesh.clip_cells;
    // A mesh of nx cells has nx + 1 nodes. With nx = 10 and pads of 2 and 3 the core runs from
    // node 3 to node 8, which is 5 cells.
    const std::int32_t core_x0 = pad[kPadXLow] + 1, core_x1 = mesh.nx - pad[kPadXHigh] + 1;
    const std::int32_t core_y0 = pad[kPadYLow] + 1, core_y1 = mesh.ny - pad[kPadYHigh] + 1;
    shell.first_x = node_index(mesh.nodes_x, mesh.nx, x_start, core_x0, core_x1);
    shell.last_x = node_index(mesh.nodes_x, mesh.nx, x_end, core_x0, core_x1);
    shell.first_y = node_index(mesh.nodes_y, mesh.ny, y_start, core_y0, core_y1);
    shell.last_y = node_index(mesh.nodes_y, mesh.ny, y_end, core_y0, core_y1);
    const std::int32_t a = shell.last_x - shell.first_x + 1;
    const std::int32_t b = shell.last_y - shell.first_y + 1;
    shell.a = a;
    shell.b = b;
    // With vertex_count still 0, set_shell_heights leaves such a shell alone although a and b are
    // set.
    if (a < 2 || b < 2) return;

    shell.node_numbers.assign(static_cast<std::size_t>(a) * static_cast<std::size_t>(b), 0);
    std::int32_t k = 0;
    // The numbers run fastest along y while the table is stored fastest along x: with a = 3 and b
    // = 2, node (2, 1) has number 3 but lies at element 1.
    for (std::int32_t i = 1; i <= a; ++i)
        for (std::int32_t j = 1; j <= b; ++j) shell.node_numbers[static_cast<std::size_t>((i - 1) + (j - 1) * a)] = ++k;

    const view3d::WorldDisplay& world = view3d::world_display();
    const std::int32_t B = a * b;
    shell.vertices.assign(3 * 2 * static_cast<std::size_t>(B), 0.0f);
    for (std::int32_t i = 1; i <= a; ++i)
        for (std::int32_t j = 1; j <= b; ++j) {
            const std::int32_t mi = shell.first_x + i - 1, mj = shell.first_y + j - 1;
            double x = mesh.nodes_x(mi), y = mesh.nodes_y(mj);
            if (mesh.trapezoidal == 1) {
                x = mesh.trapezoidal_nodes(mi, mj, 1);
                y = mesh.trapezoidal_nodes(mi, mj, 2);
            }
            const auto v = static_cast<std::size_t>(shell.node_number(i, j) - 1);
            // Each node gives two vertices B apart, top and bottom, with the same x and y. Their z
            // stays 0 until set_shell_heights.
            for (std::size_t copy : {v, v + static_cast<std::size_t>(B)}) {
                shell.vertices[3 * copy] = static_cast<float>(view3d::display_coordinate(world, 0, x));
                shell.vertices[3 * copy + 1] = static_cast<float>(view3d::display_coordinate(world, 1, y));
            }
        }

    auto N = [&](std::int32_t i, std::int32_t j) { return shell.node_number(i, j); };
    auto face = [&](std::int32_t p, std::int32_t q, std::int32_t r, std::int32_t s) {
        shell.faces.insert(shell.faces.end(), {p - 1, q - 1, r - 1, s - 1});
    };
    // The corners go counter-clockwise seen from above, and those of the bottom faces below go the
    // other way, so both surfaces face outwards as long as the nodes ascend.
    for (std::int32_t i = 1; i <= a - 1; ++i)
        for (std::int32_t j = 1; j <= b - 1; ++j) face(N(i, j), N(i + 1, j), N(i + 1, j + 1), N(i, j + 1));
    for (std::int32_t i = 1; i <= a - 1; ++i)
        for (std::int32_t j = 1; j <= b - 1; ++j)
            face(N(i + 1, j) + B, N(i, j) + B, N(i, j + 1) + B, N(i + 1, j + 1) + B);
    // The walls go once round the rim, each face taking its lower edge forwards and its upper edge
    // back. For a = 3 and b = 2 they add 2 + 1 + 2 + 1 = 6 faces to the 2 top and 2 bottom ones.
    for (std::int32_t i = 1; i <= a - 1; ++i) face(N(i, 1) + B, N(i + 1, 1) + B, N(i + 1, 1), N(i, 1));
    for (std::int32_t j = 1; j <= b - 1; ++j) face(N(a, j) + B, N(a, j + 1) + B, N(a, j + 1), N(a, j));
    for (std::int32_t i = a; i >= 2; --i) face(N(i, b) + B, N(i - 1, b) + B, N(i - 1, b), N(i, b));
    for (std::int32_t j = b; j >= 2; --j) face(N(1, j) + B, N(1, j - 1) + B, N(1, j - 1), N(1, j));
    shell.vertex_count = 2 * B;
    shell.face_count = static_cast<std::int32_t>(shell.faces.size() / 4);
}

void set_shell_heights(LayerShell& shell, double top, double bottom) {
    const UBCMeshDefinition& mesh = state().UBCMesh;
    const view3d::WorldDisplay& world = view3d::world_display();
    const std::int32_t B = shell.a * shell.b;
    for (std::int32_t i = 1; i <= shell.a && shell.vertex_count > 0; ++i)
        for (std::int32_t j = 1; j <= shell.b; ++j) {
            double raise = 0.0;
            if (mesh.has_topography) {
                const float t = mesh.topography(shell.first_x + i - 1, shell.first_y + j - 1);
                // A node without a topography value keeps a raise of 0. With t = 320 and a
                // reference of 300, top and bottom both rise by 20, so the thickness is kept.
                if (t > kNoTopography) raise = static_cast<double>(t) - mesh.drape_reference;
            }
            const auto v = static_cast<std::size_t>(shell.node_number(i, j) - 1);
            shell.vertices[3 * v + 2] = static_cast<float>(view3d::display_coordinate(world, 2, top + raise));
            shell.vertices[3 * (v + static_cast<std::size_t>(B)) + 2] =
                static_cast<float>(view3d::display_coordinate(world, 2, bottom + raise));
        }
}

bool read_body_file(const std::string& text, bool with_bodies, BodyFile& file, std::string& error) {
    // After a failure the file holds whatever was read before it, so its content counts only when
    // the result is true.
    file = BodyFile{};
    try {
        InputItems items(text, base::InputFields::Quotes::to_closing_quote, "the file ends before its counts are read");
        const std::int32_t n = whole_item(items);
        items.text();
        items.text();
        for (std::int32_t k = 1; k <= n; ++k) file.layer_values.push_back(base::Val(items.text()));
        if (with_bodies) {
            const std::int32_t m = whole_item(items);
            for (std::int32_t k = 1; k <= m; ++k) {
                BodyDefinition body;
                body.name = items.text();
                body.kind = whole_item(items);
                body.value = static_cast<float>(items.number());
                body.angle_a = static_cast<float>(items.number());
                body.angle_b = static_cast<float>(items.number());
                body.x = items.number();
                body.y = items.number();
                body.z = items.number();
                body.dx = items.number();
                body.dy = items.number();
                body.dz = items.number();
                file.bodies.push_back(body);
            }
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

std::int32_t body_colour_position(double value, double least, double greatest) {
    if (value < least) return 0;
    if (value > greatest) return kLastColourPosition;
    // Past the two tests above, this guards the division when value, least and greatest are all
    // equal.
    if (!(greatest > least)) return 0;
    // Over 0..10 a value of 2.5 gives 2.5 * 4096 / 10 = 1024.
    const double c = std::nearbyint((value - least) * kColourPositions / (greatest - least));
    // The greatest value itself takes the last position, as values above it do.
    return static_cast<std::int32_t>(std::min(c, static_cast<double>(kLastColourPosition)));
}

std::vector<LayerRun> layer_runs(const std::vector<double>& values) {
    std::vector<LayerRun> runs;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const auto layer = static_cast<std::int32_t>(k + 1);
        // Values are compared exactly, and only with the run before: 1, 1, 2, 1 gives the runs
        // 1-2, 3-3 and 4-4.
        if (!runs.empty() && runs.back().value == values[k])
            runs.back().last = layer;
        else
            runs.push_back({layer, layer, values[k]});
    }
    return runs;
}

std::int32_t earth_layer_count() {
    const UBCMeshDefinition& mesh = state().UBCMesh;
    return std::max(0, mesh.nz - mesh.air_cells - mesh.sea_cells);
}

} // namespace Module_UBC_model_defs
