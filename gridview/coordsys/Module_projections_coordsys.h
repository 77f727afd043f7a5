#pragma once
// The grid viewer's coordinate-system module (this library's half of
// Module_projections; common/georef holds the .tab writer and the locator
// picture): the shared state, the built-in MapInfo catalogue tables, the MapInfo
// projection list and its start-up, the record's validation and completion.
// All state lives in coordsys_state(). Headless.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gridview/coordsys/CatalogueEntries.h"
#include "gridview/coordsys/CoordinateSystemRecord.h"
#include "gridview/coordsys/DatumTransformEntry.h"
#include "gridview/coordsys/EPSGDefinitions.h"
#include "gridview/coordsys/LargeTableAllocator.h"

namespace Module_projections {

// The extent a Save Grid proposes (GetGridLimits fills it): the output format
// code and EPSG code, then x min, x max, x step, y min, y max, y step.
struct ExportGridExtent {
    int32_t format_code = 0;
    int32_t epsg_code = 0;
    double x_min = 0.0, x_max = 0.0, x_step = 0.0;
    double y_min = 0.0, y_max = 0.0, y_step = 0.0;
};

// The Vertical page's two scale points (section station and depth to map
// east and north) and its depth stretch.
struct ScalePointTransform {
    double grid_east_1 = 0.0, grid_north_1 = 0.0, map_east_1 = 0.0, map_north_1 = 0.0;
    double grid_east_2 = 0.0, grid_north_2 = 0.0, map_east_2 = 0.0, map_north_2 = 0.0;
    double depth_stretch = 1.0;
};

// The datum side of the EPSG Codes dialog: the transformations at the shown
// CRS's base CRS (positions 1..count of the list hold their rows), grouped by
// target CRS. Target table row i: [0] list position i's group, [1] its target
// code; row g: [2] group g's first list position.
struct EpsgDatumView {
    std::vector<int32_t> datum_operation_list{0};
    int32_t datum_operation_count = 0;
    std::vector<std::array<int32_t, 3>> datum_target_table{1};
    int32_t datum_target_count = 0;
    std::vector<int32_t> datum_code_items{0};  // item k - 1 of the code list: slot k's list position
};

// Table sizes: positions 0..N of the fixed arrays.
inline constexpr int32_t kUnitsTableSize = 14;
inline constexpr int32_t kUnitsMapSize = 33;          // MapInfo unit codes 0..32
inline constexpr int32_t kEllipsoidTableSize = 59;
inline constexpr int32_t kProjectionTypeTableSize = 35;
inline constexpr int32_t kProjectionTypeMapSize = 35;  // MapInfo projections 0..34
inline constexpr int32_t kDatumTableSize = 194;
inline constexpr int32_t kDatumMapSize = 1023;         // MapInfo datums 0..1022

struct CoordsysState {
    // ---- shared with the grid viewer ----
    int32_t viewer_epsg_code = 0;       // the viewer's EPSG code (0 none), saved as EPSG_Code
    int32_t epsg_dialog_result = 0;     // "EPSG Codes": 0 accepted, -1 cancelled
    std::string mapinfo_coordsys;       // the MapInfo CoordSys clause; "" until one is defined
    bool mapinfo_transparency = false;  // the .tab raster-style (transparency) flag
    int32_t mapinfo_dialog_result = 0;  // "Define MapInfo Projection": 0 accepted, -1 cancelled
    ExportGridExtent export_grid_extent;

    // ---- built-in catalogue tables ----
    std::array<UnitsEntry, kUnitsTableSize> units_table{};
    int32_t units_count = 0;
    std::array<int32_t, kUnitsMapSize> units_map{};
    std::array<EllipsoidEntry, kEllipsoidTableSize> ellipsoid_table{};
    int32_t ellipsoid_table_count = 0;
    std::array<ProjectionTypeEntry, kProjectionTypeTableSize> projection_type_table{};
    int32_t projection_type_count = 0;
    std::array<int32_t, kProjectionTypeMapSize> projection_type_map{};
    std::array<DatumEntry, kDatumTableSize> datum_table{};
    int32_t datum_table_count = 0;
    std::array<int32_t, kDatumMapSize> datum_number_map{};

