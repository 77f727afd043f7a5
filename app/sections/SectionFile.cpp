/*
 * Writes a section definition as keyworded text and reads it back. Values have no names in the
 * file, so section_file_text and parse_section_file must agree on the line order and on the
 * position of each value in its line. Writing builds the whole text before the file is replaced.
 * Reading parses into a fresh record, and the program's section is replaced only when the whole
 * parse succeeds.
 */
#include "app/sections/SectionFile.h"

#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "base/PrintZones.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "platform/UiServices.h"

#include <cmath>
#include <vector>

namespace sections {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kFormatMessage = "The specified file did not have the correct format";

std::string doubles_line(std::initializer_list<double> values) {
    base::PrintLine line;
    for (double v : values)
        line.number(v);
    return line.str() + kCrLf;
}

// Kept apart from doubles_line so that single-precision values reach the print line as floats and
// are not widened first.
std::string floats_line(std::initializer_list<float> values) {
    base::PrintLine line;
    for (float v : values)
        line.number(v);
    return line.str() + kCrLf;
}

// The values of one line: each field's numeric prefix, 0 for a field without
// one. False when a value is beyond the double range or not finite.
bool line_values(std::string line, std::vector<double>& values) {
    values.clear();
    line = base::Trim(line);
    while (!line.empty()) {
        // next_token shortens the line it is given, so comparing lengths shows whether it took
        // anything; without that test the loop could run forever.
        const std::size_t before = line.size();
        const std::string field = Module_QORVBUtils::next_token(line);
        double v = 0.0;
        try {
            v = base::Val(field);
        } catch (const base::BasicOverflow&) {
            return false;
        }
        if (!std::isfinite(v))
            return false;
        values.push_back(v);
        if (line.size() >= before)
            break;  // nothing taken: no further field
    }
    return true;
}

// Lets a line hold fewer values than expected. A line with only two numbers leaves its third value
// 0.
double value_at(const std::vector<double>& values, std::size_t i) { return i < values.size() ? values[i] : 0.0; }

} // namespace

// Any change to the order or number of values here needs the same change in parse_section_file,
// and files already saved would then be read wrongly.
std::string section_file_text(const SectionDefinition& s) {
    std::string out = std::string(kSectionFileKeyword) + " " + kCrLf;
    out += doubles_line({s.X1, s.X2, s.DirX});
    out += doubles_line({s.Y1, s.Y2, s.DirY});
    out += doubles_line({s.Z1, s.Z2, s.SectionHeight});
    out += doubles_line({s.Length, s.LineAzimuth, s.LineInclination, s.Reserved});
    out += doubles_line({s.LeftThickness, s.RightThickness, s.Top, s.Bottom});
    out += doubles_line({s.SectionStep, s.VerticalRatio});
    out += floats_line({s.Zoom, s.AlongOffset, s.UpOffset, s.VisibleLength, s.VisibleHeight});
    out += doubles_line({s.PlanLevel, s.PlanUp, s.PlanDown, s.PlanWidth});
    out += floats_line({s.ReservedValues[0], s.ReservedValues[1], s.ReservedValues[2], s.ReservedValues[3],
                        s.ReservedValues[4]});
    return out;
}

bool write_section_file(const SectionDefinition& section, const std::string& path) {
    try {
        // The path conversion and the text are made inside the try, so an exception from either is
        // reported like a failed write.
        base::write_file_atomic(Module_QORVBUtils::native_path(path), section_file_text(section));
        return true;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while writing the section file: ") + e.what(),
                                   platform::vbOKOnly, "");
        return false;
    }
}

