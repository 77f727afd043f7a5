// Plate bodies from text files: the plate list (.dat, .ans) and the Maxwell plate
// file (.pte), and the corners of a dipping plate.
//
// Plate list. Header "EAST, NORTH..." (any case): a column list, one body a line
// (East North Top Width Strike Dip Susceptibility [Density Plunge - Depth Length]).
// Any other header: a block list; 10 lines after the header a parameter line
// "count [level [strike length]]", then one block of lines per body whose lines
// depend on the level (kind, [rock type, spare], position, attitude, [length,
// offset], [plunge [.. slope]], properties). Fields are separated by blanks, TABs,
// commas, semicolons or apostrophes; a field that is no number reads as 0.
//
// Maxwell plate file. "MAXWELL PLATE ..." then "TOTAL PLATES: n"; each plate starts
// at a line beginning with "*" and is read by line position (key: value lines);
// its colour follows the line beginning "PLATE COLOUR".
#include <QApplication>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "app/scene/Module_interpretation.h"
#include "app/interpretation/Module_interpretation_plates.h"
#include "app/interpretation/Module_interpretation_reader.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_text.h"
#include "platform/UiServices.h"

namespace Module_interpretation {

namespace {

// Reads plate bodies from text, one per call, into the shared current feature, and puts the item's
// path, colour and fill style into the reader state. A header routine has to run first: for a
// plate list it sets the level and strike length that decide which lines and fields the body
// routine expects, for a Maxwell file it checks the plate total. Lines are consumed strictly in
// file order, so even the reads whose result is dropped keep the later ones in step. The step
// result says whether a feature was filled or the data has ended. Level 5 bodies also get explicit
// corners.
constexpr double kDegree = 0.017453292;
// Colours are packed as red + 256 green + 65536 blue, so this is 256 * 255, full green.
constexpr std::int32_t kGreen = 65280;
constexpr const char* kStrikePrompt =
    "Enter the strike length (in meters) to be used for displaying infinite strike bodies";

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

void beep() { QApplication::beep(); }

// The next field of the line as a number (0 when it does not begin with one).
double number_field(std::string& line) { return base::Val(Module_QORVBUtils::next_token(line)); }

std::string trimmed_line(ReaderState& st) { return base::Trim(next_line(st)); }

} // namespace

// The current feature is reused, so values of an earlier body are cleared here. Call it before
// reading the body's own values, because conductivity and the property slots are filled later.
// Slots count from 1, and slot 5 is not touched.
void plate_defaults(InterpretationFeature& f) {
    f.Conductivity = 0.0f;
    f.Resistivity = 0.0f;
    f.Chargeability = 0.0f;
    for (std::size_t p = 1; p <= 4; ++p) {
        f.PropertyName[p].clear();
        f.PropertyValue[p] = "0";
    }
    f.AnomalyClass = 0;
    f.Author = user_name();
    f.LineStyle = 0;
}

// "DIP: 45" loses its key and colon, leaving the 45.
std::string value_of(const std::string& line) {
    std::string rest = base::Trim(line);
    UTIL::cut_head_field(rest, ":");
    return rest;
}

// Uses up exactly one line even if that line holds no number and reads as 0, which is what keeps
// the line-by-line reading of a Maxwell plate in step.
double value_number(ReaderState& st) { return base::Val(value_of(trimmed_line(st))); }

// Corners are offsets from the reference point, with angles in degrees and strike measured from
// north towards east. With length 200, width 10 and all else 0, the top corners are (0, 100, 0),
// (0, -100, 0), (10, -100, 0) and (10, 100, 0). A positive plunge lowers the end that lies ahead
// along strike.
void plate_corner_vertices(double width, double depth, double length, double offset, float strike, float dip,
                           float slope, float plunge, std::vector<float>& vertices) {
    // Two faces of four corners with three coordinates need 24 numbers; a shorter list would be
    // written past its end.
    if (vertices.size() < 24) throw std::out_of_range("the vertex list does not hold four corners");
    const double k = kDegree;
    const double sS = std::sin(strike * k), cS = std::cos(strike * k);
    const double sD = std::sin(dip * k), cD = std::cos(dip * k);
    const double sP = std::sin(plunge * k);
    std::array<std::array<double, 3>, 4> top{};
    top[0] = {(length / 2 + offset) * sS, (length / 2 + offset) * cS, -(length / 2 + offset) * sP};
    top[1] = {(-length / 2 + offset) * sS, (-length / 2 + offset) * cS, -(-length / 2 + offset) * sP};
    top[2] = {top[1][0] + width * cS, top[1][1] - width * sS, top[1][2]};
    top[3] = {top[0][0] + width * cS, top[0][1] - width * sS, top[0][2]};
    // A depth of 0 is drawn as a drop of 1000.
    const double drop = depth != 0.0 ? depth : 1000.0;
    // The horizontal shift down dip; a horizontal plate (sine of the dip 0) has its
    // bottom face straight below its top.
    double shift = 0.0;
    if (std::fabs(sD) > 0.0) {
        const double e = (depth != 0.0 || std::fabs(sD) <= 0.001) ? cD * depth : cD * 1000.0;
        shift = e / sD;
    }
    std::array<std::array<double, 3>, 4> bottom{};
    // Taken from the top before the slope is applied, so a sloping top leaves the bottom level
    // across its width.
    for (std::size_t j = 0; j < 4; ++j) bottom[j] = {top[j][0] + cS * shift, top[j][1] - sS * shift, top[j][2] - drop};
    if (std::fabs(slope) > 0.1f) {
        const double t = std::tan(slope * k);
        double w = width;
        // Narrows the top so that its raised edge still lies on the dipping side. Width 10 with
        // slope and dip both 45 gives about 10 / (1 + 1) = 5 across and 5 up. Near a vertical dip
        // the full width is kept.
        if (std::fabs(cD) >= 0.1) w = width / (1.0 - std::tan(-slope * k) * cD / sD);
        top[2] = {top[1][0] + w * cS, top[1][1] - w * sS, top[1][2] + t * w};
        top[3] = {top[0][0] + w * cS, top[0][1] - w * sS, top[0][2] + t * w};
    }
    const auto put = [&](std::size_t face, std::size_t corner, const std::array<double, 3>& p) {
        // Faces, corners and coordinates are numbered from 1 in vertex_slot, hence the c + 1 here
        // and the j + 1 below.
        for (std::size_t c = 0; c < 3; ++c) vertices[vertex_slot(face, corner, c + 1, 4)] = static_cast<float>(p[c]);
    };
    for (std::size_t j = 0; j < 4; ++j) {
        put(1, j + 1, top[j]);
        put(2, j + 1, bottom[j]);
    }
}

// ---- plate list -----------------------------------------------------------------------

std::int32_t plate_list_header(ReaderState& st, const std::string& header) {
    PlateListState& p = st.plates;
    // The column list has no count or level of its own, so level 0 marks it for the body reader,
    // and its strike length of 0 makes the prompt below appear.
    if (base::UCase(header.substr(0, 11)) == "EAST, NORTH") {
        p.level = 0;
        st.declared_count = 0;
        p.strike_length = 0.0f;
    } else {
        for (int i = 0; i < 10; ++i) next_line(st);
        std::string line = trimmed_line(st);
        const std::string count = Module_QORVBUtils::next_token(line);
        if (!base::IsNumeric(count)) {
            tell(kWrongFormat);
            return -1;
        }
        st.declared_count = whole_number(base::Val(count));
        // Defaults for a short parameter line: "12" gives 12 bodies at level 1 and leads to the
        // prompt, while "12 3 500" gives level 3 and strike length 500 without asking.
        p.level = 1;
        p.strike_length = 0.0f;
        if (!base::Trim(line).empty()) {
            p.level = whole_number(number_field(line));
            if (!base::Trim(line).empty()) {
                p.strike_length = static_cast<float>(number_field(line));
                Module_QORVBUtils::next_token(line);
                Module_QORVBUtils::next_token(line);
            }
        }
    }
    if (p.strike_length == 0.0f) {
        const std::optional<std::string> answer = platform::ui().input_box(kStrikePrompt, "Strike Length", "250");
        const std::string text = answer ? base::Trim(*answer) : std::string();
        // Cancelling, an empty answer and a text that is no number all refuse the file; a number
        // of 0 or less is accepted and becomes 250.
        if (text.empty() || !base::IsNumeric(text)) {
            beep();
            return -1;
        }
        const double length = base::Val(text);
        p.strike_length = length > 0.0 ? static_cast<float>(length) : 250.0f;
    }
    return 0;
}

// The level decides how many lines a body takes. Fields are cut from the front of `line`, so the
// order of the reads is the order in the file and must not change.
StepResult plate_list_body(ReaderState& st) {
    PlateListState& p = st.plates;
    InterpretationFeature& f = current_feature();
    const std::int32_t n = ++st.body_number;
    const std::string group = file_group_name(st.path);
    std::string line = trimmed_line(st);
    // A blank line where a body should start ends the list; the declared count is not consulted
    // here.
    if (line.empty()) return StepResult::kEndOfData;
    // The column list has no kind field, so its bodies get kind 0 and become thick sheets of type
    // 7.
    const std::int32_t kind = p.level == 0 ? 0 : whole_number(base::Val(Module_QORVBUtils::next_token(line)));
    f.FeatureType = kind == 16 ? 6 : 7;
    f.Description = kind == 1 ? "thin sheet" : kind == 16 ? "cylinder" : "thick sheet";
    plate_defaults(f);
    f.Label = "Body " + std::to_string(n);
    st.item_path = group + "\\" + f.Label;
    st.colour = kGreen;
    st.fill_style = 2;
    // Tells a missing field from one that holds 0, which number_field alone cannot do.
    const auto used_up = [](const std::string& text) { return base::Trim(text).empty(); };
    if (p.level > 0 && !used_up(line)) {
        Module_QORVBUtils::next_token(line);
        Module_QORVBUtils::next_token(line);
        // The colour is the fourth field of the kind line; without it the body stays green.
        if (!used_up(line)) st.colour = whole_number(number_field(line));
    }
    if (p.level >= 2) {
        f.PropertyName[5] = "Rock Type";
        f.PropertyValue[5] = trimmed_line(st);
        next_line(st);
    }
    // From level 1 the position has its own line, whose first field is dropped. At level 0 the
    // reading goes on in the same line.
    if (p.level >= 1) {
        line = trimmed_line(st);
        Module_QORVBUtils::next_token(line);
    }
    f.East = number_field(line);
    f.North = number_field(line);
    f.Top = number_field(line);
    // A starting value that a positive length read further down replaces.
    f.Length = p.strike_length;
    if (!used_up(line) && p.level >= 6 && f.FeatureType == 6) {
        for (int i = 0; i < 6; ++i) Module_QORVBUtils::next_token(line);
        f.Width = number_field(line);
        f.Depth = number_field(line);
        f.shellThickness = static_cast<float>(number_field(line));
        f.endThickness = static_cast<float>(number_field(line));
        f.numSectors = whole_number(number_field(line));
        f.numSegments = whole_number(number_field(line));
        f.maxTriangleSize = static_cast<float>(number_field(line));
    }
    double thickness = f.Depth;
    if (p.level >= 1) {
        line = trimmed_line(st);
        f.Strike = static_cast<float>(number_field(line));
        f.Dip = static_cast<float>(number_field(line));
        f.Plunge = 0.0f;
        // Read for cylinders too, to step past the field, but not stored, so a width taken from
        // the position line stands.
        const double width = number_field(line);
        if (f.FeatureType != 6) {
            f.Width = width;
            thickness = number_field(line);
        }
    } else {
        // The column list puts the width before strike and dip, unlike the attitude line above.
        f.Width = number_field(line);
        f.Strike = static_cast<float>(number_field(line));
        f.Dip = static_cast<float>(number_field(line));
        f.Susceptibility = static_cast<float>(number_field(line));
        if (!used_up(line)) {
            f.Density = static_cast<float>(number_field(line));
            f.Plunge = static_cast<float>(number_field(line));
            Module_QORVBUtils::next_token(line);
            f.Depth = number_field(line);
            const double length = number_field(line);
            if (length > 0.0) f.Length = length;
        }
        thickness = f.Depth;
    }
    if (f.FeatureType != 6) {
        // Written with "not greater" so that NaN is caught along with 0 and negative values. The
        // plate then spans the model's height: ModelMin[2] -800 and ModelMax[2] 200 give a depth
        // of 1000.
        if (!(thickness > 0.0)) {
            const view3d::WorldDisplay& w = view3d::world_display();
            thickness = w.ModelMax[2] - w.ModelMin[2];
        }
        f.Depth = thickness;
    }
    double offset = 0.0;
    float slope = 0.0f;
    // Length and offset stand on a line each. A length of 0 or less keeps the prompted or declared
    // strike length.
    if (p.level >= 3) {
        line = trimmed_line(st);
        const double length = number_field(line);
        if (length > 0.0) f.Length = length;
        line = trimmed_line(st);
        offset = number_field(line);
    }
    if (p.level >= 4) {
        line = trimmed_line(st);
        f.Plunge = static_cast<float>(number_field(line));
        if (p.level >= 5) {
            for (int i = 0; i < 3; ++i) Module_QORVBUtils::next_token(line);
            slope = static_cast<float>(number_field(line));
            if (slope != 0.0f) {
                f.PropertyName[1] = "Slope";
                f.PropertyValue[1] = base::CStr(slope);
            }
        }
    }
    if (p.level >= 1) {
        line = trimmed_line(st);
        f.Susceptibility = static_cast<float>(number_field(line));
        // Up to level 2 the value is multiplied by 4 pi, so 0.001 becomes about 0.01257; higher
        // levels are taken as read.
        if (p.level <= 2) f.Susceptibility = static_cast<float>(f.Susceptibility * 4.0f * 3.14159265358979);
        static const char* kRemanence[3] = {"RemQ", "RemI", "RemD"};
        for (std::size_t r = 0; r < 3; ++r) {
            // Remanence goes to slots 2 to 4, leaving slot 1 to the slope.
            f.PropertyName[r + 2] = kRemanence[r];
            f.PropertyValue[r + 2] = base::CStr(number_field(line));
        }
        f.Density = used_up(line) ? 0.0f : static_cast<float>(number_field(line));
        if (p.level <= 2) f.Density *= 2.0f;
    }
    // Here offset and slope go into the stored corners and the reference point stays as read; the
    // other block levels move the point instead.
    if (p.level == 5) {
        f.VertexCount = 4;
        f.Vertices.assign(24, 0.0f);
        plate_corner_vertices(f.Width, f.Depth, f.Length, offset, f.Strike, f.Dip, slope, f.Plunge, f.Vertices);
    } else if (p.level >= 1) {
        const float a = static_cast<float>(f.Strike * kDegree);
        const float c = std::cos(a), s = std::sin(a);
        // Moves the point from one long edge to the middle of the width, at right angles to
        // strike: strike 0 and width 20 add 10 to East.
        f.East += c * f.Width / 2.0;
        f.North -= s * f.Width / 2.0;
        if (p.level >= 6 && f.FeatureType == 6) {
            // Moves a cylinder back by half its length against the strike direction.
            f.East -= s * f.Length / 2.0;
            f.North -= c * f.Length / 2.0;
        }
        if (p.level >= 3 && offset != 0.0) {
            f.East += s * offset;
            f.North += c * offset;
        }
        // Has to follow the shift above, which needs the width as it was read.
        if (p.level >= 6 && f.FeatureType != 6) std::swap(f.Width, f.Depth);
    }
    return StepResult::kFeature;
}

// ---- Maxwell plates -------------------------------------------------------------------

std::int32_t maxwell_header(ReaderState& st) {
    std::string line = trimmed_line(st);
    const std::string key = UTIL::cut_head_field(line, ":");
    // The key must match in exact capitals and a number must follow, or the file is refused with a
    // message.
    if (key != "TOTAL PLATES" || !base::IsNumeric(line)) {
        tell(kWrongFormat);
        return -1;
    }
    st.declared_count = whole_number(base::Val(line));
    st.line.clear();
    st.plates.level = 0;
    return 0;
}

StepResult maxwell_body(ReaderState& st) {
    // The body line carried between steps starts empty: skip to the plate start.
    std::string line;
    do {
        line = trimmed_line(st);
        // The blank test comes first because line[0] needs a character; a blank line before the
        // next "*" therefore ends the reading.
        if (line.empty()) return StepResult::kComplete;
    } while (line[0] != '*');
    InterpretationFeature& f = current_feature();
    next_line(st);  // plate number
    f.Label = "Body " + value_of(trimmed_line(st));
    st.item_path = file_group_name(st.path) + "\\" + f.Label;
    plate_defaults(f);
    next_line(st);
    const std::string kind = value_of(trimmed_line(st));
    f.FeatureType = 7;
    f.Description = kind == "NO" ? "thin sheet" : "thick sheet";
    next_line(st);
    next_line(st);
    f.East = value_number(st);
    f.North = value_number(st);
    f.Top = value_number(st);
    f.Dip = static_cast<float>(value_number(st));
    // A file value of 135 becomes strike 45 and 30 becomes -60; the result is not wrapped to
    // 0..360.
    f.Strike = static_cast<float>(value_number(st) - 90.0);
    f.Plunge = static_cast<float>(value_number(st));
    f.Length = value_number(st);
    f.Width = value_number(st);
    next_line(st);
    f.Conductivity = static_cast<float>(value_number(st));
    f.Depth = value_number(st);
    // Passes over whatever else the plate lists. A blank line met before the colour ends the
    // reading without delivering this plate.
    do {
        line = trimmed_line(st);
        if (line.empty()) return StepResult::kComplete;
    } while (line.compare(0, 12, "PLATE COLOUR") != 0);
    std::int32_t rgb[3] = {0, 0, 0};
    // Clamping keeps one component from spilling into the next when packed: 255, 128, 0 gives 255
    // + 32768 = 33023.
    for (std::int32_t& component : rgb) component = std::clamp(whole_number(value_number(st)), 0, 255);
    st.colour = rgb[0] + 256 * rgb[1] + 65536 * rgb[2];
    st.fill_style = 2;
    return StepResult::kFeature;
}

} // namespace Module_interpretation
