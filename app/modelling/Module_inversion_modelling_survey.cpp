/*
 * Lays out survey lines and their stations from a design, keeps them as items in a node's table,
 * and fills in ground elevations, sensor elevations and data values from the node's grids. The
 * counting helpers size an item's tables, lay_out_survey_line writes the coordinates, and
 * evaluate_dtm_and_data samples at those coordinates, so an item has to be laid out before it is
 * evaluated. Items, rows, stations and values count from 1, while the electrode array counts from
 * 0. The sampler holds one grid at a time, so a stage finishes with its grid before the next one
 * loads another.
 */
#include "app/modelling/Module_inversion_modelling_survey.h"

#include <cmath>

#include "app/modelling/Module_inversion_modelling_model.h"
#include "base/BasicNumbers.h"

namespace Module_inversion_modelling {

namespace {

// The threshold sits well above the -1e32 marker, so the test for a blank does not depend on an
// exact float match.
constexpr float kValidAboveF = -1e30f;
constexpr float kNoValueF = -1e32f;

// An empty name after set_gridfile means the header could not be read, so LoadGrid is not tried in
// that case.
bool loads(ModelGridSampler& sampler, const std::string& grid) {
    sampler.set_gridfile(grid);
    return !sampler.gridfile().empty() && sampler.LoadGrid(true) == 0;
}

// Samples the points; every value starts as no value.
void sample(ModelGridSampler& sampler, std::vector<float>& x, std::vector<float>& y, std::vector<float>& z) {
    // The vector is reused from row to row, so without this reset a call that leaves z untouched
    // would pass off the previous row's values as this row's. It also lets the callers ignore
    // ierr: a failed call that writes nothing reads as blanks.
    std::fill(z.begin(), z.end(), kNoValueF);
    std::int32_t ierr = 0;
    sampler.GetGridValues(static_cast<std::int32_t>(x.size()), x.data(), y.data(), z.data(), ierr);
}

} // namespace

std::string survey_key(std::int32_t item) { return "Item_" + base::CStr(item); }

std::int32_t survey_item_of_key(const std::string& key) {
    // The prefix "Item_" is 5 characters, so a key this short carries no number; "Item_12" gives
    // 12.
    if (key.size() <= 5) return 0;
    const double value = base::Val(key.substr(5));
    const double rounded = std::nearbyint(value);
    // Written as a negated comparison so that NaN is refused too; the cast below would be
    // undefined for it or for a value beyond the integer range.
    if (!(std::fabs(rounded) < 2147483647.0)) return 0;
    return static_cast<std::int32_t>(rounded);
}

// Returns the new item's number. The resize can move the entries, so a reference into survey_lists
// taken before the call must not be used after it.
std::int32_t append_survey_item(ModellingNode& node) {
    if (node.survey_list_capacity < node.survey_list_count + 1) node.survey_list_capacity = node.survey_list_count + kTableGrowth;
    // One entry more than the capacity, because entry 0 is not used for an item.
    if (node.survey_lists.size() < static_cast<std::size_t>(node.survey_list_capacity) + 1)
        node.survey_lists.resize(static_cast<std::size_t>(node.survey_list_capacity) + 1);
    ++node.survey_list_count;
    // The slot may lie in space kept from earlier use, so it is reset to a blank item.
    node.survey_lists[static_cast<std::size_t>(node.survey_list_count)] = SurveyLineList{};
    return node.survey_list_count;
}

// The path is built from the parent's own folder and its text: a parent "B" in folder "A" gives
// "A\B", and a parent without a folder gives just its text.
std::string child_folder(const ModellingNode& node, std::int32_t parent_item, const std::string& parent_text) {
    const std::string parent_folder =
        parent_item > 0 && static_cast<std::size_t>(parent_item) < node.survey_lists.size()
            ? node.survey_lists[static_cast<std::size_t>(parent_item)].folder
            : std::string();
    return parent_folder.empty() ? parent_text : parent_folder + "\\" + parent_text;
}

// The comparison ignores case and looks at one parent's children, so the same name may occur under
// different parents.
bool sibling_name_taken(const ModellingNode& node, std::int32_t parent_item, const std::string& name) {
    const std::string upper = base::UCase(name);
    for (std::int32_t i = 1; i <= node.survey_list_count && static_cast<std::size_t>(i) < node.survey_lists.size(); ++i) {
        const SurveyLineList& item = node.survey_lists[static_cast<std::size_t>(i)];
        if (item.parent_item == parent_item && base::UCase(item.name) == upper) return true;
    }
    return false;
}

// Counts both end stations and rounds to a whole number: length 110 at spacing 25 gives 5.4, so 5
// stations. The spacing must not be zero.
std::int32_t station_count(double length, double spacing) {
    return static_cast<std::int32_t>(std::nearbyint(length / spacing + 1.0));
}

std::int32_t design_rows(const SurveyDesign& d) {
    if (d.data_type == kGradientArray || d.data_type == kRipArray) return d.row_lines;
    if (d.offset_array) return 2 * d.row_lines + 1;
    return 1;
}

std::int32_t design_values(const SurveyDesign& d) {
    switch (d.data_type) {
    case kMagneticData:
    case kGravityData:
        return 1;
    case kMagneticAndGravityData:
        return 2;
    case kGradientArray:
        return 2;
    case kRipArray:
        return 4;
    default:
        return 2 * d.max_n_level;
    }
}

// Numbers advance by the line spacing from the start number: with spacing 100 and start 1000, j =
// 3 gives 1200.
std::string design_line_name(const SurveyDesign& d, std::int32_t j) {
    const char* prefix = (d.data_type == kGradientArray || d.data_type == kRipArray) ? "Block "
                         : d.offset_array                                       ? "Tx Line "
                                                                                : "Line ";
    return prefix + base::Format(d.line_spacing * (j - 1) + d.start_line_number, "0");
}

// Holds up to four electrodes as x, y, z triples; unused entries and the elevations stay 0, and
// evaluate_dtm_and_data fills the elevations in later.
std::array<double, 12> design_electrodes(const SurveyDesign& d) {
    std::array<double, 12> e{};
    if (d.data_type != kGradientArray && d.data_type != kRipArray) return e;
    const double n = station_count(d.length, d.spacing);
    // The length is taken back from the rounded station count, so the centre below is measured
    // from the real last station.
    const double length = (n - 1) * d.spacing;
    const double theta = d.azimuth * kDegreesToRadians;
    const double s = std::sin(theta), c = std::cos(theta);
    const double a = d.tx_line_offset, b = d.tx_station_offset, dl = d.tx_dipole_length;
    // Azimuth turns clockwise from +y, so (s, c) points along the line and (-c, s) to its left.
    // The centre lies b beyond the line's far end and a to the left.
    const double xc = d.start_x - a * c + (b + length) * s;
    const double yc = d.start_y + a * s + (b + length) * c;
    if (d.data_type == kGradientArray) {
        e = {xc - dl * s / 2, yc - dl * c / 2, 0, xc + dl * s / 2, yc + dl * c / 2, 0, 0, 0, 0, 0, 0, 0};
    } else {
        const double phi = d.tx_dipole_azimuth * kDegreesToRadians;
        const double p = dl * std::sin(phi) / 2, q = dl * std::cos(phi) / 2;
        // The second dipole is the first turned by a right angle about the same centre: at dipole
        // azimuth 0 the first runs along +y and the second along -x.
        e = {xc - p, yc - q, 0, xc + p, yc + q, 0, xc + q, yc - p, 0, xc - q, yc + p, 0};
    }
    return e;
}

void lay_out_survey_line(const SurveyDesign& d, std::int32_t j, SurveyLineList& item) {
    const std::int32_t n = station_count(d.length, d.spacing);
    const double length = (n - 1) * d.spacing;
    const double theta = d.azimuth * kDegreesToRadians;
    const double s = std::sin(theta), c = std::cos(theta);
    const double xj = d.start_x - (j - 1) * d.line_spacing * c;
    const double yj = d.start_y + (j - 1) * d.line_spacing * s;
    item.item_kind = d.item_kind;
    item.data_type = d.data_type;
    item.start_x = xj;
    item.start_y = yj;
    item.azimuth = d.azimuth;
    item.line_length = length;
    item.station_spacing = d.spacing;
    item.line_spacing = d.line_spacing;
    item.max_n_level = (d.data_type >= kDipoleDipole && d.data_type <= kPolePole) ? d.max_n_level : 0;
    item.offset_array = d.offset_array ? 1 : 0;
    item.tx_electrodes = design_electrodes(d);
    const std::int32_t rows = design_rows(d);
    // The tables must have their sizes before the loops below write station coordinates into them.
    item.dimension_tables(rows, n, design_values(d));
    for (std::int32_t r = 1; r <= rows; ++r) {
        double xr = xj, yr = yj;
        if (rows > 1) {
            const double shift = (d.row_lines + r - 1) * d.row_spacing;
            xr = xj - shift * c;
            yr = yj + shift * s;
        }
        for (std::int32_t k = 1; k <= n; ++k) {
            item.station_x(r, k) = xr + (k - 1) * d.spacing * s;
            item.station_y(r, k) = yr + (k - 1) * d.spacing * c;
        }
    }
}

// False means the item is missing or its tables do not fit its counts. A grid that is unnamed or
// fails to load just skips its stage, leaving the earlier values, and the result is still true.
bool evaluate_dtm_and_data(ModellingNode& node, std::int32_t index, ModelGridSampler& sampler) {
    if (index < 1 || index > node.survey_list_count || static_cast<std::size_t>(index) >= node.survey_lists.size())
        return false;
    SurveyLineList& line = node.survey_lists[static_cast<std::size_t>(index)];
    const std::int32_t rows = line.num_rows, n = line.num_stations;
    if (rows < 1 || n < 1 || !line.station_x.dimensioned() || !line.station_x.offset_of({rows, n})) return false;
    const bool block = line.data_type == kGradientArray || line.data_type == kRipArray;
    if (block && n < 2) return false;
    const bool has_values = line.num_values >= 1 && line.data_values.offset_of({rows, n, line.num_values}).has_value();

    std::vector<float> x(static_cast<std::size_t>(n)), y(x.size()), z(x.size());
    auto sample_row = [&](std::int32_t r) {
        for (std::int32_t s = 1; s <= n; ++s) {
            x[static_cast<std::size_t>(s - 1)] = static_cast<float>(line.station_x(r, s));
            y[static_cast<std::size_t>(s - 1)] = static_cast<float>(line.station_y(r, s));
        }
        sample(sampler, x, y, z);
    };

    // Topography: the ground and the sensor elevation at each station.
    if (!node.grid_file[kTopographyGrid].empty() && loads(sampler, node.grid_file[kTopographyGrid])) {
        if (block) {
            const int electrodes = line.data_type == kRipArray ? 4 : 2;
            for (int first = 0; first < electrodes; first += 2) {
                // Electrodes go in pairs, three entries each: first = 2 reads x from entries 6 and
                // 9, y from 7 and 10, and writes elevations to 8 and 11.
                std::vector<float> ex = {static_cast<float>(line.tx_electrodes[static_cast<std::size_t>(first * 3)]),
                                         static_cast<float>(line.tx_electrodes[static_cast<std::size_t>(first * 3 + 3)])};
                std::vector<float> ey = {static_cast<float>(line.tx_electrodes[static_cast<std::size_t>(first * 3 + 1)]),
                                         static_cast<float>(line.tx_electrodes[static_cast<std::size_t>(first * 3 + 4)])};
                std::vector<float> ez(2);
                sample(sampler, ex, ey, ez);
                for (int e = 0; e < 2; ++e)
                    if (ez[static_cast<std::size_t>(e)] > kValidAboveF)
                        line.tx_electrodes[static_cast<std::size_t>((first + e) * 3 + 2)] = ez[static_cast<std::size_t>(e)];
            }
        }
        // For the topography grid this table holds an offset added to the ground, not a sensor's
        // height.
        const float offset = node.sensor_height[kTopographyGrid];
        const float sensor = line.data_type == kMagneticData || line.data_type == kMagneticAndGravityData
                                 ? node.sensor_height[kMagneticGrid]
                             : line.data_type == kGravityData ? node.sensor_height[kGravityGrid]
                                                              : 0.0f;
        const bool point_data = line.data_type >= kMagneticData && line.data_type <= kMagneticAndGravityData;
        for (std::int32_t r = 1; r <= rows; ++r) {
            sample_row(r);
            for (std::int32_t s = 1; s <= n; ++s) {
                const float v = z[static_cast<std::size_t>(s - 1)];
                // A blank station keeps the elevations it already had; the negated test also skips
                // NaN.
                if (!(v > kValidAboveF)) continue;
                const double topo = static_cast<float>(v + offset);
                line.station_topo(r, s) = topo;
                // With grid value 250, offset 10 and sensor height 30, the ground is 260 and the
                // sensor 290; for the other data types both are 260.
                line.station_z(r, s) = point_data ? topo + static_cast<double>(sensor) : topo;
            }
        }
    }
    // Magnetic and gravity values, less their regional fields.
    const auto data_stage = [&](int grid, std::int32_t value_index) {
        // An item whose value table is missing or too small is skipped before its grid is loaded.
        if (!has_values || value_index > line.num_values) return;
        if (node.grid_file[static_cast<std::size_t>(grid)].empty() ||
            !loads(sampler, node.grid_file[static_cast<std::size_t>(grid)]))
            return;
        const float regional = node.regional_field[static_cast<std::size_t>(grid)];
        for (std::int32_t r = 1; r <= rows; ++r) {
            sample_row(r);
            for (std::int32_t s = 1; s <= n; ++s) {
                const float v = z[static_cast<std::size_t>(s - 1)];
                if (v > kValidAboveF) line.data_values(r, s, value_index) = static_cast<float>(v - regional);
            }
        }
    };
    if (line.data_type == kMagneticData || line.data_type == kMagneticAndGravityData) data_stage(kMagneticGrid, 1);
    if (line.data_type == kGravityData) data_stage(kGravityGrid, 1);
    // With both data types, magnetic goes to value 1 and gravity to value 2, matching the two
    // values design_values reserves.
    if (line.data_type == kMagneticAndGravityData) data_stage(kGravityGrid, 2);
    return true;
}

} // namespace Module_inversion_modelling
