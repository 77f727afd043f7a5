#pragma once
// Model and bounds file creation of a modelling node: the cells of the node's
// mesh take values from its layers, its bodies and the rock-type table, and are
// written as a UBC model file (one value per cell) or bounds file (a lower and an
// upper value per cell), with a copy of the mesh beside it.
//
// The stages, over one CellModel:
//   column surface  the ground of every cell column: the topography grid sampled
//                   at the column centres plus the topography offset; columns the
//                   grid leaves blank are filled linearly on a Delaunay
//                   triangulation of the others (the missing corners first take
//                   the samples' mean); without topography the top of the mesh
//   layer stack     each column from the top: cells above the ground are air
//                   (-1e32), the cells below take the layers by their thicknesses,
//                   and each change of layer is softened over the cells whose
//                   thickness reaches the upper layer's edge softness (at most a
//                   third of the span); the layer numbers then become the layers'
//                   rock types
//   bodies          the node's interpretation bodies carved into the cells
//   writer          the model or bounds file of the chosen property
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/modelling/Module_inversion_modelling.h"

namespace items {
class ProgressBar;
}

namespace Module_inversion_modelling {

// The grid a node window shows and samples (the window's grid viewer): a grid file
// is set, loaded, and sampled at points.
class ModelGridSampler {
public:
    virtual ~ModelGridSampler() = default;
    // Sets the grid file (clearing the grid held) and reads its header; gridfile()
    // then gives the name, or "" when the header could not be read.
    virtual void set_gridfile(const std::string& path) = 0;
    virtual std::string gridfile() const = 0;
    // Loads the grid set by set_gridfile; 0 when loaded.
    virtual std::int32_t LoadGrid(bool reload) = 0;
    // Values at the points 1..n of x and y (entries 0..n-1 here); -1e32 outside
    // the grid or on blanks. ierr -1 when no grid is loaded (z untouched), else the
    // numeric library's status.
    virtual void GetGridValues(std::int32_t n, const float* x, const float* y, float* z, std::int32_t& ierr) = 0;
};

// The integer and real header of grid file PATH as GRDRDH reads them (entries
// 1..17 and 1..22); GRDRDH's status, 0 when read.
struct GridFileHeader {
    std::array<std::int32_t, 18> ih{};
    std::array<double, 23> rh{};
};
std::int32_t read_grid_file_header(const std::string& path, GridFileHeader& header);

// The sampler over the numeric library: the header by GRDRDH, a working copy of the
// whole grid, values by GRDVALD from the working copy.
class NumericGridSampler final : public ModelGridSampler {
public:
    NumericGridSampler() = default;
    ~NumericGridSampler() override;
    NumericGridSampler(const NumericGridSampler&) = delete;
    NumericGridSampler& operator=(const NumericGridSampler&) = delete;
    void set_gridfile(const std::string& path) override;
    std::string gridfile() const override { return gridfile_; }
    std::int32_t LoadGrid(bool reload) override;
    void GetGridValues(std::int32_t n, const float* x, const float* y, float* z, std::int32_t& ierr) override;

private:
    void drop_work_file();
    std::string gridfile_;
    std::string work_file_;
    bool loaded_ = false;
    std::array<std::int32_t, 18> int_header_{};  // the working copy's header, entries 1..17
    std::array<double, 23> real_header_{};       // entries 1..22
};

// Loads grid g of the current node into the sampler: status -1 unless the grid
// file reads back as set, else LoadGrid's result.
void load_grid_onto_form(ModelGridSampler& sampler, int grid, std::int32_t& status);

// ---- the stages ------------------------------------------------------------------------

// The ground of every cell column into mesh.topography (i 1..nx, j 1..ny). With
// use_topo and a topography grid named, the grid is sampled; false with `message`
// when that grid cannot be loaded or gives no value at any column. Without the
// grid every column is the top of the mesh.
bool column_surface(const ModellingNode& node, Module_UBC_model_defs::UBCMeshDefinition& mesh, bool use_topo,
                    ModelGridSampler& sampler, std::string& message);

// Which samples fill_blank_columns triangulates: those the blank columns need
// (the same values; every sample when the centres are not strictly increasing),
// or all of them (the plain form, kept for comparison).
enum class BlankFill { kNearBlanks, kAllSamples };

// Fills `surface` (nx x ny, i fastest; centres_x[1..nx], centres_y[1..ny]) where it is at or below -1e30 by linear
// interpolation on the Delaunay triangulation of the valid columns, the missing
// corner columns first taking the mean of the valid ones. Columns the
// triangulation cannot serve (all samples on one line) take the mean. False
// when no column is valid.
bool fill_blank_columns(std::int32_t nx, std::int32_t ny, const double* centres_x, const double* centres_y,
                        float* surface, BlankFill method = BlankFill::kNearBlanks);

// The layer stack and blending of every column into the cell model (created and
// filled with 0 here), the layers' numbers then mapped to their rock types.
// `column_done(i)` runs after each x column (progress and events).
void stack_layers(const ModellingNode& node, const Module_UBC_model_defs::UBCMeshDefinition& mesh,
                  CellModelRecord& cells, const std::function<void(std::int32_t)>& column_done);

// Blends the layer changes of one column: cells[k], blend_rock[k], blend_fraction[k]
// for k 1..nz (entry 0 unused), z_nodes 1..nz+1, softness per layer 0..32.
void blend_column(std::int32_t nz, const float* cells, const double* z_nodes, const float* softness,
                  float* blend_rock, float* blend_fraction);

// ---- the command ------------------------------------------------------------------------

// What the window's "Model/Bounds file" frame gives the command.
struct ModelFileCommand {
    std::int32_t index = 0;              // 0 "Create Model File", 1 "Create Bounds File"
    std::int32_t property_index = -1;    // list index of "Property to use"; -1 none
    bool use_topo = true;                // "Use specified topo"
    std::int32_t overlap_action = 0;     // list index of "Action to take when bodies overlap"
    std::int32_t overlap_priority = 0;   // list index of "Priority when bodies overlap"
};

// A file extension, writer property code, air value, divisor and save-dialog filter
// of a property (1 "Susceptability" .. 5 "Chargeability").
struct ModelProperty {
    const char* extension;
    std::int32_t property_code;
    float air_value;
    float property_factor;
    const char* filter;
};
const ModelProperty& model_property_row(std::int32_t model_property);

// The whole command on the current node: checks, mesh read, the save dialog, the
// mesh copy, the stages and the writer; messages through platform::ui(). The
// run's status: 0 when the files were written.
std::int32_t create_model_file(const ModelFileCommand& command, ModelGridSampler& sampler,
                               items::ProgressBar* progress_bar, const std::function<void()>& yield);

} // namespace Module_inversion_modelling
