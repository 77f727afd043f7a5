#pragma once
// Module_inversion_modelling: the modelling nodes. A modelling node is an item of
// the model tree (Type 2001 + kind: 2001 a UBC node, kind 0; 2002 a VPmg node,
// kind 1) that gathers one inversion project: a mesh file, a topography, a magnetic
// and a gravity grid, a stack of up to 32 layers with rock types, the
// interpretation bodies below it in the tree and its survey lines. The item holds
// only its tree entry; the project lives in a ModellingNode record of the table
// modelling_nodes, which the item finds through its ModellingNodeIndex.
//
// The module's data (one State, reached through state()):
//   modelling_nodes         slots 0 .. upper, slot 0 never handed out
//   modelling_node_count    slots handed out so far (never reset)
//   current_modelling_node  the slot the node editor and its parts work on
//   modelling_mesh          the working mesh of the node editor and the model
//                           creation (a second UBC mesh record, not the current
//                           block model's)
//   MeshDefinition          the mesh-creation dialog's record
//   CellModel               the cells of the last model or bounds file creation
//   FacetBodyResults        the results of the last facet-body analysis
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/foundation/BasicArray.h"
#include "app/scene/Module_UBC_model_defs_state.h"
#include "app/scene/ThreeD_Graphic_Item.h"

class VBTreeView;

namespace platform {
class Component;
}

namespace Module_inversion_modelling {

// Item types of modelling nodes: kFirstNodeType + kind.
inline constexpr std::int16_t kFirstNodeType = 2001;
inline constexpr std::int16_t kUbcNodeType = 2001;   // kind 0
inline constexpr std::int16_t kVpmgNodeType = 2002;  // kind 1
bool is_modelling_node_type(std::int16_t type);

// The grids of a node: entry 0 the topography, 1 the magnetic, 2 the gravity grid.
inline constexpr int kTopographyGrid = 0;
inline constexpr int kMagneticGrid = 1;
inline constexpr int kGravityGrid = 2;
inline constexpr int kGridCount = 3;

// Layers are numbered 1 .. kMaxLayers (entry 0 of the per-layer arrays is unused).
inline constexpr std::int32_t kMaxLayers = 32;
// Bodies gathered for a node: body_item has room for this many from the start and
// grows beyond it.
inline constexpr std::int32_t kBodyRoom = 32;

// The table's start: slots 0 .. kStartSlots, and the steps it grows by (also the
// step of a node's survey-list table).
inline constexpr std::int32_t kStartSlots = 16;
inline constexpr std::int32_t kTableGrowth = 16;

// No value (station values, samples, air cells); a value is valid above kValidAbove.
inline constexpr double kNoValue = -1e32;
inline constexpr double kValidAbove = -1e30;

// Survey codes: item_kind.
inline constexpr std::int32_t kLineList = 0;
inline constexpr std::int32_t kPointDataLine = 1;
inline constexpr std::int32_t kIpLine = 2;
inline constexpr std::int32_t kEmLine = 3;
// Survey codes: data_type.
inline constexpr std::int32_t kMagneticData = 101;
inline constexpr std::int32_t kGravityData = 102;
inline constexpr std::int32_t kMagneticAndGravityData = 103;
inline constexpr std::int32_t kDipoleDipole = 201;
inline constexpr std::int32_t kPoleDipole = 202;
inline constexpr std::int32_t kDipolePole = 203;
inline constexpr std::int32_t kPolePole = 204;
inline constexpr std::int32_t kGradientArray = 205;
inline constexpr std::int32_t kRipArray = 206;

// One entry of a node's survey-line tree: a line list (item_kind 0) or a survey
// line with its stations. The six station tables are dimensioned (0 .. num_rows,
// 0 .. num_stations[, 0 .. num_values]) with the values at indices from 1, the row
// index varying fastest; undimensioned while the three counts are 0.
struct SurveyLineList {
    std::int32_t tree_order = -1;   // order of placing in the survey-line tree; -1 not placed
    std::int32_t parent_item = 0;   // index of the parent record; 0 directly under the root
    std::string folder;             // "Survey lines" and the ancestors' names, joined by backslashes
    std::int16_t ticked = 0;        // Basic Boolean: the entry's check box
    std::string name;
    std::string parent_name;        // empty directly under the root
    std::int32_t item_kind = kLineList;
    std::int32_t data_type = 0;     // 0 for a line list
    double start_x = 0.0;
    double start_y = 0.0;
    double azimuth = 0.0;           // degrees clockwise from north
    double line_length = 0.0;
    double station_spacing = 0.0;   // or dipole length
    double line_spacing = 0.0;      // or block spacing
    std::int32_t max_n_level = 0;
    std::int32_t offset_array = 0;
    std::array<double, 12> tx_electrodes{};  // x, y, z of A, B, C, D
    std::int32_t num_rows = 0;
    std::int32_t num_stations = 0;
    std::int32_t num_values = 0;
    BasicArray<double> station_x;     // (row, station)
    BasicArray<double> station_y;
    BasicArray<double> station_z;     // sensor elevation; kNoValue until sampled
    BasicArray<double> station_topo;  // topography elevation; kNoValue until sampled
    BasicArray<double> data_values;   // (row, station, value); kNoValue until sampled
    BasicArray<double> data_values2;  // a second set of the same shape; kNoValue until set

