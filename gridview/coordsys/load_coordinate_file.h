#pragma once
// The coordinate-system file and code routines of the grid viewer: the record's
// defaults, the MapInfo projection file reader, the user's stored projections,
// and the fixed maps from EPSG codes to the record's and MapInfo's numbers.
// Headless.
#include <cstdint>
#include <string>
#include <string_view>

#include "gridview/coordsys/CoordinateSystemRecord.h"
#include "gridview/coordsys/DaoDatabase.h"

namespace load_coordinate_file {

// Sets every field to its default (status -1, projection 0, ellipsoid 1,
// hemisphere 2, units 1, scale 0.9996, false origin 500000 / 10000000, zone
// width 6, slot 1 of the projection record 0); slots 2..20 are left alone.
void clear_QOR_projection(CoordinateSystemRecord& record);

// MapInfo projection definition file ("mapinfow.prj"; a .csv reads the same):
// quoted group lines ("--- title ---") and system lines ("name", projection,
// datum, [user datum fields,] units, parameters by projection [, affine A..F]
// [, bounds]). Mode 0 counts the groups and systems and sizes the list, mode 1
// fills it; an empty path reads the built-in default list. Status 0 when the
// pass produced a usable list, else -1 (a fault says so first and empties the
// list's counters).
void read_mapinfo_projection_file(const std::string& path, int32_t mode, int32_t& status);

// A decimal number (optional sign, digits with an optional point, optional
// exponent), blanks around it allowed.
bool is_decimal_number(std::string_view text);
// The number at the start of a text (0 when there is none).
double number_value(std::string_view text);

// Rebuilds the user's projection list and priority order from the settings
// (section "Projection": one value per definition, 14 fields joined by ";").
void load_projection_preferences();

// Rebuilds the datum-shift list from the settings (section "DatumTransform":
// dx;dy;dz;rx;ry;rz;sc;description), else from datum.csv, else the built-ins.
void load_datum_transforms();
// Adds the shifts of a datum.csv (the DATUM_TRF or the NAME layout, chosen by
// its header); status 0 when the file was read to its end.
void read_datum_csv(const std::string& path, int32_t& status);

// Writes the registry to the EPSG definitions file, complete or not at all;
// status -1 without a message for an empty registry, -1 after "An error
// occurred while saving the EPSG definitions : " and the reason.
void save_epsg_definitions(const std::string& path, int32_t& status);

// A column value of the current row: Null gives False, -1e32, -99999 and "";
// a value that does not convert throws std::runtime_error.
int16_t field_as_boolean(const DaoValue& field);
double field_as_double(const DaoValue& field);
int32_t field_as_long(const DaoValue& field);
std::string field_as_string(const DaoValue& field);

// EPSG operation method to the record's projection code; -1 not supported.
int32_t epsg_method_to_projection_type(int32_t method_code);

// EPSG operation method to the MapInfo projection number; 0 none.
int32_t epsg_method_to_mapinfo_projection(int32_t method_code);
// EPSG datum code to the MapInfo datum number; 0 none.
int32_t epsg_datum_to_mapinfo_datum(int32_t datum_code);
// EPSG ellipsoid code to the record's ellipsoid code; -1 none.
int32_t epsg_ellipsoid_to_ellipsoid_code(int32_t ellipsoid_code);
// The record's ellipsoid code of row `datum_index` of the registry's datums;
// -1 for no row or an ellipsoid without a code.
int32_t epsg_datum_ellipsoid(int32_t datum_index);
// The number of EPSG-to-MapInfo datum pairs and pair i (0-based), for checks.
int32_t epsg_datum_pair_count();
void epsg_datum_pair(int32_t i, int32_t& datum_code, int32_t& mapinfo_number);

} // namespace load_coordinate_file
