#pragma once
// The modelling-node folders beside a saved model. Each modelling-node item keeps a
// folder at the model's folder followed by the item's tree path; in it:
//
//   <Name>.def       the node definition file
//   Survey lines\<ancestors>\<line name>\<line name>.def and .dat
//                    per survey line (line lists live in the node file only)
//
// Every file is 8-bit text, CR LF line ends, one value a line unless said. Texts
// stand bare, or in double quotes when they hold a comma or begin with a quote (the
// reader takes a quoted text whole). A whole number is written with a blank before
// it when not negative and a blank after it; a real the same way in its general
// form (no zero before the point, exponent form "E+xx" for very large and small
// values), with as many digits as it needs to read back to the same 32-bit or
// 64-bit value. A Boolean is "True" or "False".
//
// Node definition file:
//   "Modelling node V1.0"; mesh_file; grid_file 0, 1, 2; layer_count and kind on
//   one line; per layer name, active, thickness, edge softness, rock name, note;
//   layers_under_topo; per grid sensor_height, regional_field,
//   regional_background; survey_list_count; per survey list ticked, name,
//   parent_name; regional_background 3 and 4.
//   An earlier form has no first line and ends after the grids' values.
// Survey-list definition file (17 lines): item_kind, data_type, start_x, start_y,
//   azimuth, line_length, station_spacing, line_spacing, max_n_level, offset_array,
//   the x y z of electrodes A, B, C, D (one electrode a line), num_rows,
//   num_stations, num_values.
// Survey-list data file: one line per station, rows outer: x and y "0.00" and z
//   and topography in the general form, each right-aligned in 12 characters, then
//   a blank and each data value, then a blank and each second data value.
//
// Node folders and files are kept inside the model's folder: a tree path or
// survey name that is empty, "." or ".." refuses the writing.
#include <cstdint>
#include <string>

#include "app/scene/ThreeD_Graphic_Item.h"

namespace Module_inversion_modelling {

inline constexpr const char* kNodeFileTitle = "Modelling node V1.0";
inline constexpr const char* kSurveyLinesFolder = "Survey lines";
inline constexpr const char* kWriteErrorPrefix = "An error occurred whole writing the modelling node: ";
inline constexpr const char* kReadErrorPrefix = "An error occurred whole reading the modelling node: ";

// Writes the folders of every modelling-node item of the main item list beside
// the current model file. The argument (a node slot from the callers) does not
// restrict what is written. The first failure stops the writing with the writing
// message; files are replaced whole or not at all.
void write_modelling_nodes(std::int32_t flag);

// Reads the node folders beside `model_path` for the modelling-node items of
// `items` (which the model reader has just filled: the main list, or the list of
// a model being appended). Reading into the main list first releases every slot;
// an append keeps the slots of the nodes already present. The first failure
// stops the reading with the reading message.
void read_modelling_nodes(const std::string& model_path, ThreeD_Graphic_Item_List& items);

// The node folder of an item beside a model folder ('/' separators, no trailing
// one); throws std::runtime_error when the item's tree path would leave the folder.
std::string node_folder(const std::string& model_folder, const ThreeD_Graphic_Item& item);

// The general number text of the node files: Str's layout, 7 digits for a float
// and 15 for a double when they read back to the same value, else as many as needed.
std::string node_real_text(float value);
std::string node_real_text(double value);

} // namespace Module_inversion_modelling
