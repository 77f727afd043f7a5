#pragma once
// Module_interpretation, what the interpretation file reader takes from a file's
// header and asks the user before it reads the bodies, as plain records:
//   - a polygon model file's header (layout and declared count), read from its
//     header line (and the line after it when the header begins with "\");
//   - the polygon colour options ("Specify the polygon colour options");
//   - the survey-line settings of a simple-fault file ("Specify the survey line
//     azimuth").
// The reader asks through reader_hooks() (Module_interpretation_reader.h): the
// main window installs the Edit Data form, which shows the record's values and
// gives back what the user entered; with nothing installed a question counts as
// cancelled. Reading a file therefore makes no window of its own. The records go
// into the form's EditDataRequest and come back out of it here.
#include <cstdint>
#include <functional>
#include <string>

struct EditDataRequest;

namespace Module_interpretation {

// ---- the polygon model header ---------------------------------------------------------

struct PolygonModelHeader {
    bool extended = false;            // the extended body layout
    std::int32_t declared_count = 0;  // the bodies the file announces
};

// The layout and count of a polygon model file from its header line. A header
// that begins with "\" is the extended layout with the count first on the next
// line (`next_line` gives it); otherwise the count stands first on the header line
// and "NGAUS" or "STintg" in it mark the extended layout. False when the count is
// not a number; std::overflow_error ("Overflow") when it is beyond a whole number.
bool parse_polygon_model_header(const std::string& header, const std::function<std::string()>& next_line,
                                PolygonModelHeader& out);

// ---- the polygon colour options --------------------------------------------------------

inline constexpr const char* kPolygonColourCaption = "Specify the polygon colour options";

struct PolygonColourOptions {
    std::int32_t colour_field = 0;  // list position of "Field to colour by": 0 None, 1 Susc, 2 Density
    double blue = 0;                // the value shown as a blue polygon
    double red = 0;                 // the value shown as a red polygon
    double groups = 0;              // "Number of groups" as entered
    bool regenerate_frame = false;  // "Regenerate frame"
};

// The five fields of the options' Edit Data request, showing `options`.
void fill_colour_options_request(const PolygonColourOptions& options, EditDataRequest& request);
// The options as the request holds them after Done.
PolygonColourOptions colour_options_of_request(const EditDataRequest& request);

// ---- the simple-fault survey-line settings ---------------------------------------------

inline constexpr const char* kSurveyLineCaption = "Specify the survey line azimuth";

struct SimpleFaultOptions {
    float line_azimuth = 0;           // degrees clockwise from north, -180 to 180
    float minimum_strike_length = 0;  // at least 0
    std::string parent_name;          // the tree path the faults go under; "" the top level
};

// The three fields of the settings' Edit Data request, showing `options`.
void fill_simple_fault_request(const SimpleFaultOptions& options, EditDataRequest& request);
// The settings as the request holds them after Done (the parent name trimmed).
SimpleFaultOptions simple_fault_options_of_request(const EditDataRequest& request);

// ---- the questions asked through the Edit Data form (the main window's hooks) -----------

// Shows the Edit Data form filled from `options`; true with the entered values in
// `options` after Done, false (options unchanged) after Cancel.
bool edit_polygon_colour_options(PolygonColourOptions& options);
bool edit_simple_fault_options(SimpleFaultOptions& options);

} // namespace Module_interpretation
