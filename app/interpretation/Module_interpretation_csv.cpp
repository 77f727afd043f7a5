// The interpretation CSV: the row writer, the two field readers and the reading
// of one data line into the current feature (layout in Module_interpretation_csv.h).
#include "app/interpretation/Module_interpretation_csv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "app/scene/Module_interpretation.h"
#include "app/scene/ThreeD_Graphic_Item.h"
#include "base/BasicNumbers.h"
#include "base/FixedDecimals.h"
#include "platform/UiServices.h"

namespace Module_interpretation {

namespace {

// Writes features as CSV rows and reads a row back into the shared current feature. The reader
// walks a view along the line: each field reader takes one column off the front, and the first
// failure shows a message and ends the row. Writer and reader have to keep the same column order,
// because columns are found by position alone. An unset number is an empty column in the file and
// -1e32 in memory, and anything at or below -1e30 is treated as unset.
constexpr double kUnset = -1e32;
constexpr double kUnsetLimit = -1e30;
constexpr float kNoLimit = 1e30f;

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

// Blanks off both ends of `s`.
inline void trim(std::string_view& s) {
    // Strips the space character alone; tabs and other white space stay in the text.
    std::size_t first = 0, end = s.size();
    while (first < end && s[first] == ' ') ++first;
    while (end > first && s[end - 1] == ' ') --end;
    s = std::string_view(s.data() + first, end - first);
}

// A quoted field at the start of `line` (which begins with a double quote): the
// text inside with doubled quotes made single, and the position after the closing
// quote; npos when the quote is never closed.
std::size_t take_quoted(std::string_view line, std::string& value) {
    value.clear();
    std::size_t i = 1;
    while (i < line.size()) {
        if (line[i] == '"') {
            // Two quotes in a row stand for one and do not end the field. From "a ""b""",5 the
            // value is a "b" and the result is 9, the position of the comma.
            if (i + 1 < line.size() && line[i + 1] == '"') {
                value += '"';
                i += 2;
                continue;
            }
            return i + 1;
        }
        value += line[i++];
    }
    return std::string::npos;
}

// A field's message, made only when it is shown: the line's item path (none for
// the field readers called on their own) and the column's word.
struct Message {
    // The path and the callback are held by pointer and the word as a view, so a Message must not
    // outlive them.
    const std::string* path;
    std::string_view word;
    const std::function<void()>* before = nullptr;
    void show(const char* ending) const {
        // The callback runs just before the box appears, and both a null pointer and an empty
        // function are allowed. With a path the text reads, for example, "The interpretation item
        // A cannot be added because the Dip is invalid".
        if (before != nullptr && *before) (*before)();
        std::string text;
        if (path != nullptr) text = "The interpretation item " + *path + " cannot be added because the ";
        text += word;
        tell(text + ending);
    }
};

// The field readers on a view of the rest of the line (see the header for the rules).
std::int32_t text_field(std::string_view& line, bool required, const Message& message, std::string& value) {
    trim(line);
    if (!line.empty() && line[0] == '"') {
        std::string text;
        const std::size_t after = take_quoted(line, text);
        if (after != std::string::npos) {
            std::string_view rest = line.substr(after);
            trim(rest);
            if (rest.empty() && !required) {
                value = std::move(text);
                line = {};
                return 0;
            }
            // After the closing quote a comma and at least one more character must follow, and a
            // required column may not be an empty pair of quotes. A quoted text at the very end of
            // the line passed above, for optional columns.
            if (!rest.empty() && rest[0] == ',' && rest.size() > 1 && !(required && text.empty())) {
                value = std::move(text);
                line = rest.substr(1);
                trim(line);
                return 0;
            }
        }
        message.show(" is missing");
        return -1;
    }
    const std::size_t p = line.find(',');
    // A required text passes here alone among the unquoted cases, so it cannot be the last column
    // of a line.
    if (p != std::string_view::npos && p > 0 && p + 1 < line.size()) {
        std::string_view field = line.substr(0, p);
        trim(field);
        value.assign(field);
        line.remove_prefix(p + 1);
        trim(line);
        return 0;
    }
    if (!required && p == 0) {
        line.remove_prefix(1);
        value.clear();
        return 0;
    }
    if (!required && p == std::string_view::npos) {
        // The last field of a line: the rest is the value.
        value.assign(line);
        line = {};
        return 0;
    }
    message.show(" is missing");
    return -1;
}

// Takes one number column, with both limits included. An empty optional column gives the unset
// value; "12.5, 7" gives 12.5 and leaves "7". Unlike a text, a number may be followed by a comma
// that ends the line.
std::int32_t number_field(std::string_view& line, bool required, const Message& message, float minimum, float maximum,
                          double& value) {
    trim(line);
    const std::size_t p = line.find(',');
    if (p == 0) {
        if (required) {
            message.show(" is missing");
            return -1;
        }
        line.remove_prefix(1);
        value = kUnset;
        return 0;
    }
    std::string_view field;
    if (p == std::string_view::npos) {
        field = line;
        line = {};
    } else {
        field = line.substr(0, p);
        line.remove_prefix(p + 1);
        trim(line);
    }
    trim(field);
    if (field.empty() && !required) {
        value = kUnset;
        return 0;
    }
    if (const std::optional<double> number = base::try_CDbl(field)) {
        const double v = *number;  // a numeric text reads as Val reads it
        if (std::isfinite(v) && static_cast<double>(minimum) <= v && v <= static_cast<double>(maximum)) {
            value = v;
            // The limits may reach below -1e30, where a written number such as -1e32 means unset.
            // An optional column accepts that, a required one does not.
            if (v >= kUnsetLimit || !required) return 0;
            message.show(" is invalid");
            return -1;
        }
    }
    // A text that is no number, or is out of range, drops the rest of the line too.
    line = {};
    message.show(" is invalid");
    return -1;
}

// A text as the file holds it: quoted when it holds a comma or a double quote.
void append_text(std::string& out, std::string_view text) {
    // Quotes are doubled inside a quoted text, which take_quoted undoes: 5" pipe, old is written
    // as "5"" pipe, old".
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) { return c == ',' || c == '"'; });
    if (plain) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void append_number(std::string& out, double value, int decimals) {
    // An unset value adds nothing, so the column stays empty between its commas and an optional
    // column reads back as unset.
    if (value > kUnsetLimit) base::append_fixed(out, value, decimals);
}

void append_whole(std::string& out, std::int64_t value) { out += std::to_string(value); }

// A packed colour component from an item's 0-to-1 component.
std::int32_t colour_byte(float component) {
    const double v = base::Round(static_cast<double>(component) * 255.0);
    // The clamp keeps a component outside 0 to 1 from spilling into the neighbouring colour: 1.2
    // would give 306 and becomes 255.
    return static_cast<std::int32_t>(std::clamp(v, 0.0, 255.0));
}

// A whole number within the 32-bit range, nearest with halves to even.
bool to_whole(double value, std::int32_t& out) {
    // The test comes before the conversion, because 2147483647.5 would round to a number that 32
    // bits cannot hold. Written as a negation, it refuses a value that is not a number as well.
    if (!(value > -2147483648.5 && value < 2147483647.5)) return false;
    out = base::CLng(value);
    return true;
}

// `text` without the blanks at its ends.
std::string_view trimmed(std::string_view text) {
    trim(text);
    return text;
}

} // namespace

