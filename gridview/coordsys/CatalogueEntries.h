#pragma once
// The rows of the built-in MapInfo catalogue tables (units, ellipsoids,
// projection types, datums) and one system of the MapInfo projection list.
// Texts are Windows-1252. Headless.
#include <array>
#include <cstdint>
#include <string>

struct UnitsEntry {
    int32_t mapinfo_code = 0;
    std::string name;
    std::string short_name;  // the unit name a MapInfo clause carries
    int32_t epsg_code = 0;   // EPSG unit of measure; -1 none, 0 not given
};

struct EllipsoidEntry {
    std::string name;
    double semi_major_axis = 0.0;  // metres
    double eccentricity_squared = 0.0;
    double inverse_flattening = 0.0;  // 0 for a sphere
    int32_t epsg_code = 0;            // -1 none
};

struct ProjectionTypeEntry {
    std::string name;
    int16_t mapinfo_number = 0;
    int32_t epsg_method = 0;  // EPSG operation method; -1 none
};

struct DatumEntry {
    int32_t mapinfo_number = 0;
    std::string name;
    std::string region;
    int32_t ellipsoid = 0;  // position in the ellipsoid table, 0..57
    int32_t epsg_code = 0;  // -1 none, 0 not given
};

// One system line of a MapInfo projection file. A flag is -1 true, 0 false; a
// value whose flag is false keeps its default. The flags stand together so
// that a list of hundreds of thousands of systems wastes no room on padding.
struct MapInfoSystemEntry {
    std::string name;
    std::string definition;  // the whole line, trimmed
    int32_t projection = 0;  // MapInfo projection 0..34, offsets removed
    int32_t datum = 0;
    int32_t units = 7;
    int32_t ellipsoid = 0;   // of a user datum (999, 9999)
    int16_t has_units = -1;
    int16_t has_origin_longitude = 0;
    int16_t has_origin_latitude = 0;
    int16_t has_parallel_1 = 0;
    int16_t has_parallel_2 = 0;
    int16_t has_azimuth = 0;
    int16_t has_scale_factor = 0;
    int16_t has_false_easting = 0;
    int16_t has_false_northing = 0;
    int16_t has_range = 0;
    int16_t has_bounds = 0;
    int16_t has_affine = 0;
    double origin_longitude = 0.0;
    double origin_latitude = 0.0;
    double parallel_1 = -99999.0;
    double parallel_2 = -99999.0;
    double azimuth = 0.0;
    double scale_factor = 1.0;
    double false_easting = 0.0;
    double false_northing = 0.0;
    double range = 1.0;
    std::array<double, 4> bounds{};  // min x, min y, max x, max y
    std::array<double, 6> affine{};  // A..F
    std::array<double, 8> datum_shift{};  // dx dy dz [rx ry rz scale prime meridian]
};
