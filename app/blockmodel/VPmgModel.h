#pragma once
// The VPmg model file of an outside inversion program for potential-field and EM
// data, and the one model of it the VPmg window holds for the whole run.
//
// Header (no blank or comment line between its lines):
//   1  "#MOD_3D#" / "#VPEM3D#" (3-D) or "#MOD_2D#" (2-D); any other first line is
//      the title of a 2-D file
//   2  title
//   3  xmin xmax ymin ymax
//   4  dx dy
//   5  N (layers; negative: then H and H pairs "layer index, cell size" of
//      heterogeneous layers)
//   6  |N| layer lines: value min max [Q dec inc for magnetic data] [description] [! comment]
//   7  zsurf backden [ehsfix]
//   8  ibackg [minel [iMask [distmask]]]
// Records, column by column of the plan grid (blank lines skipped):
//   layer records   x y z0 [n] d1 f1 ... d(n-1) f(n-1), continued over lines
//                   (n only in 3-D files; flag f: vary flag and, in its two
//                   decimals, the unit index: 1.03 is vary flag 1 of unit 3)
//   "BASEMENT" line, then basement records x y depth value
//   "HETEROGN" line, then heterogeneous records x y m (u top bottom c)*m (value flag)*
// Reading stops at a line beginning "EAST" (or "DC_SHIFT" outside the
// heterogeneous records). Fields are separated by blanks, TABs or commas.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace items {
class ProgressBar;
}

namespace vpmg {

inline constexpr int kMostLayers = 256;
// The most surface entries ((nx+1) x (ny+1) x (surfaces+1)) and heterogeneous
// cells a model may hold: the memory budget of the model's tables.
inline constexpr double kMostSurfaceEntries = 64.0e6;
inline constexpr double kMostHeteroCells = 16.0e6;

// Data types of the window's list, by position.
inline constexpr std::int32_t kMagnetic = 0, kGravity = 1, kGravityGradient = 2, kMagneticGradient = 3, kTem = 4;

template <class T>
using LayerArray = std::array<T, kMostLayers + 1>;  // 1..256, 0 unused

struct VPmgHeteroUnit {
    std::int32_t layer_number = 0;
    float start_depth = 0.0f;
    float end_depth = 0.0f;
    float cell_thickness = 0.0f;
    std::int32_t cell_count = 0;
    std::vector<float> cell_values;          // 1..cell_count (element 0 unused)
    std::vector<std::int32_t> cell_flags;    // 1..cell_count
    std::int32_t coincident_surfaces = 0;
    std::int32_t start_surface = 0;
    float effective_top = 0.0f;
    float effective_thickness = 0.0f;
};

struct VPmgModel {
    // ---- header ----
    std::int32_t gn_inversion_method = -1;  // chosen data type 0..4; -1 none yet
    std::string chtitle;
    std::int32_t gn_3d_layers = 0;
    double gxmin = 0, gxmax = 0, gdx = 0;
    std::int32_t gnx = 0;
    double gymin = 0, gymax = 0, gdy = 0;
    std::int32_t gny = 0;
    std::int32_t gnlayer = 0;
    LayerArray<float> lparameter{}, ldensmin{}, ldensmax{};
    LayerArray<std::string> ldescription{};
    LayerArray<float> lremq{}, lremdec{}, lreminc{};
    LayerArray<std::int32_t> gn_inversion_layer_colour{};
    float gn_layer_parameter_min = 1000000.0f, gn_layer_parameter_max = -1000000.0f;
    std::int32_t gnHetero = 0;
    LayerArray<std::int32_t> glayHetero{}, glayHeteroInd{};
    LayerArray<float> glayHeteroCell{};
    float zsurf = 0, backden = 0;
    std::int32_t ibackg = 0, minel = 0, iMask = 0;
    float distmask = 0;
    std::int32_t ehsfix = 0;

    // ---- records ----
    std::int32_t model_layer_numdat = 0;
    std::int32_t model_basement_numdat = 0;
    std::int32_t model_hetero_numdat = 0;
    std::int32_t surfaces = 0;  // L: the surface dimension runs 0..L
    std::vector<float> model_layer_depth;            // (col 0..nx, row 0..ny, surface 0..L), surface outermost
    std::vector<std::int32_t> model_layer_flags;     // same shape
    std::vector<std::int32_t> model_layer_index;     // same shape
    std::string model_basement_title;
    std::vector<float> model_basement_value;         // (col 0..nx, row 0..ny)
    std::vector<std::array<std::int32_t, 2>> model_layer_hetero_nLayer;  // per column: records, units
    std::vector<std::vector<VPmgHeteroUnit>> model_hetero_units;          // per column, units 1.. at [0..]
    double model_layer_depth_min = 1e32, model_layer_depth_max = -1e32;
    std::int32_t model_nx = 0, model_ny = 0;  // the grid the record tables were made for