    // Dimensions the six tables for the given counts, the station tables and both
    // value tables filled with kNoValue. Counts are not checked here.
    void dimension_tables(std::int32_t rows, std::int32_t stations, std::int32_t values);
    // Releases the tables and sets the three counts to 0.
    void clear_tables();
};

// One modelling node. Per grid arrays: 0 topography, 1 magnetic, 2 gravity. Per
// layer arrays: 0 .. kMaxLayers, layers at 1 .. layer_count.
struct ModellingNode {
    using PerGridDouble = std::array<double, kGridCount>;
    using PerGridFloat = std::array<float, kGridCount>;
    using PerGridInt = std::array<std::int32_t, kGridCount>;
    template <class T>
    using PerLayer = std::array<T, kMaxLayers + 1>;

    std::int32_t in_use = 0;   // in use when 1 or more
    std::int32_t kind = 0;     // 0 UBC (item type 2001), 1 VPmg (2002)
    std::string mesh_file;
    std::array<std::string, kGridCount> grid_file;
    PerGridDouble grid_xmin{};
    PerGridDouble grid_xmax{};
    PerGridDouble grid_ymin{};
    PerGridDouble grid_ymax{};
    PerGridInt grid_nx{};
    PerGridInt grid_ny{};
    PerGridDouble grid_dx{};
    PerGridDouble grid_dy{};
    PerGridFloat grid_zmin{};
    PerGridFloat grid_zmax{};
    PerGridFloat grid_dummy{};
    PerGridFloat sensor_height{};   // for the topography grid: the topography offset
    PerGridFloat regional_field{};
    // 0, 1 regional densities; 2 background value of the model; 3, 4 minimum and
    // maximum data value for unconstrained cells.
    std::array<float, 5> regional_background{};
    std::int32_t layer_count = 0;
    std::int32_t layers_under_topo = 0;
    PerLayer<std::string> layer_name;
    PerLayer<std::string> layer_note;
    PerLayer<std::int32_t> layer_active{};   // 1 active, 0 inactive
    PerLayer<float> layer_thickness{};
    PerLayer<float> layer_edge_softness{};
    PerLayer<std::string> layer_rock_name;
    PerLayer<std::int32_t> layer_rock_index{};  // 1-based rock-type position; 0 "None"; -1 unknown
    std::int32_t body_count = 0;
    // Item indices of the gathered interpretation bodies at 1 .. body_count (entry 0
    // unused); room for kBodyRoom, grown when more are gathered.
    std::vector<std::int32_t> body_item = std::vector<std::int32_t>(kBodyRoom + 1, 0);
    std::int32_t survey_list_count = 0;
    std::int32_t survey_list_capacity = 0;   // upper index survey_lists was last dimensioned to
    std::int16_t survey_lines_checked = -1;  // Basic Boolean: the root "Survey lines" check box
    // Entries 1 .. survey_list_count; entry 0 stands for the root "Survey lines".
    std::vector<SurveyLineList> survey_lists = std::vector<SurveyLineList>(1);

