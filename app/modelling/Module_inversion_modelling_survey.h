#pragma once
// The survey lines of a modelling node: the flat table of SurveyLineList items that
// forms the node's survey-line tree (line lists are folders, lines and IP blocks
// hang under a list or the root), the layout of designed lines and their stations,
// and the sampling of topography and data at the stations from the node's grids.
//
// Station layout of a design (azimuth theta clockwise from north, s = sin theta,
// c = cos theta, spacing D, n = length / D + 1 rounded, halves to even):
//   line j (1..J) starts at (E0 - (j-1) S c, N0 + (j-1) S s), S the line spacing
//   row r of a line with several rows starts (m + r - 1) R to the left of it:
//     (x_j - (m + r - 1) R c, y_j + (m + r - 1) R s), R the row spacing
//   station k of a row at (x_r + (k-1) D s, y_r + (k-1) D c)
// The transmitter centre of gradient and RIP blocks lies a across and L + b along
// the line from the start (b measured from the end of the laid-out line).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/modelling/Module_inversion_modelling.h"

namespace Module_inversion_modelling {

class ModelGridSampler;

inline constexpr const char* kSurveyRootKey = "Item_0";
inline constexpr const char* kSurveyRootText = "Survey lines";
// The degree factor of the layouts, as the designs have always used it.
inline constexpr double kDegreesToRadians = 0.017453292;

// The tree key of item i ("Item_" and i); the item number of a key (the text after
// its first five characters, rounded; 0 when it is no number).
std::string survey_key(std::int32_t item);
std::int32_t survey_item_of_key(const std::string& key);

// Appends an empty item (room grows by kTableGrowth); its index.
std::int32_t append_survey_item(ModellingNode& node);

// The folder of a new item under `parent_item` whose tree text is `parent_text`:
// the parent's folder, a backslash and the text, or the text alone when the parent
// (the root) has no folder.
std::string child_folder(const ModellingNode& node, std::int32_t parent_item, const std::string& parent_text);

// Whether an item under `parent_item` already has `name` (letter case ignored).
bool sibling_name_taken(const ModellingNode& node, std::int32_t parent_item, const std::string& name);

// A survey-line design, as the three dialogs give it.
struct SurveyDesign {
    std::int32_t item_kind = kPointDataLine;  // 1 point data, 2 IP
    std::int32_t data_type = kMagneticData;
    bool offset_array = false;
    double start_x = 0.0, start_y = 0.0, azimuth = 90.0;
    double start_line_number = 10000.0;
    double spacing = 0.0;        // station spacing or dipole length
    double length = 0.0;         // entered length
    double line_spacing = 0.0;   // or block spacing
    std::int32_t lines = 1;      // J
    std::int32_t max_n_level = 0;
    double row_spacing = 0.0;    // offset distance or Rx line spacing
    std::int32_t row_lines = 1;  // m
    double tx_line_offset = 0.0;     // a
    double tx_station_offset = 0.0;  // b
    double tx_dipole_length = 0.0;   // d
    double tx_dipole_azimuth = 90.0;
};

// Stations per line (n) and the laid-out length for a spacing and entered length.
std::int32_t station_count(double length, double spacing);
// Rows and values per station of a design's items.
std::int32_t design_rows(const SurveyDesign& design);
std::int32_t design_values(const SurveyDesign& design);
// The name of line j: "Block ", "Tx Line " or "Line " and the line number.
std::string design_line_name(const SurveyDesign& design, std::int32_t j);
// The transmitter electrodes of a gradient (A, B) or RIP (A, B, C, D) design.
std::array<double, 12> design_electrodes(const SurveyDesign& design);
// Fills item `item` as line j of the design: fields, tables and stations (names,
// tree fields and parent are the caller's).
void lay_out_survey_line(const SurveyDesign& design, std::int32_t j, SurveyLineList& item);

// Samples the node's grids at the stations of item `item`: topography (plus the
// offset) into station_topo, the sensor elevation into station_z, magnetic and
// gravity values less their regional fields into data_values, and the ground at
// the transmitter electrodes of gradient and RIP blocks. False, with nothing
// changed, for an item without stations, or a gradient or RIP block with fewer than
// two stations a row.
bool evaluate_dtm_and_data(ModellingNode& node, std::int32_t item, ModelGridSampler& sampler);

} // namespace Module_inversion_modelling