    // ---- conversion ----
    float ubc_cell_size = 0;
    double ubc_top_elevation = 0, ubc_bottom_elevation = 0;
    std::int32_t section_samples = 0, section_levels = 0;
    std::vector<float> section_values;  // (sample 0..n, level 0..m)

    // ---- the window's state that lives for the run ----
    std::string vpmg_model_file;
    bool vpmg_model_loaded = false;
    std::array<std::string, 5> property_words{};

    // Table positions.
    std::size_t column(std::int32_t col, std::int32_t row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(model_nx + 1) + static_cast<std::size_t>(col);
    }
    std::size_t columns() const {
        return static_cast<std::size_t>(model_nx + 1) * static_cast<std::size_t>(model_ny + 1);
    }
    // Surface by surface: each surface is one plane of the grid's columns, so that
    // more surfaces are added at the end without moving the ones before.
    std::size_t surface_at(std::int32_t col, std::int32_t row, std::int32_t k) const {
        return static_cast<std::size_t>(k) * columns() + column(col, row);
    }
    float& depth(std::int32_t col, std::int32_t row, std::int32_t k) { return model_layer_depth.at(surface_at(col, row, k)); }
    float depth(std::int32_t col, std::int32_t row, std::int32_t k) const { return model_layer_depth.at(surface_at(col, row, k)); }
    std::int32_t& flag(std::int32_t col, std::int32_t row, std::int32_t k) { return model_layer_flags.at(surface_at(col, row, k)); }
    std::int32_t flag(std::int32_t col, std::int32_t row, std::int32_t k) const { return model_layer_flags.at(surface_at(col, row, k)); }
    std::int32_t& index(std::int32_t col, std::int32_t row, std::int32_t k) { return model_layer_index.at(surface_at(col, row, k)); }
    std::int32_t index(std::int32_t col, std::int32_t row, std::int32_t k) const { return model_layer_index.at(surface_at(col, row, k)); }
    float& section(std::int32_t k, std::int32_t i) {
        return section_values.at(static_cast<std::size_t>(i) * static_cast<std::size_t>(section_samples + 1) +
                                 static_cast<std::size_t>(k));
    }
};

// The model the VPmg window holds; it outlives the window.
VPmgModel& vpmg_model();

// The property word of a data type for messages ("susceptibility", "density",
// "density", "susceptibility", "conductivity").
std::string property_word(std::int32_t method);
void set_inversion_method_defnitions(VPmgModel& model);

// Sets the extents, cell sizes and counts to 0 and the layer parameter range to
// (1000000, -1000000).
void init_vpmg_model_data(VPmgModel& model);

// Reads the file: the header, then (when the header was read) the records. ierr
// 0, or -1 after the reader's messages.
void read_vpmg_model(VPmgModel& model, const std::string& fname, std::int32_t& ierr);
// The parts, on a file's text: the header from its start; the records from
// `position` on. Exposed for tests.
void read_vpmg_model_text(VPmgModel& model, const std::string& text, std::int32_t& ierr);

// Writes the model as a VPmg file after the overwrite question; "The model has
// been written" on success, the writer's message on failure (an existing file is
// then untouched).
void save_vpmg_as_vpmg_model(const VPmgModel& model, const std::string& fname);

// The column of a plan position: icol, irow -1 outside the grid; gridvalue takes
// the last layer's value for a column with a layer record.
void locate_sample_in_vpmg_model(const VPmgModel& model, double xpos, double ypos, std::int32_t& icol,
                                 std::int32_t& irow, float& gridvalue);
// The model's value at an elevation in a column, with the layer, heterogeneous
// unit and cell that give it; -1e32 above the top surface.
void sample_vpmg_model(const VPmgModel& model, double zpos, std::int32_t icol, std::int32_t irow,
                       std::int32_t& indLayer, std::int32_t& ind3DUnit, std::int32_t& ind3DCell, float& parvalue);
// Values on a vertical section into section_values.
void generate_vpmg_section(VPmgModel& model, double xs, double ys, std::int32_t n, std::int32_t m, double s,
                           double a, double b, double ze, double t);
// Writes the model as a UBC mesh (fname with the extension "msh") and model
// file, the two replaced together. ierr 0, or -1 (also when the user declines
// the overwrite question).
void save_vpmg_as_ubc_model(VPmgModel& model, const std::string& fname, std::int32_t& ierr);

} // namespace vpmg