    // ---- the MapInfo projection list (1-based; element 0 unused) ----
    int32_t mapinfo_group_count = 0;
    std::vector<std::string> mapinfo_group_names;
    std::vector<int32_t> mapinfo_group_sizes;
    std::vector<std::vector<int32_t>> mapinfo_group_members;  // [group][position]
    // A large definition file makes this table hundreds of megabytes.
    std::vector<MapInfoSystemEntry, large_table::Allocator<MapInfoSystemEntry>> mapinfo_systems;
    int32_t mapinfo_group_max = 0;
    int32_t mapinfo_system_total = 0;
    std::string mapinfo_projection_file;  // the file the last start-up read
    int32_t mapinfo_group_index = 0;      // the dialog's group and system choice
    int32_t mapinfo_system_index = 0;

    // ---- the user's projections (1-based; element 0 unused) ----
    std::vector<CoordinateSystemRecord> projection_preferences{1};
    int32_t projection_preference_count = 0;
    std::vector<std::string> projection_order;  // names in priority order

    // ---- the user's datum shifts (entry 0 "None") ----
    std::vector<DatumTransformEntry> datum_transforms;
    int32_t datum_transform_count = 0;
    std::string datum_transform_file;  // where the built-in entries are written

    // ---- the EPSG registry (its projected_crs_count 0: not loaded) ----
    EPSGRegistry registry;

    // ---- the record the EPSG dialog hands the projection panel ----
    CoordinateSystemRecord coordinate_system_transfer;

