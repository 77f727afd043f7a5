/*
 * Resets a coordinate-system record and translates EPSG codes into the record's own codes and
 * MapInfo's numbers. Operation methods are translated by switches, datums and ellipsoids by a
 * search through constant tables, where the caller picks the value returned for an unknown code.
 * That value is -1 for the record's codes and 0 for MapInfo's numbers, so callers must test for
 * the right one. The shared registry is read only when a datum row is resolved to its ellipsoid,
 * and that path ends in the same ellipsoid table.
 */
#include "gridview/coordsys/load_coordinate_file.h"

#include <algorithm>
#include <iterator>

#include "gridview/coordsys/Module_projections_coordsys.h"

namespace load_coordinate_file {

namespace {

struct CodePair {
    int32_t from;
    int32_t to;
};

// EPSG datum code to MapInfo datum number, sorted by EPSG code. Voirol 1874
// (6304) is MapInfo's 148; 139 is North Sahara 1959.
constexpr CodePair kEpsgDatumToMapInfo[] = {
    {1031, 1021}, {1100, 48}, {1147, 78}, {1178, 115}, {5209, 112}, {6019, 33},
    {6030, 104}, {6036, 32}, {6121, 153}, {6123, 1016}, {6124, 1011}, {6131, 40},
    {6132, 172}, {6135, 77}, {6139, 83}, {6148, 150}, {6149, 158}, {6155, 123},
    {6156, 146}, {6158, 61}, {6167, 117}, {6169, 118}, {6175, 145}, {6182, 75},
    {6183, 95}, {6184, 89}, {6185, 94}, {6199, 76}, {6200, 1014}, {6201, 1},
    {6202, 12}, {6203, 13}, {6204, 3}, {6205, 2}, {6208, 88}, {6209, 5},
    {6210, 6}, {6212, 167}, {6213, 168}, {6214, 154}, {6215, 110}, {6218, 16},
    {6219, 121}, {6221, 17}, {6222, 19}, {6223, 21}, {6224, 23}, {6225, 24},
    {6228, 171}, {6230, 28}, {6231, 108}, {6236, 39}, {6237, 1004}, {6238, 133},
    {6239, 130}, {6240, 132}, {6244, 45}, {6245, 47}, {6248, 82}, {6250, 136},
    {6251, 49}, {6253, 50}, {6254, 36}, {6255, 127}, {6256, 52}, {6257, 173},
    {6260, 174}, {6261, 55}, {6262, 54}, {6263, 57}, {6266, 138}, {6267, 62},
    {6268, 73}, {6269, 74}, {6270, 58}, {6272, 31}, {6274, 114}, {6277, 79},
    {6282, 142}, {6283, 116}, {6284, 1001}, {6287, 85}, {6289, 109}, {6291, 92},
    {6292, 90}, {6293, 91}, {6297, 147}, {6298, 96}, {6300, 42}, {6301, 97},
    {6304, 148}, {6307, 149}, {6309, 105}, {6311, 106}, {6312, 128}, {6313, 1019},
    {6315, 169}, {6316, 170}, {6317, 156}, {6322, 103}, {6558, 37}, {6601, 119},
    {6604, 137}, {6610, 1017}, {6612, 152}, {6614, 84}, {6615, 143}, {6616, 53},
    {6620, 141}, {6626, 86}, {6668, 29}, {6672, 22}, {6675, 34}, {6685, 30},
    {6698, 46}, {6707, 9}, {6708, 4}, {6709, 8}, {6710, 10}, {6711, 11},
    {6712, 7}, {6713, 120}, {6714, 14}, {6715, 18}, {6717, 20}, {6719, 27},
    {6722, 26}, {6725, 44}, {6727, 56}, {6728, 80}, {6729, 81}, {6731, 99},
    {6732, 100}, {6734, 98}, {6735, 135}, {6736, 124}, {6738, 38}, {6740, 1012},
    {6746, 1000}, {6754, 155}, {6760, 102}, {6803, 113}, {6805, 1020}, {6806, 87},
    {6807, 1002}, {6813, 25},
};
// Adding or losing a row stops the build until this count is changed too. It checks the number of
// rows only, not the codes in them.
static_assert(std::size(kEpsgDatumToMapInfo) == 146);

// EPSG ellipsoid code to the record's ellipsoid code. Everest 1830 (1937
// Adjustment), EPSG 7015, is code 7 (code 21 is the 1967 adjustment, 7016).
constexpr CodePair kEpsgEllipsoidToCode[] = {
    {7001, 6},  {7003, 1},  {7004, 5},  {7008, 3},  {7012, 4},  {7015, 7},  {7018, 22}, {7019, 12}, {7022, 2},
    {7024, 15}, {7025, 18}, {7030, 20}, {7036, 10}, {7043, 19}, {7049, 11}, {7050, 16}, {7053, 14}, {7059, 23},
};

// Scans from the front, so the result does not depend on the tables being sorted, and the first
// row would win if a code stood twice. Datum 6304 gives 148, while 6326 is in no row and gives
// `missing`.
int32_t look_up(const CodePair* begin, const CodePair* end, int32_t code, int32_t missing) {
    const CodePair* it = std::find_if(begin, end, [code](const CodePair& p) { return p.from == code; });
    return it == end ? missing : it->to;
}

} // namespace

// Works in place on a record that may have been used before, so a field added to the reset must be
// assigned here or its former value survives.
void clear_QOR_projection(CoordinateSystemRecord& c) {
    c.status = -1;
    c.name.clear();
    c.erm_name.clear();
    c.projection = 0;
    c.ellipsoid = 1;
    c.hemisphere = 2;
    c.units = 1;
    c.units_used = 0;
    c.longitude_origin = {0.0, 0};
    c.latitude_origin = {0.0, 0};
    c.standard_parallel_1 = {0.0, 0};
    c.standard_parallel_2 = {0.0, 0};
    c.azimuth = {0.0, 0};
    c.scale_factor = {0.9996, -1};
    c.false_easting = {500000.0, -1};
    c.false_northing = {10000000.0, -1};
    c.range = {6.0, 0};
    c.zone_number = 0;
    c.zone_width = 6.0;
    c.epsg_code = 0;
    c.projection_record[1] = 0.0;
}

// Several methods can share one type, as 9802 and 9803 both give 3, so a type cannot be turned
// back into its method. Unknown methods give -1 and not 0, because 0 is the projection value of a
// cleared record.
int32_t epsg_method_to_projection_type(int32_t method_code) {
    switch (method_code) {
    case 9807: case 9808: case 9824: return 2;
    case 1051: case 9802: case 9803: case 9826: return 3;
    case 9822: return 4;
    case 1119: return 5;
    case 1024: return 6;
    default: return -1;
    }
}

// Covers a different set of methods from epsg_method_to_projection_type, so support in one says
// nothing about the other: 9802 gives 3 there and 0 here, 9805 gives -1 there and 10 here.
int32_t epsg_method_to_mapinfo_projection(int32_t method_code) {
    switch (method_code) {
    case 9804: case 9805: return 10;
    case 9806: return 30;
    case 9807: return 8;
    case 9811: return 18;
    case 9812: return 7;
    case 9814: return 25;
    case 9817: return 3;
    case 9818: return 27;
    case 9819: return 32;
    case 9820: return 29;
    case 9822: return 9;
    case 9823: return 33;
    case 9832: return 28;
    case 9834: return 2;
    default: return 0;
    }
}

int32_t epsg_datum_to_mapinfo_datum(int32_t datum_code) {
    // No row maps to 0, so 0 cannot be mistaken for a MapInfo datum number.
    return look_up(std::begin(kEpsgDatumToMapInfo), std::end(kEpsgDatumToMapInfo), datum_code, 0);
}

int32_t epsg_ellipsoid_to_ellipsoid_code(int32_t ellipsoid_code) {
    // Zero and negative codes stand in no row, so this only spares the search; the answer would be
    // -1 either way.
    if (ellipsoid_code <= 0) return -1;
    return look_up(std::begin(kEpsgEllipsoidToCode), std::end(kEpsgEllipsoidToCode), ellipsoid_code, -1);
}

int32_t epsg_datum_ellipsoid(int32_t datum_index) {
    if (datum_index <= 0) return -1;
    const EPSGDefinitions& d = Module_projections::coordsys_state().registry.epsg_definitions;
    // Rows count from 1, so a list of three datums needs a vector of four entries. Both limits are
    // tested because the count and the vector's size are separate values: with a count of 3 but
    // only three entries, row 3 is refused instead of read past the end.
    if (datum_index > d.datum_count || datum_index >= static_cast<int32_t>(d.datums.size())) return -1;
    return epsg_ellipsoid_to_ellipsoid_code(d.datums[datum_index].ellipsoid_code);
}

int32_t epsg_datum_pair_count() { return static_cast<int32_t>(std::size(kEpsgDatumToMapInfo)); }

// The index is not checked, so the caller must keep it from 0 to epsg_datum_pair_count() - 1.
// Index 0 gives datum 1031 and number 1021.
void epsg_datum_pair(int32_t i, int32_t& datum_code, int32_t& mapinfo_number) {
    datum_code = kEpsgDatumToMapInfo[i].from;
    mapinfo_number = kEpsgDatumToMapInfo[i].to;
}

} // namespace load_coordinate_file
