#pragma once
// Bodies on the block-model mesh: the closed shell over a plan rectangle of the
// current mesh's nodes, the extended model definition file of layer values and
// bodies, and the colour of a value.
//
// Extended model definition file (".lst", free-format fields separated by commas
// or line ends, texts optionally in double quotes):
//   N, two texts (not used), N layer values (one per earth-cell layer, top down),
//   M, then per body: name, kind (0 box on the mesh nodes, 1 ellipsoid, other a
//   cylindrical object), value, angle A, angle B, centre x y z, sizes dx dy dz.
#include <cstdint>
#include <string>
#include <vector>

namespace Module_UBC_model_defs {

// The shell of the block of mesh nodes over a plan rectangle: a top and a bottom
// surface of quadrilaterals joined by four walls, every face facing outwards.
struct LayerShell {
    std::int32_t a = 0, b = 0;                 // nodes along x and y
    std::int32_t first_x = 0, last_x = 0, first_y = 0, last_y = 0;
    std::vector<std::int32_t> node_numbers;    // (i, j), i fastest: 1-based top vertex numbers
    std::int32_t vertex_count = 0;             // 2 a b: the top surface, then the bottom
    std::int32_t face_count = 0;
    std::vector<std::int32_t> faces;           // 4 per face, 0-based vertex numbers
    std::vector<float> vertices;               // x y z per vertex; x and y display coordinates, z 0

    std::int32_t node_number(std::int32_t i, std::int32_t j) const {
        return node_numbers[static_cast<std::size_t>((i - 1) + (j - 1) * a)];
    }
};

// The shell over x start..x end, y start..y end (model coordinates) of the current
// mesh, its nodes held to the core region. Counts 0 when the range is empty or
// reversed; a and b set but no vertices when either is below 2.
void build_layer_shell(double x_start, double x_end, double y_start, double y_end, LayerShell& shell);

// Gives the top vertices the elevation `top` and the bottom ones `bottom`, each
// raised by the topography at its node less the drape reference when the mesh
// has a topography, as display coordinates.
void set_shell_heights(LayerShell& shell, double top, double bottom);

struct BodyDefinition {
    std::string name;
    std::int32_t kind = 0;
    float value = 0.0f;
    float angle_a = 0.0f, angle_b = 0.0f;
    double x = 0, y = 0, z = 0;
    double dx = 0, dy = 0, dz = 0;
};

struct BodyFile {
    std::vector<double> layer_values;   // all N values as read
    std::vector<BodyDefinition> bodies;
};

// Reads the file's text; the bodies only when `with_bodies`. False with the
// reason in `error` for a file shorter than its counts or a field that is not a
// number where one is read.
bool read_body_file(const std::string& text, bool with_bodies, BodyFile& file, std::string& error);

// The colour position 0..4095 of a value over least..greatest (0 below, 4095
// above; 0 for an empty range).
std::int32_t body_colour_position(double value, double least, double greatest);

// Runs of equal consecutive values, from the top: first and last layer (1-based)
// and the value.
struct LayerRun {
    std::int32_t first = 0, last = 0;
    double value = 0;
};
std::vector<LayerRun> layer_runs(const std::vector<double>& values);

// The number of earth-cell layers of the current mesh.
std::int32_t earth_layer_count();

} // namespace Module_UBC_model_defs
