#pragma once
// One planar coordinate-system definition of the grid viewer: projection,
// ellipsoid, hemisphere, origins, standard parallels, scale factor, false
// origin and zone, with the 20-value projection record the numeric library's
// CRDPRM computes from it. Angles are decimal degrees, distances metres.
// Headless.
#include <array>
#include <cstdint>
#include <string>

// A value with its "used" flag (-1 true, 0 false); the flag is carried only.
struct ProjectionParameter {
    double value = 0.0;
    int16_t used = 0;
};

struct CoordinateSystemRecord {
    int16_t status = -1;          // -1 complete, 0 not complete
    std::string name;             // display name and settings key
    int32_t projection = 0;       // 0 Local Grid .. 6 "EPSG: 3857"
    int32_t ellipsoid = 1;        // CRDPRM's ellipsoid code 1..23
    int32_t hemisphere = 2;       // 1 northern, 2 southern
    int32_t units = 1;            // carried, not read
    int16_t units_used = 0;       // carried, not read
    ProjectionParameter longitude_origin;     // central meridian (of zone 1 for projections 1, 2)
    ProjectionParameter latitude_origin;
    ProjectionParameter standard_parallel_1;  // -999 or less: none
    ProjectionParameter standard_parallel_2;  // -999 or less: none
    ProjectionParameter azimuth;              // carried, not read
    ProjectionParameter scale_factor{0.9996, -1};
    ProjectionParameter false_easting{500000.0, -1};
    ProjectionParameter false_northing{10000000.0, -1};
    ProjectionParameter range{6.0, 0};        // carried, not read
    int32_t zone_number = 0;      // zone of projections 1 and 2; 0 none
    double zone_width = 6.0;      // degrees
    int32_t epsg_code = 0;        // 0 none
    std::string erm_name;         // ER Mapper projection name
    // Slots 1..20 as CRDPRM numbers them (element 0 unused).
    std::array<double, 21> projection_record{};
};

// Names of the projection codes 0..6 and of the ellipsoid codes 1..23, as the
// projection panel lists them.
inline constexpr int32_t kProjectionCodeCount = 7;
inline constexpr int32_t kEllipsoidCodeCount = 23;
extern const char* const kProjectionCodeNames[kProjectionCodeCount];
extern const char* const kEllipsoidCodeNames[kEllipsoidCodeCount + 1];  // [0] unused
