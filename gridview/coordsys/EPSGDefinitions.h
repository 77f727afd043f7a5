#pragma once
// The grid viewer's copy of the EPSG registry: nine tables (rows 1..count used,
// row 0 empty and stored like the others) and the index of the projected CRSs
// by datum. Absent registry values are -99999 (Long), -1e32 (Double) and ""
// (Text). Texts are Windows-1252. Every field list below is also the record's
// layout in the cache file. Headless.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct EPSGLengthUnit {
    int32_t uom_code = 0;
    int32_t mapinfo_unit = 0;  // MapInfo unit number; -1 none
    std::string unit_name;
    std::string reserved_text_1, reserved_text_2;
    double factor = 0.0;  // metres per unit
    double factor_b = 0.0, factor_c = 0.0;
};

struct EPSGAngleUnit {
    int32_t uom_code = 0;
    std::string unit_name;
    std::string reserved_text;
    double factor = 0.0;  // radians per unit
    double factor_b = 0.0, factor_c = 0.0;
};

struct EPSGEllipsoid {
    int32_t ellipsoid_code = 0;
    std::string ellipsoid_name;
    double semi_major_axis = 0.0;  // metres
    double semi_minor_axis = 0.0;  // metres
    double inverse_flattening = 0.0;
    int32_t uom_code = 0;
    int32_t length_unit_index = 0;
};

struct EPSGPrimeMeridian {
    int32_t prime_meridian_code = 0;
    std::string prime_meridian_name;
    double greenwich_longitude = 0.0;  // in the registry's unit
};

struct EPSGDatum {
    int32_t datum_code = 0;
    std::string datum_name;
    std::string origin_description;
    int32_t ellipsoid_code = 0;
    int32_t ellipsoid_index = 0;
    int32_t prime_meridian_code = 0;
    int32_t prime_meridian_index = 0;
    int32_t datum_group = 0;  // group in the datum index; 0 none
    int32_t crs_count = 0;    // projected CRSs on the datum
};

struct EPSGTransformation {
    int32_t coord_op_code = 0;
    std::string coord_op_name;
    std::string remarks;
    int32_t method_code = 0;
    std::string method_name;
    int16_t reverse_op = 0;
    int32_t source_crs_code = 0;
    std::string source_crs_name;
    int32_t target_crs_code = 0;
    std::string target_crs_name;
    int32_t reserved_long_1 = 0, reserved_long_2 = 0;
    int16_t has_parameters = 0;
    // Metres, arc-seconds, parts per million once imported; -1e32 absent.
    double dx = 0, dy = 0, dz = 0, rx = 0, ry = 0, rz = 0, sc = 0;
    double ordinate_1 = 0, ordinate_2 = 0, ordinate_3 = 0;
};

struct EPSGExtent {
    int32_t extent_code = 0;
    std::string extent_name;
    std::string extent_description;
    double south_bound_lat = 0, north_bound_lat = 0, west_bound_lon = 0, east_bound_lon = 0;
    std::string iso_a3_code;
    int32_t iso_n_code = 0;
};

struct EPSGUsage {
    int32_t usage_code = 0;
    std::string object_table_name;
    int32_t object_code = 0;
    int32_t extent_code = 0;
    int32_t scope_code = 0;
};

struct EPSGProjectedCRS {
    int32_t crs_code = 0;
    std::string crs_name;
    std::string crs_kind;
    int32_t pcs_code = 0;
    std::string reserved_text_1, reserved_text_2, reserved_text_3;
    int32_t datum_code = 0;
    int32_t datum_index = 0;
    int32_t base_crs_code = 0;
    int32_t projection_conv_code = 0;
    int32_t method_code = 0;
    std::string method_name;
    int32_t extent_code = 0;
    int32_t usage_index = 0;
    int32_t extent_index = 0;
    int16_t parameters_complete = 0;
    int32_t length_unit_code = 0;
    int32_t length_unit_index = 0;
    double reserved_value_1 = 0, reserved_value_2 = 0;
    double scale_factor = 0;
    double false_easting = 0, false_northing = 0;  // metres
    double standard_parallel_1 = 0, standard_parallel_2 = 0;  // -99999 absent
    double latitude_of_origin = 0, longitude_of_origin = 0;   // degrees
    double azimuth = 0;
    double zone_width = 0;
};

// The nine tables with their counts, in import and file order.
struct EPSGDefinitions {
    int32_t length_unit_count = 0;
    std::vector<EPSGLengthUnit> length_units{1};
    int32_t angle_unit_count = 0;
    std::vector<EPSGAngleUnit> angle_units{1};
    int32_t ellipsoid_count = 0;
    std::vector<EPSGEllipsoid> ellipsoids{1};
    int32_t prime_meridian_count = 0;
    std::vector<EPSGPrimeMeridian> prime_meridians{1};
    int32_t datum_count = 0;
    std::vector<EPSGDatum> datums{1};
    int32_t transformation_count = 0;
    std::vector<EPSGTransformation> transformations{1};
    int32_t extent_count = 0;
    std::vector<EPSGExtent> extents{1};
    int32_t usage_count = 0;
    std::vector<EPSGUsage> usages{1};
    int32_t projected_crs_count = 0;
    std::vector<EPSGProjectedCRS> projected_crs{1};
};

// The registry with its datum index: group k (1..datum_group_count) holds
// crs_by_datum positions datum_group_table[k][0]..[k][1], [k][2] CRSs, on
// the datum of row [k][3]; row 0 is zeros.
struct EPSGRegistry {
    EPSGDefinitions epsg_definitions;
    int32_t datum_group_count = 0;
    std::vector<std::array<int32_t, 4>> datum_group_table{1};
    std::vector<int32_t> crs_by_datum{0};
};
