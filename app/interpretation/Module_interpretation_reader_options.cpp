// The interpretation reader's header record and questions as records, and the Edit
// Data requests that show them (see the header).
#include "app/interpretation/Module_interpretation_reader_options.h"

#include <array>

#include "app/foundation/EditDataRequest.h"
#include "app/interpretation/Module_interpretation_reader.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_QORVBUtils.h"

namespace Module_interpretation {

namespace {

// The position in this table is the value of colour_field, so reordering the entries would change
// which field a stored number selects. The texts are also what the pick list shows.
constexpr std::array<const char*, 3> kColourFields{"None", "Susc", "Density"};

// A number as a field of the request shows it.
std::string number_text(double value) { return base::Trim(base::Str(value)); }

// Writes each property of slot s that the fill functions here use, so nothing left in the request
// by an earlier question shows through. The value is held twice: narrowed to float in value, and
// as text made from the full double.
void number_field(EditDataRequest& request, std::size_t s, const char* label, const char* info, double value,
                  float minimum, float maximum) {
    request.kind[s] = EditDataRequest::kNumber;
    request.label[s] = label;
    request.info[s] = info;
    request.value[s] = static_cast<float>(value);
    request.text[s] = number_text(value);
    request.minimum[s] = minimum;
    request.maximum[s] = maximum;
    request.allowBlank[s] = false;
}

} // namespace

// Fills out as it goes: when the count is not numeric, or whole_number throws, extended is already
// set while declared_count keeps its earlier value. Callers should use out only after true.
bool parse_polygon_model_header(const std::string& header, const std::function<std::string()>& next_line,
                                PolygonModelHeader& out) {
    std::string line = header;
    if (!header.empty() && header[0] == '\\') {
        out.extended = true;
        // Only this branch takes a line from the file, so the reading position moves on by one
        // line here and stays put for the other layout. An unset callback gives an empty line.
        line = next_line ? next_line() : std::string();
    } else {
        out.extended = header.find("NGAUS") != std::string::npos || header.find("STintg") != std::string::npos;
    }
    const std::string count = Module_QORVBUtils::next_token(line);
    if (!base::IsNumeric(count)) return false;
    // Halves round to even, so a count of 12.5 becomes 12 and 13.5 becomes 14.
    out.declared_count = whole_number(base::Val(count));
    return true;
}

void fill_colour_options_request(const PolygonColourOptions& options, EditDataRequest& request) {
    request.caption = kPolygonColourCaption;
    request.mode = EditDataRequest::kFieldPanel;
    // Slots are numbered from 1, so five fields occupy 1 to 5 and slot 0 is left alone.
    // colour_options_of_request reads the same numbers back, so both must change together.
    request.count = 5;
    // The list marks the chosen field with "*" (its value -1 lets the mark choose).
    std::string fields;
    // With colour_field 1 the text becomes "None&*Susc&Density". A number outside 0 to 2 marks no
    // entry.
    for (std::size_t i = 0; i < kColourFields.size(); ++i) {
        if (i > 0) fields += '&';
        if (static_cast<std::int32_t>(i) == options.colour_field) fields += '*';
        fields += kColourFields[i];
    }
    request.kind[1] = EditDataRequest::kPickList;
    request.label[1] = "Field to colour by";
    request.info[1] = "";
    request.text[1] = fields;
    request.value[1] = -1.0f;
    request.minimum[1] = EditDataRequest::kNoLimit;
    request.maximum[1] = EditDataRequest::kNoLimit;
    request.allowBlank[1] = false;
    number_field(request, 2, "Blue value", "Value which will be displayed using a blue polygon", options.blue, 0.0f,
                 EditDataRequest::kNoLimit);
    number_field(request, 3, "Red value", "Value which will be displayed using a red polygon", options.red, 0.0f,
                 EditDataRequest::kNoLimit);
    number_field(request, 4, "Number of groups", "Split the polygons into the specified number of groups",
                 options.groups, 0.0f, EditDataRequest::kNoLimit);
    request.kind[5] = EditDataRequest::kCheckBox;
    request.label[5] = "Regenerate frame";
    request.info[5] = "Regenerate frame using model limits";
    request.text[5] = "";
    request.value[5] = options.regenerate_frame ? 1.0f : 0.0f;
    request.minimum[5] = EditDataRequest::kNoLimit;
    request.maximum[5] = EditDataRequest::kNoLimit;
    request.allowBlank[5] = false;
}

PolygonColourOptions colour_options_of_request(const EditDataRequest& request) {
    PolygonColourOptions options;
    options.colour_field = static_cast<std::int32_t>(request.value[1]);
    // Numbers come back from the float values, not the texts, so a double such as 0.1 returns with
    // float precision only.
    options.blue = request.value[2];
    options.red = request.value[3];
    options.groups = request.value[4];
    // The exact comparison works because the fill step stores exactly 1 or 0.
    options.regenerate_frame = request.value[5] == 1.0f;
    return options;
}

void fill_simple_fault_request(const SimpleFaultOptions& options, EditDataRequest& request) {
    request.caption = kSurveyLineCaption;
    request.mode = EditDataRequest::kFieldPanel;
    // Slots 1 to 3 must match those read in simple_fault_options_of_request.
    request.count = 3;
    number_field(request, 1, "Line azimuth (0=N)", "Azimuth of the survey lines (measured clockwise from north)",
                 options.line_azimuth, -180.0f, 180.0f);
    number_field(request, 2, "Minimum strike length", "Default minimum strike length for simple faults",
                 options.minimum_strike_length, 0.0f, EditDataRequest::kNoLimit);
    request.kind[3] = EditDataRequest::kText;
    request.label[3] = "Parent Name to use";
    request.info[3] = "Define Parent Name";
    request.text[3] = options.parent_name;
    // The answer for this field travels in text; value is only set to a neutral 0 and is not read
    // back.
    request.value[3] = 0.0f;
    request.minimum[3] = EditDataRequest::kNoLimit;
    request.maximum[3] = EditDataRequest::kNoLimit;
    request.allowBlank[3] = true;
}

SimpleFaultOptions simple_fault_options_of_request(const EditDataRequest& request) {
    SimpleFaultOptions options;
    options.line_azimuth = request.value[1];
    options.minimum_strike_length = request.value[2];
    // Trimming turns an entry of blanks alone into "", the same as a field left empty.
    options.parent_name = base::Trim(request.text[3]);
    return options;
}

} // namespace Module_interpretation
