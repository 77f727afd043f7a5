#pragma once
// Module_interpretation, the interpretation CSV: the program's own text file of
// interpretation features.
//
// Layout: one header line (kCsvHeader, 36 names), then one line per feature of 36
// comma-separated columns: tree path, type, texts, display colour (red + 256 green
// + 65536 blue), fill style, position, size, angles, five physical properties, four
// named property pairs, and the tessellation controls. Lines end in CR LF; numbers
// use "." whatever the locale; an unset number (at or below -1e30) is a blank
// field. A text holding a comma or a double quote is written in double quotes with
// its quotes doubled (as common CSV readers expect) and read back whole; every
// other text is written as it stands.
//
// A header whose first four characters are "Name" marks the file; a header without
// "FeatureType" marks an older file whose reference points are those of the
// earlier feature form (moved to the body's centre on reading).
#include <cstdint>
#include <functional>
#include <string>

#include "app/scene/InterpretationFeature.h"

struct ThreeD_Graphic_Item;

namespace Module_interpretation {

inline constexpr const char* kCsvHeader =
    "Name,FeatureType,Description,Anomaly Class,Author,Label,Colour,Fill Style,Line Style,East,North,Top,Length,"
    "Width,Depth,Dip,Strike,Plunge,Susceptibility,Density,Conductivity,Resistivity,Chargeability,Property 1 Name,"
    "Property 1 Value,Property 2 Name,Property 2 Value,Property 3 Name,Property 3 Value,Property 4 Name,"
    "Property 4 Value,numSectors,numSegments,shellThickness,endThickness,maxTriangleSize";

// The next text field of `line` (trimmed; a field in double quotes is taken whole,
// "" standing for one quote), which keeps the rest. Status 0 taken; -1 refused: the
// field is required and empty, or it would be the last one on the line. A refusal
// shows `message` followed by " is missing".
void next_text_field(std::string& line, std::int16_t required, const std::string& message, std::string& value,
                     std::int32_t& status);
// The next number field. A blank optional field gives -1e32; a blank required one
// " is missing"; a field that is not a number, or lies outside minimum..maximum,
// " is invalid" (the line is then emptied). Status 0 taken, -1 refused.
void next_number_field(std::string& line, std::int16_t required, const std::string& message, float minimum,
                       float maximum, double& value, std::int32_t& status);

// Appends the feature's line (without its line end) for `item`, whose PathName,
// RGB and PolygonMode give the path, colour and fill style.
void append_csv_row(std::string& out, const ThreeD_Graphic_Item& item, const InterpretationFeature& feature);

// The header facts the data lines are read with.
struct CsvHeader {
    bool has_feature_type = true;   // "FeatureType" in the header
    std::int32_t field_count = 36;  // fields of the header line
};

// One data line read into the current feature. Result: 0 a feature was read
// (path, colour and fill style set); 1 the line is skipped without a message (no
// usable first comma); -1 a field was refused (its message has been shown). Fields
// no column sets keep what the current feature held.
struct CsvFeatureLine {
    std::string path;
    std::int32_t colour = 0;
    std::int32_t fill_style = 0;
};
// `before_message`, when set, runs before a refusal's message is shown.
std::int32_t read_csv_feature(const std::string& line, const CsvHeader& header, CsvFeatureLine& out,
                              const std::function<void()>& before_message = {});

} // namespace Module_interpretation