    // Appends an item to body_item (growing it when full); the new body_count.
    std::int32_t add_body(std::int32_t item_index);
};

// The mesh-creation dialog's record. Entries 0, 1, 2 are the x, y and z axes.
struct MeshDefinitionRecord {
    // x, y: minimum coordinate; z: bottom of the uniform core; [3]: bottom of the
    // core and the non-uniform cells together.
    std::array<double, 4> min_val{};
    // x, y: maximum coordinate; z: top of the mesh.
    std::array<double, 4> max_val{};
    // Cell widths; [2] cell height of the core; [3] multiplier of the non-uniform
    // cells (1 when not set).
    std::array<double, 4> cell_size{0.0, 0.0, 0.0, 1.0};
    // Cell counts; [2] uniform z cells; [3] non-uniform z cells below the core.
    std::array<std::int32_t, 4> num_cells{};
    std::int32_t add_padding_cells = 0;  // 1 when padding cells are added
};

// The cells of one model or bounds file creation, cells (i 1..nx, j 1..ny, k
// 1..nz), k 1 the top cells.
//   model_cells        -1e32 air, 0 no rock, else a rock-type number
//   model_cell_extras  (0..2, i, j, k): 0 body_number, 1 blend_rock, 2 blend_fraction
struct CellModelRecord {
    BasicArray<float> model_cells;
    BasicArray<float> model_cell_extras;
};
inline constexpr std::int32_t kBodyNumber = 0;
inline constexpr std::int32_t kBlendRock = 1;
inline constexpr std::int32_t kBlendFraction = 2;

// The results of the last facet-body analysis; the per-body arrays hold NumBodies
// + 1 elements, body b (0-based) at element b.
struct FacetBodyResultsRecord {
    // The facet-body processor; made at its first use and kept by the program's
    // component registry, which owns it.
    platform::Component* processor = nullptr;
    std::int32_t NumBodies = 0;
    std::vector<std::int32_t> Closed;
    std::vector<std::int32_t> NumVerts;
    std::vector<std::int32_t> NumFacets;
    std::vector<double> Area;
    std::vector<double> Volume;       // negative when the faces face inwards
    std::int32_t EdgeListStatus = 0;
    std::int32_t SourceItem = 0;      // 0: a node's children were analysed, or nothing
};

struct State {
    std::vector<ModellingNode> modelling_nodes;  // slots 0 .. upper
    std::int32_t modelling_node_count = 0;
    std::int32_t current_modelling_node = 0;
    Module_UBC_model_defs::UBCMeshDefinition modelling_mesh;
    MeshDefinitionRecord MeshDefinition;
    CellModelRecord CellModel;
    FacetBodyResultsRecord FacetBodyResults;

    // The table as start-up makes it.
    State();
};

State& state();
// Everything back to the start (tests).
void reset_state();

// The node table as the program starts with it: slots 0 to kStartSlots, every
// layer of slots 1 to kStartSlots active, no slot handed out. Start-up calls it.
void init_modelling_node_table();

// The slot being edited (state().current_modelling_node); throws
// std::out_of_range ("Subscript out of range") when it is not a slot of the table.
ModellingNode& current_node();
// The node at `slot`; throws std::out_of_range outside the table.
ModellingNode& node_at(std::int32_t slot);

// Hands out a slot (the first free one from 1, else a new one at the end, the
// table growing by kTableGrowth), marks it in use and stores its number in the
// item's ModellingNodeIndex. Nothing else of the slot is cleared. The slot.
std::int32_t allocate_modelling_node(ThreeD_Graphic_Item& item);
// The same for the item at `item_index` of the main item list (throws
// std::out_of_range outside it).
std::int32_t allocate_modelling_node(std::int32_t item_index);

// Releases every slot for a new model's node files: in_use 0, no survey lists,
// the root "Survey lines" checked.
void release_modelling_nodes();

// The rock type of each layer 1 .. layer_count worked out again from its name: 0
// for "None", the 1-based position of the first rock type of exactly that name,
// -1 when the table does not hold it. An empty rock-type table changes nothing.
void update_layer_rock_indexes(ModellingNode& node);

// Gathers the node's bodies afresh: every interpretation feature (item types 1200
// and 1201) in use below the node's tree entry, at any depth, whose entry and
// ancestors are all checked, in item order. Nothing when the node has no children
// in the tree. The body count.
std::int32_t gather_modelling_node_bodies(const VBTreeView& tree, const ThreeD_Graphic_Item_List& items,
                                          std::int32_t node_item, ModellingNode& node);

} // namespace Module_inversion_modelling