void next_text_field(std::string& line, std::int16_t required, const std::string& message, std::string& value,
                     std::int32_t& status) {
    std::string_view rest(line);
    status = text_field(rest, required != 0, Message{nullptr, message}, value);
    // `rest` points into `line` itself, so a separate string is made first and then assigned.
    line = std::string(rest);
}

void next_number_field(std::string& line, std::int16_t required, const std::string& message, float minimum,
                       float maximum, double& value, std::int32_t& status) {
    std::string_view rest(line);
    status = number_field(rest, required != 0, Message{nullptr, message}, minimum, maximum, value);
    line = std::string(rest);
}

// Appends the 36 columns of one feature without a line end. The path, colour and fill style come
// from the item, the others from the feature. The outline vertices of a polygon set or ribbon are
// not part of a row.
void append_csv_row(std::string& out, const ThreeD_Graphic_Item& item, const InterpretationFeature& f) {
    append_text(out, trimmed(item.PathName));
    out += ',';
    append_whole(out, f.FeatureType);
    out += ',';
    append_text(out, trimmed(f.Description));
    out += ',';
    append_whole(out, f.AnomalyClass);
    out += ',';
    append_text(out, trimmed(f.Author));
    out += ',';
    append_text(out, trimmed(f.Label));
    out += ',';
    // Red is the lowest byte: pure red gives 255, pure green 65280, and white 16777215, which is
    // the upper limit the reader accepts.
    append_whole(out, colour_byte(item.RGB[0]) + 256 * colour_byte(item.RGB[1]) + 65536 * colour_byte(item.RGB[2]));
    out += ',';
    append_whole(out, item.PolygonMode);
    out += ',';
    append_whole(out, f.LineStyle);
    for (double v : {f.East, f.North, f.Top}) {
        out += ',';
        // Coordinates are written without the unset test, since the reader requires all three.
        base::append_fixed(out, v, 2);
    }
    for (double v : {f.Length, f.Width, f.Depth, static_cast<double>(f.Dip), static_cast<double>(f.Strike),
                     static_cast<double>(f.Plunge)}) {
        out += ',';
        append_number(out, v, 2);
    }
    for (float v : {f.Susceptibility, f.Density, f.Conductivity, f.Resistivity, f.Chargeability}) {
        out += ',';
        append_number(out, static_cast<double>(v), 3);
    }
    for (std::size_t n = 1; n <= 4; ++n) {
        out += ',';
        // Without a name both columns are left empty and the value is dropped, as the reader does
        // too. The two commas are still written, so later columns keep their positions.
        if (!f.PropertyName[n].empty()) {
            append_text(out, trimmed(f.PropertyName[n]));
            out += ',';
            append_text(out, f.PropertyValue[n]);
        } else {
            out += ',';
        }
    }
    out += ',';
    // Counts below 1 become an empty column, which the reader turns into 0.
    if (f.numSectors >= 1) append_whole(out, f.numSectors);
    out += ',';
    if (f.numSegments >= 1) append_whole(out, f.numSegments);
    out += ',';
    append_number(out, static_cast<double>(f.shellThickness), 3);
    out += ',';
    append_number(out, static_cast<double>(f.endThickness), 3);
    out += ',';
    if (f.maxTriangleSize > 0.0f) base::append_fixed(out, static_cast<double>(f.maxTriangleSize), 2);
}