    // ---- what the two dialogs keep between their openings ----
    ScalePointTransform scale_point_transform;  // reset by every opening
    int32_t current_epsg_group = 0;  // the datum group shown by the EPSG Codes dialog
    int32_t current_epsg_crs = 0;    // the projected CRS shown (its registry row)
    EpsgDatumView epsg_datum_view;
};

CoordsysState& coordsys_state();

// The EPSG definitions file: where the EPSG Codes dialog saves it and the
// viewer reads it (the install folder followed by "/QOR_EPSG_definitions.dat").
std::string epsg_definitions_file();

// ---- the record ----
// Checks a definition in order (projection code; a conic's meridian,
// latitude and parallels; a zone projection's zone and width), completes it
// through CRDPRM and sets status; ierr 0 when the checks pass, -1 after the
// first failing check's message.
void validate_projection_definition(CoordinateSystemRecord& record, int32_t& ierr);
// Completes the projection record through CRDPRM when the projection is above
// 0, else sets slot 1 to 0.
void complete_projection_record(CoordinateSystemRecord& record);
// e² = (2 - 1/x)/x for an inverse flattening x above 0; 0 for a sphere.
double eccentricity_squared(double inverse_flattening);
// CRDPRM's computation with this module's own degree factor 0.017453292 and
// pi 3.14159265358979: the same slots from the same arguments. An ellipsoid
// code outside 2..23 takes code 1's values and is set to 1.
void fill_projection_record(int32_t& ellipsoid, int32_t projection, int32_t hemisphere, double longitude_origin,
                            double latitude_origin, double standard_parallel_1, double standard_parallel_2,
                            double false_easting, double false_northing, double scale_factor, double zone_width,
                            std::array<double, 21>& record);

// ---- EPSG CRSs ----
// Converts a projected CRS of the registry into a record: its datum's
// ellipsoid and its method must be known (else status -1, no message); a
// conic's parameters are checked with the validation's messages. Status 0
// when converted; the record's status -1 when its projection record is
// complete.
CoordinateSystemRecord epsg_crs_to_coordinate_system(const EPSGProjectedCRS& crs, int32_t& status);

// ---- the EPSG import ----
// Refills the registry from an EPSG registry database (mode 1: the user picks
// the file, else the remembered or default one). The tables are built anew
// and replace the registry only when every step succeeded; status 0, else -1
// (after its message where the step has one).
void import_epsg_database(int32_t mode, EPSGDefinitions& definitions, int32_t& status);

// ---- the built-in catalogue ----
void build_reference_tables();
void build_units_table();
void build_ellipsoid_table();
void build_projection_type_table();
void build_datum_table();

// ---- the MapInfo projection list ----
// Line n (1..156) of the built-in default list; "" for any other n.
std::string default_mapinfo_projection_line(int32_t n);
// Parses one system line into entry entry_count + 1 as system group_size of
// `group` (the caller has counted it in already). Accepted: entry_count grows
// by one. Rejected (with a message for a field that is not a number, silently
// for a number without an entry): group_size shrinks by one again.
void parse_mapinfo_system_line(std::string_view line, int32_t group, int32_t& group_size, int32_t& entry_count);
// The second half: `rest` is the text after the datum field.
void parse_mapinfo_parameters(std::string_view line, std::string_view& rest, int32_t group, int32_t& group_size,
                              int32_t& entry_count);

// ---- the user's projections ----
// Merges one record into the list: an entry of the same name (any case) or of
// an equal definition is replaced (its stored value deleted), else the record
// is appended; the placed entry is validated and, when valid, saved.
void add_projection_to_list(const CoordinateSystemRecord& record);
// Same coordinate system within 1e-5: false origin, ellipsoid, projection,
// scale (not for conics), parallels (conics; both unset counts equal),
// latitude origin and the effective central meridian (zone arithmetic).
bool projections_equal(const CoordinateSystemRecord& first, const CoordinateSystemRecord& second);
// The first list entry equal to the record, 1-based; -1 when none.
int32_t find_projection_index(const CoordinateSystemRecord& record);
// Writes entry `index` (above 0) or every entry as "Projection" values.
void save_projection_definitions(int32_t index);
// Reconciles the priority order with the list and writes it.
void validate_projection_order(int32_t& status);
// Writes the priority order as "ProjectionPriority\OrderList".
void save_projection_order(int32_t& status);
// The 14 ";"-joined fields a "Projection" value holds.
std::string projection_setting_text(const CoordinateSystemRecord& record);

// ---- the user's datum shifts ----
// Replaces the list with "None" and the two built-in shifts, saves them and
// writes the datum transform file.
void create_default_datums();
// Adds an entry in order of upper-case names, or replaces the entry of the same
// name (any case) or of equal values; refused (status -1, index -1): a blank
// name, "NONE" in any case, or the same name with equal values.
void add_datum_transform(const DatumTransformEntry& entry, int32_t& count, std::vector<DatumTransformEntry>& list,
                         int32_t& index, int32_t& status);
void save_datum_transforms(int32_t index);
void save_datum_transforms_with_status(int32_t index, int32_t& status);
// The list as "Name,Dx,Dy,Dz,Rx,Ry,Rz,Sc,Description" lines (CR LF), complete or
// absent.
void write_datum_transform_file(const std::string& path);
void set_datum_parameters(DatumTransformEntry& entry, const std::string& name, const std::string& description,
                          double dx, double dy, double dz, double rx, double ry, double rz, double sc);
// Elements 1..17 of a datum record in double precision (1e-6, pi/648000).
void fill_datum_record(double dx, double dy, double dz, double rx, double ry, double rz, double sc,
                       std::array<double, 33>& record);
// Shifts within 0.01 m, rotations and scale within 1e-4.
bool datum_parameters_equal(const DatumTransformEntry& a, const DatumTransformEntry& b);
// Replaces the seven values and the record with the inverse shift's; a scale
// of -10^6 ppm has no inverse and is refused with a message, unchanged (false).
bool invert_datum_transform(DatumTransformEntry& entry);

// ---- start-up ----
// Builds the tables, then the MapInfo projection list from the remembered
// file, mapinfow.prj or mapinfow.csv among the support files, a file the user
// picks, or the built-in default list.
void init_coordinate_systems();

// Reads the binary EPSG definitions file into the registry; status 0, or -1
// after "An error occurred while reading the EPSG definitions at stage N : "
// and the reason (the registry then stays as it was).
void read_epsg_definitions(const std::string& path, int32_t& status);

} // namespace Module_projections
