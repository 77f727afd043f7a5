#pragma once
// Digitised points and the drill holes that digitising snaps to.
//
// Drill-hole snapping file (".3dd"), read only, little-endian, no gaps between
// fields; an integer is 4 bytes, a double 8, a text a 2-byte length n followed
// by n Windows-1252 bytes; tables are stored row by row (all columns of a row,
// then the next row):
//    8 integers   HoleCount, FieldCount, PointCount, HoleTableSize, reserved,
//                 PickStride, CategoryCount, reserved
//    HTS + 1      hole names, holes 0..HoleTableSize
//    2 x HTS      integers: first and last sample row of holes 1..HoleTableSize
//    PC x (FC+6)  doubles: sample rows 1..PointCount, columns 0..FieldCount+5
//                 (1..3 x, y, z; 4 distance down the hole; 4+f field f)
//    (HTS+1) x 6  doubles: collars of holes 0..HTS (1..3 x, y, z; 5 non-zero: used)
//    (HC+1) x 5   doubles: direction terms t1..t5 of holes 0..HoleCount
//    33 texts     field names 0..32
//    33 integers  category counts of fields 0..32 (0: a numeric field)
//    4 integers   reserved
//    when CategoryCount > 0: CategoryCount values (a 2-byte type code, then
//                 8 a text, 2 a 2-byte integer, 3 a 4-byte integer, 4 a float,
//                 5 a double), then CategoryCount integer colours (packed RGB).
// No part of the program writes these files.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace OpenGL {

// One category value of a drill-hole field, with the type code it was stored with.
struct CategoryValue {
    std::int16_t type = 0;   // 2 16-bit integer, 3 32-bit integer, 4 float, 5 double, 8 text
    double number = 0.0;     // the value of the numeric types
    std::string text;        // the value of a text (UTF-8)
    // The value as the digitiser window lists it.
    std::string display_text() const;
};

// The drill holes used for snapping. Holes are numbered from 1 and sample rows
// from 1; element 0 of each per-hole and per-row table is kept unused so that
// the numbers index the tables directly.
struct DrillholeSnapSet {
    static constexpr std::int32_t kMaxFields = 32;
    static constexpr std::int32_t kFieldTableSize = kMaxFields + 1;  // fields 0..32

    std::int32_t HoleCount = 0;      // holes drawn and tested, 1..HoleCount
    std::int32_t FieldCount = 0;     // value fields per sample row
    std::int32_t PointCount = 0;     // sample rows of all holes
    std::int32_t HoleTableSize = 0;  // size of the name, range and collar tables
    std::int32_t PickStride = 0;     // pick name = PickStride x hole + interval offset
    std::int32_t CategoryCount = 0;

    std::vector<std::string> HoleNames;                          // 0..HoleTableSize
    std::vector<std::array<std::int32_t, 2>> HolePointRange;     // 0..HoleTableSize: first row, last row
    std::vector<double> Points;                                  // rows 0..PointCount x (FieldCount + 6) columns
    std::vector<std::array<double, 6>> HoleCollars;              // 0..HoleTableSize, columns 0..5
    std::vector<std::array<double, 6>> HoleDirections;           // 0..HoleCount, columns 1..5 (0 unused)
    std::array<std::string, kFieldTableSize> FieldNames;
    std::array<std::int32_t, kFieldTableSize> FieldCategoryCounts{};
    std::vector<CategoryValue> CategoryValues;                   // 0..CategoryCount
    std::vector<std::int32_t> CategoryColours;                   // 0..CategoryCount

    std::int32_t columns() const { return FieldCount + 6; }
    // Column `column` (0..FieldCount+5) of sample row `row` (1..PointCount).
    // Throws std::out_of_range outside the table.
    double point(std::int32_t row, std::int32_t column) const;
};

// The one set of the program; empty (all counts 0) at start.
DrillholeSnapSet& drillhole_snap_set();

// Reads a drill-hole snapping file into a new set. Every count and size is
// checked against the bytes the file holds before anything is allocated; a
// short, lying or inconsistent file throws std::runtime_error with the reason.
DrillholeSnapSet parse_snap_drillholes(const std::string& path);

// Reads `path` and, only when the whole file is sound, replaces the program's
// set with it and records the path in the digitising state. On failure it shows
// "An error occurred while reading the drillhole dataset : " and the reason, sets
// ierr to -1 and keeps the set it had.
void read_snap_drillholes(const std::string& path, std::int32_t& ierr);

// Appends a point at world (x, y, z) to the digitised points, with its display
// coordinates beside it (without the vertical exaggeration). ierr is not touched.
void add_digitised_point(double x, double y, double z, std::int32_t& ierr);

// The first digitised point, in list order, whose distance from (x, y, z),
// rounded to a whole number (halves to even), is below the snap distance and
// below that of every earlier point; 0 when none.
void find_snap_point(double x, double y, double z, std::int32_t& index);

// Draws the snapping drill holes into the current window under its projection
// and camera (pick names in a selection pass), then, outside a selection pass and
// the plan window, the shown items of the geology branch half transparent.
void draw_snap_drillholes();

// Whether interval `row` .. `row` + 1 passes the digitiser's field filter.
bool snap_interval_shown(const DrillholeSnapSet& set, std::int32_t row);
// Distance of hole `hole` from the 3-D cursor as the drawing tests it.
double snap_hole_distance(const DrillholeSnapSet& set, std::int32_t hole, const std::array<double, 3>& cursor);

} // namespace OpenGL