// Returns 0 for a row that was read, 1 without a message when the path cannot be split off, and -1
// after a message about a column. Fields go straight into the current feature, so after -1 it
// holds a mix of new and former values. Nothing is reset here first, so a caller that wants fresh
// values must set them before the call.
std::int32_t read_csv_feature(const std::string& text, const CsvHeader& header, CsvFeatureLine& out,
                              const std::function<void()>& before_message) {
    std::string_view line(text);
    // Column 1: the item path, before the first comma (or quoted).
    if (!line.empty() && line[0] == '"') {
        std::string path;
        const std::size_t after = take_quoted(line, path);
        // The closing quote must be followed at once by a comma and further text; blanks between
        // quote and comma are not skipped here.
        if (after == std::string::npos || after >= line.size() || line[after] != ',' || after + 1 >= line.size())
            return 1;
        out.path = std::move(path);
        line.remove_prefix(after + 1);
    } else {
        const std::size_t p = line.find(',');
        if (p == std::string_view::npos || p == 0 || p + 1 >= line.size()) return 1;
        out.path.assign(line.substr(0, p));
        line.remove_prefix(p + 1);
    }
    // Messages name the item through this pointer, so the path is stored before the first column
    // is read.
    const std::string* const path = &out.path;
    InterpretationFeature& f = current_feature();
    std::int32_t status = 0;
    double v = 0;
    std::int32_t whole = 0;

    // The value read last, as a whole number, into `target`.
    const auto store_whole = [&](const char* word, std::int32_t& target) {
        if (!to_whole(v, whole)) {
            Message{path, word, &before_message}.show(" is invalid");
            status = -1;
            return false;
        }
        target = whole;
        return true;
    };
    // A whole-number column within its range.
    const auto whole_field = [&](const char* word, float minimum, float maximum, std::int32_t& target) {
        // The range is tested before rounding: for a limit of 4, the text 3.6 is stored as 4 while
        // 4.2 is refused.
        status = number_field(line, true, Message{path, word, &before_message}, minimum, maximum, v);
        return status == 0 && store_whole(word, target);
    };
    const auto real_field = [&](const char* word, std::int16_t required, double& target) {
        status = number_field(line, required != 0, Message{path, word, &before_message}, -kNoLimit, kNoLimit, v);
        if (status != 0) return false;
        target = v;
        return true;
    };
    const auto single_field = [&](const char* word, std::int16_t required, float& target) {
        double d = 0;
        if (!real_field(word, required, d)) return false;
        // The unset value -1e32 fits single precision and stays below -1e30 there, so later tests
        // still recognise it.
        target = static_cast<float>(d);
        return true;
    };
    const auto text_column = [&](std::string_view word, std::int16_t required, std::string& target) {
        status = text_field(line, required != 0, Message{path, word, &before_message}, target);
        return status == 0;
    };

    std::int32_t type = 0;
    if (!whole_field("Feature", 0.0f, 13.0f, type)) return -1;
    f.FeatureType = type;
    // The mask depends on the body type, so the type is stored first. Its six entries say whether
    // Length, Width, Depth, Dip, Strike and Plunge, in this order, must be filled.
    set_body_parameter_mask(f);
    const auto& mask = state().body_parameter_mask;
    if (!text_column("Description", -1, f.Description)) return -1;
    if (!whole_field("Class", 0.0f, 4.0f, f.AnomalyClass)) return -1;
    if (!text_column("Author", -1, f.Author)) return -1;
    if (!text_column("Display Label", -1, f.Label)) return -1;
    // The limit is 2 to the power 24 less 1, which single precision holds exactly.
    if (!whole_field("Display Colour", 0.0f, 16777215.0f, out.colour)) return -1;
    if (!whole_field("Fill Style", 0.0f, 2.0f, out.fill_style)) return -1;
    if (!whole_field("Line Style", 0.0f, 5.0f, f.LineStyle)) return -1;
    if (!real_field("East", -1, f.East)) return -1;
    if (!real_field("North", -1, f.North)) return -1;
    if (!real_field("Top", -1, f.Top)) return -1;
    if (!real_field("Length", mask[0], f.Length)) return -1;
    if (f.FeatureType == 5) {
        if (!real_field("width", 0, f.Width)) return -1;
        // For type 5 the width is optional, and an empty column (-1e32) or a negative number
        // becomes 0.1; a written 0 is kept.
        if (!(f.Width >= 0.0)) f.Width = 0.1;
    } else if (!real_field("width", mask[1], f.Width)) {
        return -1;
    }
    if (!real_field("Depth", mask[2], f.Depth)) return -1;
    if (!single_field("Dip", mask[3], f.Dip)) return -1;
    if (!single_field("Strike", mask[4], f.Strike)) return -1;
    if (!single_field("Plunge", mask[5], f.Plunge)) return -1;
    if (!single_field("Susceptibility", 0, f.Susceptibility)) return -1;
    if (!single_field("Density", 0, f.Density)) return -1;
    if (!single_field("Conductivity", 0, f.Conductivity)) return -1;
    if (!single_field("Resistivity", 0, f.Resistivity)) return -1;
    if (!single_field("Chargeability", 0, f.Chargeability)) return -1;
    static constexpr std::array<std::string_view, 5> kNameWords{"", "Property Name 1", "Property Name 2",
                                                                 "Property Name 3", "Property Name 4"};
    static constexpr std::array<std::string_view, 5> kValueWords{"", "Property Value 1", "Property Value 2",
                                                                  "Property Value 3", "Property Value 4"};
    for (std::size_t n = 1; n <= 4; ++n) {
        if (!text_column(kNameWords[n], 0, f.PropertyName[n])) return -1;
        if (!text_column(kValueWords[n], 0, f.PropertyValue[n])) return -1;
        // A value without a name is discarded, so an empty name marks an unused pair.
        if (f.PropertyName[n].empty()) f.PropertyValue[n].clear();
    }
    trim(line);
    // Read when the header has at least 31 columns and the row still has text. Otherwise these
    // fields keep what the current feature held before.
    if (header.field_count > 30 && !line.empty()) {
        // Tessellation controls; a blank count of sectors or segments is 0.
        const auto count_field = [&](const char* word, std::int32_t& target) {
            status = number_field(line, false, Message{path, word, &before_message}, -kNoLimit, kNoLimit, v);
            if (status != 0) return false;
            // This test has to come before store_whole, because -1e32 is outside the 32-bit range
            // and would be reported as invalid.
            if (v <= kUnsetLimit) {
                target = 0;
                return true;
            }
            return store_whole(word, target);
        };
        if (!count_field("number of Sectors", f.numSectors)) return -1;
        if (!count_field("number of Segments", f.numSegments)) return -1;
        if (!single_field("shell Thickness", 0, f.shellThickness)) return -1;
        trim(line);
        // A line that has ended gives 0, whereas an empty column with its comma gives the unset
        // value. With ",," left here, the end thickness and the triangle size both become unset;
        // with "," the size becomes 0.
        if (line.empty()) {
            f.endThickness = 0.0f;
        } else if (!single_field("end Thickness", 0, f.endThickness)) {
            return -1;
        }
        trim(line);
        if (line.empty()) {
            f.maxTriangleSize = 0.0f;
        } else if (!single_field(" Tesselation", 0, f.maxTriangleSize)) {
            return -1;
        }
    }
    // Given the range accepted above, this concerns types 4, 5 and 7 to 13 under a header without
    // a feature type column. It comes last, so the move works on the sizes and angles of this row.
    if (!header.has_feature_type && f.FeatureType > 3 && f.FeatureType != 6) move_earlier_reference_point(f);
    return 0;
}

} // namespace Module_interpretation