SectionParse parse_section_file(std::string_view content, SectionDefinition& out) {
    base::InputFields in(content);
    bool found = false;
    while (!in.at_end()) {
        // The keyword may stand anywhere in the line, so the blank written after it or other text
        // around it does no harm.
        if (base::Trim(in.line()).find(kSectionFileKeyword) != std::string::npos) {
            found = true;
            break;
        }
    }
    if (!found || in.at_end())
        return SectionParse::bad_format;

    // Value lines 2 to 10; the file must hold at least lines 2 to 8.
    std::vector<std::vector<double>> rows;
    // A bad number is only noted here, so that a file that is also too short is reported as
    // too_short, which shows no message.
    bool finite = true;
    for (int line_no = 2; line_no <= 10 && !in.at_end(); ++line_no) {
        std::vector<double> values;
        // The row is stored even when a value fails, which keeps the row index in step with the
        // file line.
        if (!line_values(in.line(), values))
            finite = false;
        rows.push_back(std::move(values));
        if (line_no <= 7 && in.at_end())
            return SectionParse::too_short;
    }
    if (rows.size() < 6)
        return SectionParse::too_short;
    if (!finite)
        return SectionParse::bad_format;
    // Pads absent lines with empty rows, whose values all read as 0, so the indexing below stays
    // in range.
    rows.resize(9);

    SectionDefinition s{};
    s.SlaveOffset = 0.0f;
    s.VerticalRatio = 0.0;
    s.Zoom = 0.0f;
    const auto& r = rows;
    s.X1 = value_at(r[0], 0), s.X2 = value_at(r[0], 1), s.DirX = value_at(r[0], 2);
    s.Y1 = value_at(r[1], 0), s.Y2 = value_at(r[1], 1), s.DirY = value_at(r[1], 2);
    s.Z1 = value_at(r[2], 0), s.Z2 = value_at(r[2], 1), s.SectionHeight = value_at(r[2], 2);
    s.Length = value_at(r[3], 0), s.LineAzimuth = value_at(r[3], 1), s.LineInclination = value_at(r[3], 2);
    s.Reserved = value_at(r[3], 3);
    s.LeftThickness = value_at(r[4], 0), s.RightThickness = value_at(r[4], 1);
    s.Top = value_at(r[4], 2), s.Bottom = value_at(r[4], 3);
    s.SectionStep = value_at(r[5], 0), s.VerticalRatio = value_at(r[5], 1);
    s.Zoom = static_cast<float>(value_at(r[6], 0));
    s.AlongOffset = static_cast<float>(value_at(r[6], 1));
    s.UpOffset = static_cast<float>(value_at(r[6], 2));
    s.VisibleLength = static_cast<float>(value_at(r[6], 3));
    s.VisibleHeight = static_cast<float>(value_at(r[6], 4));
    s.PlanLevel = value_at(r[7], 0), s.PlanUp = value_at(r[7], 1), s.PlanDown = value_at(r[7], 2);
    s.PlanWidth = value_at(r[7], 3);
    for (std::size_t i = 0; i < 5; ++i)
        s.ReservedValues[i] = static_cast<float>(value_at(r[8], i));
    // Single-precision values beyond the float range became infinite.
    for (float f : {s.Zoom, s.AlongOffset, s.UpOffset, s.VisibleLength, s.VisibleHeight})
        if (!std::isfinite(f))
            return SectionParse::bad_format;
    for (float f : s.ReservedValues)
        if (!std::isfinite(f))
            return SectionParse::bad_format;
    // A section of no length has no direction: every view of it would divide by 0.
    if (!(s.Length > 0.0))
        return SectionParse::bad_format;
    // Has to come after the stored fields are filled in, as it works from them.
    s.derive_values();
    // The only write to the caller's record, so every refusal above leaves it untouched.
    out = s;
    return SectionParse::ok;
}

void read_section(const std::string& path, std::int32_t& ierr) {
    // Set before the file is read, so an exception from the read also leaves -1 behind.
    ierr = -1;
    const std::string content = base::read_file_text(Module_QORVBUtils::native_path(path));
    SectionDefinition fresh;
    switch (parse_section_file(content, fresh)) {
    case SectionParse::ok:
        // Replaces the whole record, so values that the file does not store are lost from the
        // previous section as well.
        section_definition() = fresh;
        ierr = 0;
        break;
    case SectionParse::bad_format:
        platform::ui().message_box(kFormatMessage, platform::vbOKOnly, "");
        break;
    // Refused silently: the caller learns of it only from ierr, which is still -1.
    case SectionParse::too_short:
        break;
    }
}

} // namespace sections
